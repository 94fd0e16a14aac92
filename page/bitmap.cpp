/*
 * Keeps the page as one bit per pixel, in separately allocated rows of 32-bit words whose top bit
 * is the leftmost pixel. Characters and rectangles are ORed in, so overlapping ink adds up and
 * stays until clear_bitmap zeroes the rows. prepare_page_image has to come first: clearing and
 * painting dereference the rows unchecked, and only bitmap_pixel takes a missing row as blank.
 */
#include "page/bitmap.h"

#include <new>
#include <string>

#include "driver/messages.h"
#include "driver/settings.h"
#include "fonts/font_table.h"
#include "fonts/raster.h"
#include "platform/stream.h"

namespace ninepin {

page_image_state page_image;

namespace {

// Rounds towards minus infinity, where plain division would round towards zero: -1 gives -1 and
// -33 gives -2. The shift in place_word therefore stays within 0..31 left of the page too.
int floor_div32(int x) {
  return x >= 0 ? x / 32 : -((31 - x) / 32);
}

void or_into(int row, int word, std::uint32_t bits_to_set) {
  if (row < 0 || row >= bitmap_rows || word < 0 || word >= bitmap_row_words || bits_to_set == 0) return;
  (*page_image.page_bitmap[static_cast<std::size_t>(row)])[static_cast<std::size_t>(word)] |= bits_to_set;
}

// ORs one raster word whose leftmost pixel lands on column e; pixels outside the bitmap are dropped.
void place_word(int row, int e, std::uint32_t word) {
  int index = floor_div32(e);
  int shift = e - 32 * index;
  or_into(row, index, word >> shift);
  // At e = -5 the index is -1 and the shift 27: the first part is dropped and the other 27 pixels
  // land in word 0. A shift of 0 must skip this, as shifting 32 bits by 32 is undefined.
  if (shift != 0) or_into(row, index + 1, word << (32 - shift));
}

void trace_placement(const char_entry& ch, int xcorner, int ycorner) {
  std::string text = "\r\n";
  text += format_text("dispchar(): (xcp,ycp) = (%d,%d) (xcorner,ycorner) = (%d,%d)\r\n", page_image.xcp,
                      page_image.ycp, xcorner, ycorner);
  text += format_text("            (wp,hp) = (%d,%d)  (xoffp,yoffp) = (%d,%d)\r\n", ch.wp, ch.hp, ch.xoffp,
                      ch.yoffp);
  int words = raster_row_words(ch.wp);
  for (int k = 0; k < ch.hp; ++k) {
    for (int i = 0; i < words; ++i)
      text += format_text(" %08lx",
                          static_cast<unsigned long>(ch.raster[static_cast<std::size_t>(k * words + i)]));
    text += "\r\n";
  }
  write_output_text(text);
}

}  // namespace

void getbmap() {
  // Row 0 stands for all of them: later calls keep the rows and their ink.
  if (page_image.page_bitmap[0]) return;
  for (auto& row : page_image.page_bitmap) {
    row.reset(new (std::nothrow) bitmap_row{});
    if (!row) report_fatal("getbmap():  Cannot allocate space for page image bitmap");
  }
}

void prepare_page_image() {
  getbmap();
  if (settings.run_length_encoding && !settings.quiet)
    write_error_text("[Run-length encoding of output file]\r\n");
}

void clear_bitmap() {
  for (auto& row : page_image.page_bitmap) row->fill(0);
}

void fill_rectangle(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h) {
  // A rectangle without columns or rows covers nothing, also when its size wrapped around in 16 bits.
  if (w <= 0 || h <= 0 || x + w <= 0 || x >= bitmap_columns || y + h <= 0 || y >= bitmap_rows) return;
  int x0 = x > 0 ? x : 0;
  // One past the last column: x = 30, w = 5 gives 35, so columns 30 and 31 are set in word 0 and
  // 32 to 34 in word 1.
  int x1 = x + w < bitmap_columns ? x + w : bitmap_columns;
  int first_word = x0 / 32, end_word = x1 / 32;
  for (int r = y < 0 ? 0 : y; r < y + h && r < bitmap_rows; ++r) {
    bitmap_row& row = *page_image.page_bitmap[static_cast<std::size_t>(r)];
    if (first_word == end_word) {
      row[static_cast<std::size_t>(first_word)] |= bits.fill_masks[x0 % 32] & ~bits.fill_masks[x1 % 32];
      continue;
    }
    row[static_cast<std::size_t>(first_word)] |= bits.fill_masks[x0 % 32];
    for (int j = first_word + 1; j < end_word; ++j) row[static_cast<std::size_t>(j)] = ~0u;
    // A rectangle reaching the right edge can put end_word one past the row, with no pixels left
    // to set.
    if (end_word < bitmap_row_words) row[static_cast<std::size_t>(end_word)] |= ~bits.fill_masks[x1 % 32];
  }
}

void dispchar(std::uint8_t code) {
  char_entry& ch = fonts.current_font->chars[code];
  if (!ch.raster) loadchar(code);
  if (!ch.raster) return;
  // Only a raster whose shape fits the block allocated for it is painted.
  if (static_cast<std::int64_t>(raster_row_words(ch.wp)) * ch.hp > ch.raster_words) return;
  ++ch.use_count;
  int xcorner = page_image.xcp - ch.xoffp;
  int ycorner = page_image.ycp - ch.hp + ch.yoffp + 1;
  if (settings.debug_flags & debug_placement) trace_placement(ch, xcorner, ycorner);
  int words = raster_row_words(ch.wp);
  for (int k = 0; k < ch.hp; ++k) {
    // Raster rows run down from the highest row number, so the last one lands on ycorner.
    int row = page_image.ycp + ch.yoffp - k;
    if (row < 0 || row >= bitmap_rows) continue;
    const std::uint32_t* raster_row = ch.raster.get() + static_cast<std::ptrdiff_t>(k) * words;
    for (int i = 0; i < words; ++i) place_word(row, xcorner + 32 * i, raster_row[i]);
  }
}

bool bitmap_pixel(int x, int r) {
  if (x < 0 || x >= bitmap_columns || r < 0 || r >= bitmap_rows ||
      !page_image.page_bitmap[static_cast<std::size_t>(r)])
    return false;
  return ((*page_image.page_bitmap[static_cast<std::size_t>(r)])[static_cast<std::size_t>(x / 32)] >>
          (31 - x % 32)) &
         1u;
}

}  // namespace ninepin
