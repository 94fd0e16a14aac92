#include "printer/epson.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

#include "core/arithmetic.h"
#include "core/messages.h"
#include "core/run_context.h"
#include "fonts/font_library.h"
#include "page/shading.h"
#include "platform/stream.h"

namespace ninepin {

namespace {

void append(std::vector<std::uint8_t>& out, std::string_view bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void append_graphics(const device_description& device, std::vector<std::uint8_t>& out, const band_line& line,
                     int from, int to) {
  int n = to - from;
  append(out, device.bit_image);
  out.insert(out.end(), {static_cast<std::uint8_t>(n % 256), static_cast<std::uint8_t>(n / 256)});
  out.insert(out.end(), line.begin() + from, line.begin() + to);
}

std::uint64_t eight_columns(const band_line& line, std::size_t at) {
  std::uint64_t word;
  std::memcpy(&word, line.data() + at, sizeof word);
  return word;
}

// Trailing blank columns are skipped eight at a time, where a line is mostly blank.
int inked_length(const band_line& line) {
  std::size_t n = line.size();
  while (n >= 8 && eight_columns(line, n - 8) == 0) n -= 8;
  while (n > 0 && line[n - 1] == 0) --n;
  return static_cast<int>(n);
}

int zero_run(const band_line& line, int from, int n) {
  int q = from;
  while (q < n && line[static_cast<std::size_t>(q)] == 0) ++q;
  return q - from;
}

struct blank_run {
  int start;
  int end;
};

// The first run of blank columns at least `shortest` long that starts at or after `from`, among the first n
// columns (the last of which has ink); {n, n} when there is none.
blank_run next_long_blank_run(const band_line& line, int from, int n, int shortest) {
  // A run of 15 or more blank columns holds eight that start at a multiple of 8: only those need be looked
  // for, eight at a time, which passes over columns of ink and short gaps alike.
  if (shortest >= 15) {
    for (int k = (from + 7) / 8 * 8; k + 8 <= n;) {
      if (eight_columns(line, static_cast<std::size_t>(k)) != 0) {
        k += 8;
        continue;
      }
      int start = k;
      while (start > from && line[static_cast<std::size_t>(start - 1)] == 0) --start;
      const int end = k + 8 + zero_run(line, k + 8, n);
      if (end - start >= shortest) return {start, end};
      k = (end + 7) / 8 * 8;
    }
    return {n, n};
  }
  for (int q = from; q < n;) {
    const int run = line[static_cast<std::size_t>(q)] == 0 ? zero_run(line, q, n) : 1;
    if (run >= shortest) return {q, q + run};
    // The runs that start inside a short one are its tails, shorter still.
    q += run;
  }
  return {n, n};
}

// Runs of blank columns that span whole spaces go as spaces; the rest of the line as bit images.
void append_run_length_encoded(const device_description& device, std::vector<std::uint8_t>& out,
                               const band_line& line, int n) {
  const int per_step = device.blank_columns_per_step;
  int s = 0;
  for (blank_run run = next_long_blank_run(line, 0, n, per_step); run.start < n;
       run = next_long_blank_run(line, s, n, per_step)) {
    const int steps = (run.end - run.start) / per_step;
    if (run.start > s) append_graphics(device, out, line, s, run.start);
    out.insert(out.end(), static_cast<std::size_t>(device.spaces_per_step * steps), ' ');
    s = run.start + per_step * steps;
  }
  if (n > s) append_graphics(device, out, line, s, n);
}

// The bit images of one pass: its first n columns, the rest being blank.
void append_pass(const device_description& device, bool run_length_encoding, const band_line& line, int n,
                 std::vector<std::uint8_t>& out) {
  if (n == 0) return;
  if (!run_length_encoding || n < device.blank_columns_per_step)
    append_graphics(device, out, line, 0, n);
  else
    append_run_length_encoded(device, out, line, n);
}

bool row_is_blank(const page_image& image, int r) {
  const std::uint32_t* row = image.row(r);
  for (int j = 0; j < image.row_words; ++j)
    if (row[j] != 0) return false;
  return true;
}

// The top row of the lowest band with ink. The top band is sent whatever it holds, so the search may stop
// below its top row.
int last_band_top(const device_description& device, const page_image& image) {
  const int rows = band_rows(device);
  for (int r = 0; r <= image.rows - 2; ++r)
    if (!row_is_blank(image, r)) return (r / rows) * rows + rows - 1;
  return image.rows - 1;
}

// Each column of a pass goes as one byte.
static_assert(std::all_of(epson_9pin_devices.begin(), epson_9pin_devices.end(),
                          [](const device_description* device) {
                            return device->pins_per_pass == pins_per_column_byte;
                          }));
using rows_of_one_pass = std::array<const std::uint32_t*, pins_per_column_byte>;

// The rows one pass of the head prints, top pin first: pass `phase` of the band whose top row is `top` prints
// every interleaved_passes-th row from phase rows below the top.
rows_of_one_pass rows_of_pass(const device_description& device, const page_image& image, int top, int phase) {
  rows_of_one_pass rows{};
  for (std::size_t i = 0; i < rows.size(); ++i)
    rows[i] = image.row(top - phase - device.interleaved_passes * static_cast<int>(i));
  return rows;
}

// The 8 x 8 bit matrix of eight row bytes, row 0 in the top byte, transposed in three steps of swapping 1 x
// 1, 2 x 2 and 4 x 4 blocks across the diagonal: column 0 comes out in the top byte.
std::uint64_t transposed(std::uint64_t x) {
  std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
  x ^= t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
  x ^= t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
  x ^= t ^ (t << 28);
  return x;
}

// Column 0 is the top byte: the bytes go out most significant first, in one store.
void store_columns(std::uint64_t columns, std::uint8_t* out) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t swapped = 0;
    for (int c = 0; c < pins_per_column_byte; ++c) swapped |= ((columns >> (56 - 8 * c)) & 0xffu) << (8 * c);
    columns = swapped;
  }
  std::memcpy(out, &columns, sizeof columns);
}

// The column bytes of one pass in one line, or, where the head cannot fire in adjacent columns, its even
// columns in the first line and its odd ones in the second. Every byte is written, so the lines can be reused
// from pass to pass. Gives whether the pass has any ink.
bool build_pass(const page_image& image, const rows_of_one_pass& rows, std::span<band_line> lines) {
  constexpr std::uint64_t even_columns = 0xFF00FF00FF00FF00ull;
  const bool alternate = lines.size() == 2;
  bool inked = false;
  for (int j = 0; j < image.row_words; ++j) {
    const auto at = static_cast<std::size_t>(32 * j);
    std::array<std::uint32_t, pins_per_column_byte> words{};
    std::uint32_t ink = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) ink |= words[i] = rows[i][j];
    if (ink == 0) {
      for (band_line& line : lines) std::fill_n(line.data() + at, 32, std::uint8_t{0});
      continue;
    }
    inked = true;
    for (int k = 0; k < 4; ++k) {
      std::uint64_t row_bytes = 0;
      for (std::uint32_t word : words) row_bytes = (row_bytes << 8) | ((word >> (24 - 8 * k)) & 0xffu);
      // Eight blank columns inside a word with ink are common in text: they need no transpose.
      const std::uint64_t columns = row_bytes == 0 ? 0 : transposed(row_bytes);
      const std::size_t place = at + static_cast<std::size_t>(8 * k);
      store_columns(alternate ? columns & even_columns : columns, lines[0].data() + place);
      if (alternate) store_columns(columns & ~even_columns, lines[1].data() + place);
    }
  }
  return inked;
}

