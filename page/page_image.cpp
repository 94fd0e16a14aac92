#include "page/page_image.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <string>

#include "core/bit_tables.h"
#include "core/messages.h"
#include "core/run_context.h"
#include "fonts/font_library.h"

namespace ninepin {

namespace {

int floor_div32(int x) {
  return x >= 0 ? x / 32 : -((31 - x) / 32);
}

void or_into(page_image& image, int row, int word, std::uint32_t bits_to_set) {
  if (row < 0 || row >= image.rows || word < 0 || word >= image.row_words || bits_to_set == 0) return;
  image.row(row)[word] |= bits_to_set;
}

// ORs one raster word whose leftmost pixel lands on column e; pixels outside the bitmap are dropped.
void place_word(page_image& image, int row, int e, std::uint32_t word) {
  int index = floor_div32(e);
  int shift = e - 32 * index;
  or_into(image, row, index, word >> shift);
  if (shift != 0) or_into(image, row, index + 1, word << (32 - shift));
}

}  // namespace

// Each raster word lands on bits `shift` and up of one bitmap word and the bits below of the next; rows
// outside the bitmap are left out before the loop, and rows wholly across it take no bounds tests.
void paint_raster(page_image& image, const raster_view& ch, int xcorner, int top_row) {
  // Raster row k lands on bitmap row top_row - k: rows first_k..end_k - 1 are inside the bitmap.
  const int first_k = top_row >= image.rows ? top_row - (image.rows - 1) : 0;
  const int end_k = top_row + 1 < ch.hp ? top_row + 1 : ch.hp;
  if (first_k >= end_k) return;
  image.note_ink(top_row - (end_k - 1), top_row - first_k);
  const int words = raster_row_words(ch.wp);
  const int first_word = floor_div32(xcorner);
  const int shift = xcorner - 32 * first_word;
  const std::uint32_t* raster_row = ch.words + static_cast<std::ptrdiff_t>(first_k) * words;
  if (!(first_word >= 0 && first_word + words < image.row_words)) {
    for (int k = first_k; k < end_k; ++k, raster_row += words)
      for (int i = 0; i < words; ++i) place_word(image, top_row - k, xcorner + 32 * i, raster_row[i]);
    return;
  }
  const std::ptrdiff_t row_step = image.row_words;
  std::uint32_t* target = image.row(top_row - first_k) + first_word;
  const int rows = end_k - first_k;
  if (words == 1 && shift == 0) {  // most characters are one word wide, and some of them land on a word
    for (int k = 0; k < rows; ++k, target -= row_step) target[0] |= raster_row[k];
    return;
  }
  if (words == 1) {
    // The two bitmap words that a raster word straddles, ORed as one 64-bit number: the raster word moved
    // to bits 63 - shift..32 - shift of it, target[0] the high half. In memory the halves lie in the
    // order of the machine's bytes.
    static_assert(std::endian::native == std::endian::big || std::endian::native == std::endian::little);
    const int up = 32 - shift;
    for (int k = 0; k < rows; ++k, target -= row_step) {
      const std::uint64_t placed = static_cast<std::uint64_t>(raster_row[k]) << up;
      const std::uint64_t in_memory_order =
          std::endian::native == std::endian::big ? placed : std::rotl(placed, 32);
      std::uint64_t pair;
      std::memcpy(&pair, target, sizeof pair);
      pair |= in_memory_order;
      std::memcpy(target, &pair, sizeof pair);
    }
    return;
  }
  // In 64 bits, so that a shift of 0 moves nothing into the next word instead of shifting by 32.
  for (int k = 0; k < rows; ++k, raster_row += words, target -= row_step) {
    std::uint32_t carry = 0;  // the bits of the word before that spill into this one
    for (int i = 0; i < words; ++i) {
      const std::uint64_t placed = (static_cast<std::uint64_t>(raster_row[i]) << 32) >> shift;
      target[i] |= static_cast<std::uint32_t>(placed >> 32) | carry;
      carry = static_cast<std::uint32_t>(placed);
    }
    target[words] |= carry;
  }
}

namespace {

void trace_placement(run_context& run, const char_entry& ch, int reference_x, int reference_y, int xcorner,
                     int ycorner) {
  std::string text = "\r\n";
  text += format_text("dispchar(): (xcp,ycp) = (%d,%d) (xcorner,ycorner) = (%d,%d)\r\n", reference_x,
                      reference_y, xcorner, ycorner);
  text += format_text("            (wp,hp) = (%d,%d)  (xoffp,yoffp) = (%d,%d)\r\n", ch.wp, ch.hp, ch.xoffp,
                      ch.yoffp);
  int words = raster_row_words(ch.wp);
  for (int k = 0; k < ch.hp; ++k) {
    for (int i = 0; i < words; ++i)
      text += format_text(" %08lx",
                          static_cast<unsigned long>(ch.raster[static_cast<std::size_t>(k * words + i)]));
    text += "\r\n";
  }
  run.console.output_text(text);
}

}  // namespace

void allocate_page_image(run_context& run, page_image& image, std::int16_t rows, std::int16_t columns) {
  if (image.page_bitmap && image.rows == rows && image.columns == columns) return;
  image.page_bitmap.reset();
  image.lowest_ink = page_image::no_ink_low;
  image.highest_ink = page_image::no_ink_high;
  const int row_words = columns / 32;
  image.page_bitmap.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(rows) * row_words]());
  if (!image.page_bitmap) report_fatal(run, "getbmap():  Cannot allocate space for page image bitmap");
  image.rows = rows;
  image.columns = columns;
  image.row_words = row_words;
}

