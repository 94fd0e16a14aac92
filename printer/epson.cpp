#include "printer/epson.h"

#include <vector>

#include "driver/messages.h"
#include "driver/settings.h"
#include "dvi/dvi_file.h"
#include "platform/stream.h"

namespace ninepin {

namespace {

constexpr std::uint8_t escape = 0x1b;
constexpr int blank_run_per_space = 6;  // one character width of the printer covers 6 graphics columns

void append_graphics(std::vector<std::uint8_t>& out, const band_line& line, int from, int to) {
  int n = to - from;
  out.insert(out.end(),
             {escape, '*', 0, static_cast<std::uint8_t>(n % 256), static_cast<std::uint8_t>(n / 256)});
  out.insert(out.end(), line.begin() + from, line.begin() + to);
}

int inked_length(const band_line& line) {
  int n = bitmap_columns;
  while (n > 0 && line[static_cast<std::size_t>(n - 1)] == 0) --n;
  return n;
}

int zero_run(const band_line& line, int from, int n) {
  int q = from;
  while (q < n && line[static_cast<std::size_t>(q)] == 0) ++q;
  return q - from;
}

void append_run_length_encoded(std::vector<std::uint8_t>& out, const band_line& line, int n) {
  int s = 0, q = 0;
  while (q < n) {
    int run = line[static_cast<std::size_t>(q)] == 0 ? zero_run(line, q, n) : 1;
    if (run < blank_run_per_space) {
      ++q;
      continue;
    }
    if (q > s) append_graphics(out, line, s, q);
    out.insert(out.end(), static_cast<std::size_t>(run / blank_run_per_space), ' ');
    q += blank_run_per_space * (run / blank_run_per_space);
    s = q;
  }
  if (q > s) append_graphics(out, line, s, q);
}

bool row_is_blank(const bitmap_row& row) {
  for (std::uint32_t word : row)
    if (word != 0) return false;
  return true;
}

int last_band_top() {
  for (int r = 0; r <= 790; ++r)
    if (!row_is_blank(*page_image.page_bitmap[static_cast<std::size_t>(r)])) return (r / 8) * 8 + 7;
  return bitmap_rows - 1;
}

band_line build_band(int top) {
  std::array<const bitmap_row*, 8> rows{};
  for (int i = 0; i < 8; ++i)
    rows[static_cast<std::size_t>(i)] = page_image.page_bitmap[static_cast<std::size_t>(top - i)].get();
  band_line line{};
  std::size_t x = 0;
  for (int j = 0; j < bitmap_row_words; ++j)
    for (int bit = 31; bit >= 0; --bit) line[x++] = column_byte(rows, j, 1u << bit);
  return line;
}

}  // namespace

std::uint8_t column_byte(const std::array<const bitmap_row*, 8>& rows, int word, std::uint32_t mask) {
  std::uint8_t byte = 0;
  for (std::size_t i = 0; i < 8; ++i)
    if ((*rows[i])[static_cast<std::size_t>(word)] & mask) byte |= static_cast<std::uint8_t>(0x80 >> i);
  return byte;
}

void write_band(const band_line& line) {
  std::vector<std::uint8_t> out;
  int n = inked_length(line);
  if (n > 0) {
    if (!settings.run_length_encoding || n < blank_run_per_space)
      append_graphics(out, line, 0, n);
    else
      append_run_length_encoded(out, line, n);
  }
  out.insert(out.end(), {'\r', '\n'});
  write_bytes(*dvi.output_file, out.data(), out.size());
}

void prtbmap() {
  stream& output = *dvi.output_file;
  int r_last = last_band_top();
  write_bytes(output, "\x1b\x33\x18", 3);
  for (int r = bitmap_rows - 1; r >= r_last; r -= 8) write_band(build_band(r));
  write_bytes(output, "\x1b\x32\x0c", 3);
  if (!flush_stream(output) && device_full(output))
    report_fatal("prtbmap(): Output error -- disk storage probably full");
}

}  // namespace ninepin