void append_feed(const device_description& device, int rows, std::vector<std::uint8_t>& out) {
  append(out, device.feed);
  out.push_back(static_cast<std::uint8_t>(rows));
}

// A band in one write: each pass that has ink (trailing blank columns left out, and with run-length encoding
// inner runs of blank columns sent as spaces), the head back to the margin before the next, the paper moved
// on a dot row (a 216th of an inch) between interleaved rows, and after the last pass the rest of the band's
// feed. `out` is the caller's, kept from band to band.
void write_band(const device_description& device, bool run_length_encoding, const page_image& image, int top,
                std::span<band_line> lines, std::vector<std::uint8_t>& out, byte_sink& output) {
  out.clear();
  bool printed = false;
  int fed = 0;
  for (int phase = 0; phase < device.interleaved_passes; ++phase) {
    if (!build_pass(image, rows_of_pass(device, image, top, phase), lines)) continue;
    for (const band_line& line : lines) {
      const int n = inked_length(line);
      if (n == 0) continue;
      if (printed) append(out, device.pass_end);
      if (phase > fed) append_feed(device, phase - fed, out);
      fed = phase;
      append_pass(device, run_length_encoding, line, n, out);
      printed = true;
    }
  }
  if (device.interleaved_passes == 1) {
    append(out, device.band_end);
  } else {
    append(out, device.pass_end);
    append_feed(device, band_rows(device) - fed, out);
  }
  output.write(out);
}

}  // namespace

