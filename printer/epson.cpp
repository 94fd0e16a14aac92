#include "printer/epson.h"

#include "core/arithmetic.h"
#include "core/messages.h"
#include "core/run_context.h"
#include "fonts/font_library.h"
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

int inked_length(const band_line& line) {
  int n = static_cast<int>(line.size());
  while (n > 0 && line[static_cast<std::size_t>(n - 1)] == 0) --n;
  return n;
}

int zero_run(const band_line& line, int from, int n) {
  int q = from;
  while (q < n && line[static_cast<std::size_t>(q)] == 0) ++q;
  return q - from;
}

void append_run_length_encoded(const device_description& device, std::vector<std::uint8_t>& out,
                               const band_line& line, int n) {
  const int per_step = device.blank_columns_per_step;
  int s = 0, q = 0;
  while (q < n) {
    int run = line[static_cast<std::size_t>(q)] == 0 ? zero_run(line, q, n) : 1;
    if (run < per_step) {
      ++q;
      continue;
    }
    if (q > s) append_graphics(device, out, line, s, q);
    out.insert(out.end(), static_cast<std::size_t>(device.spaces_per_step * (run / per_step)), ' ');
    q += per_step * (run / per_step);
    s = q;
  }
  if (q > s) append_graphics(device, out, line, s, q);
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

// The rows one pass of the head prints, top pin first, and the columns it may fire in.
struct pass_rows {
  std::array<const std::uint32_t*, pins_per_band> rows{};
  std::uint32_t column_mask = ~0u;
};

// Pass `phase` of the band whose top row is `top` prints every interleaved_passes-th row from phase rows
// below the top; where a pin cannot fire in adjacent columns, pass `parity` takes the even (0) or the odd (1)
// columns.
pass_rows rows_of_pass(const device_description& device, const page_image& image, int top, int phase,
                       int parity) {
  pass_rows pass;
  for (std::size_t i = 0; i < pass.rows.size(); ++i)
    pass.rows[i] = image.row(top - phase - device.interleaved_passes * static_cast<int>(i));
  if (device.column_passes == 2) pass.column_mask = parity == 0 ? 0xAAAAAAAAu : 0x55555555u;
  return pass;
}

// Every column byte of the pass is written, so the line can be reused from pass to pass.
void build_pass(const page_image& image, const pass_rows& pass, band_line& line) {
  std::uint8_t* out = line.data();
  for (int j = 0; j < image.row_words; ++j, out += 32) {
    std::array<std::uint32_t, pins_per_band> words{};
    std::uint32_t ink = 0;
    for (std::size_t i = 0; i < pass.rows.size(); ++i) ink |= words[i] = pass.rows[i][j] & pass.column_mask;
    if (ink == 0) {
      std::fill_n(out, 32, std::uint8_t{0});
      continue;
    }
    for (int k = 0; k < 4; ++k) {
      std::array<std::uint8_t, pins_per_band> row_bytes{};
      for (std::size_t i = 0; i < pass.rows.size(); ++i)
        row_bytes[i] = static_cast<std::uint8_t>(words[i] >> (24 - 8 * k));
      column_bytes(row_bytes, out + 8 * k);
    }
  }
}

void append_feed(const device_description& device, int rows, std::vector<std::uint8_t>& out) {
  append(out, device.feed);
  out.push_back(static_cast<std::uint8_t>(rows));
}

// A band of several passes, in one write: each pass that has ink, the head back to the margin before the
// next, the paper moved on a dot row (a 216th of an inch) between interleaved rows, and after the last pass
// the rest of the band's feed.
void write_passes(const device_description& device, bool run_length_encoding, const page_image& image,
                  int top, band_line& line, byte_sink& output) {
  std::vector<std::uint8_t> out;
  bool printed = false;
  int fed = 0;
  for (int phase = 0; phase < device.interleaved_passes; ++phase) {
    for (int parity = 0; parity < device.column_passes; ++parity) {
      build_pass(image, rows_of_pass(device, image, top, phase, parity), line);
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

std::string output_error(std::string_view routine, const byte_sink& output) {
  return format_text("%.*s: Output error on file [%s] -- %s", static_cast<int>(routine.size()),
                     routine.data(), output.name().c_str(), error_reason(output.error_code()).c_str());
}

void column_bytes(const std::array<std::uint8_t, pins_per_band>& row_bytes, std::uint8_t* columns) {
  // The 8 x 8 bit matrix, row 0 in the top byte, transposed in three steps of swapping 1 x 1, 2 x 2 and 4 x 4
  // blocks across the diagonal.
  std::uint64_t x = 0;
  for (std::uint8_t byte : row_bytes) x = (x << 8) | byte;
  std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
  x ^= t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
  x ^= t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
  x ^= t ^ (t << 28);
  for (int c = 0; c < pins_per_band; ++c) columns[c] = static_cast<std::uint8_t>(x >> (56 - 8 * c));
}

void write_band(const device_description& device, bool run_length_encoding, const band_line& line,
                byte_sink& output) {
  std::vector<std::uint8_t> out;
  append_pass(device, run_length_encoding, line, inked_length(line), out);
  append(out, device.band_end);
  output.write(out);
}

void prtbmap(run_context& run, const device_description& device, const page_image& image, byte_sink& output) {
  const auto as_bytes = [](std::string_view text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  const bool run_length_encoding = run.settings.run_length_encoding;
  const bool one_pass = device.interleaved_passes == 1 && device.column_passes == 1;
  int r_last = last_band_top(device, image);
  output.write(as_bytes(device.band_spacing));
  band_line line(static_cast<std::size_t>(image.columns));
  for (int r = image.rows - 1; r >= r_last; r -= band_rows(device)) {
    if (one_pass) {
      build_pass(image, rows_of_pass(device, image, r, 0, 0), line);
      write_band(device, run_length_encoding, line, output);
    } else {
      write_passes(device, run_length_encoding, image, r, line, output);
    }
  }
  output.write(as_bytes(device.page_end));
  if (output.flush()) return;
  if (output.device_full()) report_fatal(run, "prtbmap(): Output error -- disk storage probably full");
  report_fatal(run, output_error("prtbmap()", output));
}

void printing_sink::prepare(byte_sink& output) {
  getbmap(run_, image_, device_.rows, device_.columns);
  output_ = &output;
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
  dispchar(image_, fonts_, font, code, hh, wrap16(image_.rows - vv));
  return true;
}

void printing_sink::rule(std::int16_t hh, std::int16_t vv, std::int16_t width, std::int16_t height) {
  fill_rectangle(image_, hh, wrap16(image_.rows - vv), width, height);
}

void printing_sink::end_page() {
  prtbmap(run_, device_, image_, *output_);
}

}  // namespace ninepin