void clear_bitmap(page_image& image) {
  if (image.has_ink()) {
    const int low = std::max(image.lowest_ink, 0), high = std::min<int>(image.highest_ink, image.rows - 1);
    if (low <= high)
      std::fill_n(image.row(low), static_cast<std::size_t>(high - low + 1) * image.row_words, 0u);
  }
  image.lowest_ink = page_image::no_ink_low;
  image.highest_ink = page_image::no_ink_high;
}

void fill_rectangle(page_image& image, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h) {
  const int columns = image.columns, rows = image.rows, row_words = image.row_words;
  // A rectangle without columns or rows covers nothing, also when its size wrapped around in 16 bits.
  if (w <= 0 || h <= 0 || x + w <= 0 || x >= columns || y + h <= 0 || y >= rows) return;
  const int x0 = x > 0 ? x : 0;
  const int x1 = x + w < columns ? x + w : columns;
  const int first_word = x0 / 32, end_word = x1 / 32;
  const std::uint32_t first_mask = bits.fill_masks[x0 % 32], end_mask = ~bits.fill_masks[x1 % 32];
  const int r0 = y < 0 ? 0 : y, r1 = y + h < rows ? y + h : rows;
  image.note_ink(r0, r1 - 1);
  std::uint32_t* row = image.row(r0);
  for (int r = r0; r < r1; ++r, row += row_words) {
    if (first_word == end_word) {
      row[first_word] |= first_mask & end_mask;
      continue;
    }
    row[first_word] |= first_mask;
    for (int j = first_word + 1; j < end_word; ++j) row[j] = ~0u;
    if (end_word < row_words) row[end_word] |= end_mask;
  }
}

void clear_beyond(page_image& image, int columns, int rows) {
  const int below = image.rows - rows;  // bitmap rows 0..below - 1 lie under the paper's foot
  for (int r = 0; r < below && r < image.rows; ++r) std::fill_n(image.row(r), image.row_words, 0u);
  if (columns >= image.columns) return;
  const int first_word = columns / 32;
  const std::uint32_t kept = columns % 32 == 0 ? 0u : ~0u << (32 - columns % 32);
  for (int r = below < 0 ? 0 : below; r < image.rows; ++r) {
    std::uint32_t* row = image.row(r);
    int j = first_word;
    if (kept != 0) row[j++] &= kept;
    std::fill(row + j, row + image.row_words, 0u);
  }
}

const char_entry* raster_to_paint(font_library& fonts, font_entry& font, std::uint8_t code,
                                  std::int16_t reference_x, std::int16_t reference_y) {
  // Read first without taking the records as the font's own: a character without a raster leaves a shared
  // directory shared.
  if (!font.chars[code].raster) load_character_raster(fonts, font, code);
  if (!font.chars[code].raster) return nullptr;
  const char_entry& ch = font.chars[code];
  // Only a raster whose shape fits the block allocated for it is painted.
  if (static_cast<std::int64_t>(raster_row_words(ch.wp)) * ch.hp > ch.raster_words) return nullptr;
  if (fonts.run.settings.debug_flags & debug_placement) {
    int xcorner = reference_x - ch.xoffp;
    int ycorner = reference_y - ch.hp + ch.yoffp + 1;
    trace_placement(fonts.run, ch, reference_x, reference_y, xcorner, ycorner);
  }
  return &ch;
}

void paint_character(page_image& image, font_library& fonts, font_entry& font, std::uint8_t code,
                     std::int16_t reference_x, std::int16_t reference_y) {
  if (const char_entry* ch = raster_to_paint(fonts, font, code, reference_x, reference_y))
    paint_raster(image, view_of(*ch), reference_x - ch->xoffp, reference_y + ch->yoffp);
}

bool bitmap_pixel(const page_image& image, int x, int r) {
  if (x < 0 || x >= image.columns || r < 0 || r >= image.rows || !image.page_bitmap) return false;
  return (image.row(r)[x / 32] >> (31 - x % 32)) & 1u;
}

}  // namespace ninepin