void column_bytes(const std::array<std::uint8_t, pins_per_column_byte>& row_bytes, std::uint8_t* columns) {
  std::uint64_t x = 0;
  for (std::uint8_t byte : row_bytes) x = (x << 8) | byte;
  store_columns(transposed(x), columns);
}

void print_page_image(run_context& run, const device_description& device, const page_image& image,
                      byte_sink& output) {
  const auto as_bytes = [](std::string_view text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  const bool run_length_encoding = run.settings.run_length_encoding;
  int r_last = last_band_top(device, image);
  output.write(as_bytes(device.band_spacing));
  std::vector<band_line> lines(static_cast<std::size_t>(device.column_passes),
                               band_line(static_cast<std::size_t>(image.columns)));
  std::vector<std::uint8_t> out;
  for (int r = image.rows - 1; r >= r_last; r -= band_rows(device))
    write_band(device, run_length_encoding, image, r, lines, out, output);
  output.write(as_bytes(device.page_end));
  if (output.flush()) return;
  if (output.device_full()) report_fatal(run, "prtbmap(): Output error -- disk storage probably full");
  report_fatal(run, format_text("prtbmap(): Output error on file [%s] -- %s", output.name().c_str(),
                                error_reason(output.error_code()).c_str()));
}

void printing_sink::prepare(byte_sink& output) {
  allocate_page_image(run_, image_, device_.rows, device_.columns);
  output_ = &output;
  colour_ = black;
  background_ = white;
  if (run_.settings.run_length_encoding && !run_.settings.quiet)
    run_.console.error_text("[Run-length encoding of output file]\r\n");
}

void printing_sink::begin_page(const std::array<std::int32_t, 10>&) {
  clear_bitmap(image_);
}

bool printing_sink::character(font_entry& font, std::uint8_t code, std::int16_t hh, std::int16_t vv) {
  const char_entry& ch = font.chars[code];
  // The right edge of the raster, not of the advance, must be on the page: a character whose pixels fit is
  // painted even when the escapement after it reaches past the edge.
  auto right = static_cast<std::uint16_t>(hh - ch.xoffp + ch.wp);
  if (!(right <= image_.columns && hh >= 0 && vv >= 0 && vv <= image_.rows)) return false;
  if (colour_ == black)
    paint_character(image_, fonts_, font, code, hh, wrap16(image_.rows - vv));
  else
    shade_character(image_, fonts_, font, code, hh, wrap16(image_.rows - vv), colour_);
  return true;
}

void printing_sink::rule(std::int16_t hh, std::int16_t vv, std::int16_t width, std::int16_t height) {
  shade_rectangle(image_, hh, wrap16(image_.rows - vv), width, height, colour_);
}

void printing_sink::special(const special_event& event) {
  colour_ = event.colour;
  if (event.special.kind == special_kind::background) background_ = event.special.grey;
  if (event.special.kind == special_kind::figure) figures_.paint(image_, event);
}

void printing_sink::end_page() {
  shade_background(image_, background_);
  print_page_image(run_, device_, image_, *output_);
}

}  // namespace ninepin
