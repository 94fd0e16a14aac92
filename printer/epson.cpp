#include "printer/epson.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <thread>

#include "core/arithmetic.h"
#include "core/messages.h"
#include "core/run_context.h"
#include "page/shading.h"
#include "platform/stream.h"
#include "printer/column_transpose.h"
#include "printer/page_workers.h"

namespace ninepin {

namespace {

// One line of a pass: its column bytes and, a bit a column, which of them hold ink, so that the trailing
// blank columns and (with run-length encoding) the runs of blank columns are found a word at a time instead
// of by reading the bytes again.
struct pass_line {
  std::vector<std::uint8_t> columns;  // column bytes, leftmost first, top pins first within a column
  std::vector<std::uint32_t> ink;     // bit 31 - x % 32 of word x / 32 set where column x has ink
};

// The rows of one pass, top pin first: pins_per_pass of them.
using head_rows = std::array<const std::uint32_t*, most_pins_per_pass>;

void append_graphics(const device_description& device, page_bytes& out, const pass_line& line, int from,
                     int to) {
  const int n = to - from;
  const std::array<std::uint8_t, 2> count{static_cast<std::uint8_t>(n % 256),
                                          static_cast<std::uint8_t>(n / 256)};
  const auto column_bytes = static_cast<std::size_t>(bytes_per_column(device));
  out.append(device.bit_image);
  out.append(count.data(), count.size());
  out.append(line.columns.data() + column_bytes * static_cast<std::size_t>(from),
             column_bytes * static_cast<std::size_t>(n));
}

// The columns of the line after its last column with ink are blank.
int inked_length(const pass_line& line) {
  for (auto j = static_cast<int>(line.ink.size()) - 1; j >= 0; --j) {
    const std::uint32_t word = line.ink[static_cast<std::size_t>(j)];
    if (word != 0) return columns_per_row_word * j + columns_per_row_word - std::countr_zero(word);
  }
  return 0;
}

// The first column at or after `from` that has ink (or, with inked false, that is blank); `limit` if there
// is none before it.
int next_column(const pass_line& line, int from, bool inked, int limit) {
  const std::uint32_t flip = inked ? 0u : ~0u;
  auto j = static_cast<std::size_t>(from / columns_per_row_word);
  std::uint32_t word = (line.ink[j] ^ flip) & (~0u >> (from % columns_per_row_word));
  while (word == 0) {
    if (static_cast<int>(++j) * columns_per_row_word >= limit) return limit;
    word = line.ink[j] ^ flip;
  }
  return std::min(static_cast<int>(j) * columns_per_row_word + std::countl_zero(word), limit);
}

struct blank_run {
  int start;
  int end;
};

// The blank columns of 64 columns from column c, a bit each, column c the top bit; columns past the line
// count as inked.
std::uint64_t blank_window(const pass_line& line, int c) {
  const auto words = static_cast<int>(line.ink.size());
  const auto blank = [&](int j) -> std::uint64_t {
    return j < words ? ~line.ink[static_cast<std::size_t>(j)] : 0u;
  };
  const int j = c / columns_per_row_word, offset = c % columns_per_row_word;
  const std::uint64_t window = (blank(j) << 32 | blank(j + 1)) << offset;
  return offset == 0 ? window : window | blank(j + 2) >> (columns_per_row_word - offset);
}

// Bit b of the result is set where bits b down to b - (length - 1) of `blank` are: the columns where a run of
// `length` blank columns starts. Each step doubles the length of the runs marked, up to `length`.
std::uint64_t run_starts(std::uint64_t blank, int length) {
  for (int marked = 1; marked < length;) {
    const int step = std::min(marked, length - marked);
    blank &= blank << step;
    marked += step;
  }
  return blank;
}

// A space's worth of blank columns fits in the window the runs are looked for in.
static_assert(std::all_of(epson_devices.begin(), epson_devices.end(), [](const device_description* device) {
  return device->blank_columns_per_step >= 1 && device->blank_columns_per_step <= 64;
}));

// The first run of blank columns at least `shortest` long that starts at or after `from`, among the first n
// columns (the last of which has ink); {n, n} when there is none. The runs are looked for 64 columns at a
// time, so that lines of short gaps (text, and the alternate columns of the densities that print them in two
// passes) cost a few steps a window rather than one a gap.
blank_run next_long_blank_run(const pass_line& line, int from, int n, int shortest) {
  // In a window, the runs that start in its first 65 - shortest columns are seen whole.
  const int starts_seen = 65 - shortest;
  const std::uint64_t seen = ~std::uint64_t{0} << (shortest - 1);
  for (int c = from; c < n; c += starts_seen) {
    const std::uint64_t starts = run_starts(blank_window(line, c), shortest) & seen;
    if (starts == 0) continue;
    const int start = c + std::countl_zero(starts);
    if (start >= n) break;
    return {start, next_column(line, start, true, n)};
  }
  return {n, n};
}

// Runs of blank columns that span whole spaces go as spaces; the rest of the line as bit images.
void append_run_length_encoded(const device_description& device, page_bytes& out, const pass_line& line,
                               int n) {
  const int per_step = device.blank_columns_per_step;
  int s = 0;
  for (blank_run run = next_long_blank_run(line, 0, n, per_step); run.start < n;
       run = next_long_blank_run(line, s, n, per_step)) {
    const int steps = (run.end - run.start) / per_step;
    if (run.start > s) append_graphics(device, out, line, s, run.start);
    out.append_repeated(' ', static_cast<std::size_t>(device.spaces_per_step * steps));
    s = run.start + per_step * steps;
  }
  if (n > s) append_graphics(device, out, line, s, n);
}

// The bit images of one pass: its first n columns, the rest being blank.
void append_pass(const device_description& device, bool run_length_encoding, const pass_line& line, int n,
                 page_bytes& out) {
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
// below its top row; the rows below the lowest the image may have inked are blank.
int last_band_top(const device_description& device, const page_image& image) {
  const int rows = band_rows(device);
  if (!image.has_ink()) return image.rows - 1;
  for (int r = std::max(0, image.lowest_inked_row()); r <= image.rows - 2; ++r)
    if (!row_is_blank(image, r)) return (r / rows) * rows + rows - 1;
  return image.rows - 1;
}

// Each column of a pass goes as one byte, or as three for a 24-pin head.
static_assert(std::all_of(epson_devices.begin(), epson_devices.end(), [](const device_description* device) {
  return device->pins_per_pass % pins_per_column_byte == 0 && device->pins_per_pass <= most_pins_per_pass;
}));

// The rows one pass of the head prints, top pin first: pass `phase` of the band whose top row is `top` prints
// every interleaved_passes-th row from phase rows below the top.
head_rows rows_of_pass(const device_description& device, const page_image& image, int top, int phase) {
  head_rows rows{};
  for (int i = 0; i < device.pins_per_pass; ++i)
    rows[static_cast<std::size_t>(i)] = image.row(top - phase - device.interleaved_passes * i);
  return rows;
}

// Where the head cannot fire in adjacent columns, the even columns (bytes 0, 2, ... of eight in memory) go in
// the first line and the odd ones in the second.
constexpr auto even_column_bytes =
    std::bit_cast<std::uint64_t>(std::array<std::uint8_t, 8>{0xff, 0, 0xff, 0, 0xff, 0, 0xff, 0});
constexpr std::uint32_t even_column_bits = 0xAAAAAAAAu;  // column x is bit 31 - x

void split_alternate_columns(std::uint8_t* first, std::uint8_t* second) {
  for (int k = 0; k < columns_per_row_word; k += 8) {
    std::uint64_t columns;
    std::memcpy(&columns, first + k, sizeof columns);
    const std::uint64_t even = columns & even_column_bytes, odd = columns & ~even_column_bytes;
    std::memcpy(first + k, &even, sizeof even);
    std::memcpy(second + k, &odd, sizeof odd);
  }
}

// The same for columns of three bytes: the three bytes of each odd column move to the second line.
void split_alternate_wide_columns(std::uint8_t* first, std::uint8_t* second) {
  constexpr int wide = 3;
  for (int x = 0; x < columns_per_row_word; x += 2) {
    std::memset(second + wide * x, 0, wide);
    std::memcpy(second + wide * (x + 1), first + wide * (x + 1), wide);
    std::memset(first + wide * (x + 1), 0, wide);
  }
}

// The column bytes of row word `word` of a 24-pin pass: each group of eight rows turned as a 9-pin pass's,
// then its bytes laced into columns of three, top pins first.
void wide_row_word_columns(const std::array<pass_rows, 3>& groups, std::size_t word, std::uint8_t* columns) {
  std::array<std::array<std::uint8_t, columns_per_row_word>, 3> turned;
  for (std::size_t g = 0; g < groups.size(); ++g) row_word_columns(groups[g], word, turned[g].data());
  for (int x = 0; x < columns_per_row_word; ++x)
    for (std::size_t g = 0; g < groups.size(); ++g)
      columns[3 * x + static_cast<int>(g)] = turned[g][static_cast<std::size_t>(x)];
}

// Whether every row of the pass whose top pin prints bitmap row `top_pin_row` lies outside the rows the page
// image may have inked (rows below the image count as blank).
bool pass_is_outside_ink(const device_description& device, const page_image& image, int top_pin_row) {
  if (!image.has_ink()) return true;
  const int bottom_pin_row = top_pin_row - device.interleaved_passes * (device.pins_per_pass - 1);
  return top_pin_row < image.lowest_inked_row() || bottom_pin_row > image.highest_inked_row();
}

// The column bytes and ink of one pass in one line, or, where the head cannot fire in adjacent columns, its
// even columns in the first line and its odd ones in the second. Every byte is written, so the lines can be
// reused from pass to pass. Gives whether the pass has any ink.
bool build_pass(const device_description& device, const page_image& image, const head_rows& rows,
                std::span<pass_line> lines) {
  // The ink of every word first, row after row, where the compiler can use vector registers.
  std::uint32_t* ink = lines[0].ink.data();
  const auto words = static_cast<std::size_t>(image.row_words);
  const auto pins = static_cast<std::size_t>(device.pins_per_pass);
  std::copy_n(rows[0], words, ink);
  for (std::size_t i = 1; i < pins; ++i)
    for (std::size_t j = 0; j < words; ++j) ink[j] |= rows[i][j];
  const bool alternate = lines.size() == 2;
  const bool wide = bytes_per_column(device) == 3;
  std::array<pass_rows, 3> groups{};
  for (std::size_t g = 0; g < pins / pins_per_column_byte; ++g)
    std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(pins_per_column_byte * g), pins_per_column_byte,
                groups[g].begin());
  const std::size_t word_bytes = columns_per_row_word * pins / pins_per_column_byte;
  std::uint32_t any_ink = 0;
  for (std::size_t j = 0; j < words; ++j) {
    const std::size_t at = word_bytes * j;
    const std::uint32_t word_ink = ink[j];
    any_ink |= word_ink;
    if (word_ink == 0) {
      for (pass_line& line : lines) {
        std::fill_n(line.columns.data() + at, word_bytes, std::uint8_t{0});
        line.ink[j] = 0;
      }
      continue;
    }
    if (wide)
      wide_row_word_columns(groups, j, lines[0].columns.data() + at);
    else
      row_word_columns(groups[0], j, lines[0].columns.data() + at);
    if (alternate) {
      if (wide)
        split_alternate_wide_columns(lines[0].columns.data() + at, lines[1].columns.data() + at);
      else
        split_alternate_columns(lines[0].columns.data() + at, lines[1].columns.data() + at);
      lines[0].ink[j] = word_ink & even_column_bits;
      lines[1].ink[j] = word_ink & ~even_column_bits;
    }
  }
  return any_ink != 0;
}

// The paper moved on by `units` of the device's feed, 255 at most.
void append_feed(const device_description& device, int units, page_bytes& out) {
  out.append(device.feed);
  out.append_repeated(static_cast<std::uint8_t>(units), 1);
  out.append(device.feed_end);
}

// The feed units of one dot row.
int feed_units_per_row(const device_description& device) {
  return device.feed_units_per_inch / static_cast<int>(device.dots_per_inch_down);
}

// A band, written in one write: each pass that has ink (trailing blank columns left out, and with run-length
// encoding inner runs of blank columns sent as spaces), the head back to the margin before the next, the
// paper moved on a dot row (a 216th of an inch) between interleaved rows, and after the last pass the rest of
// the band's feed.
void append_band(const device_description& device, bool run_length_encoding, const page_image& image, int top,
                 std::span<pass_line> lines, page_bytes& out) {
  bool printed = false;
  int fed = 0;
  for (int phase = 0; phase < device.interleaved_passes; ++phase) {
    if (pass_is_outside_ink(device, image, top - phase) ||
        !build_pass(device, image, rows_of_pass(device, image, top, phase), lines))
      continue;
    for (const pass_line& line : lines) {
      const int n = inked_length(line);
      if (n == 0) continue;
      if (printed) out.append(device.pass_end);
      if (phase > fed) append_feed(device, (phase - fed) * feed_units_per_row(device), out);
      fed = phase;
      append_pass(device, run_length_encoding, line, n, out);
      printed = true;
    }
  }
  if (device.interleaved_passes == 1) {
    out.append(device.band_end);
  } else {
    out.append(device.pass_end);
    append_feed(device, (band_rows(device) - fed) * feed_units_per_row(device), out);
  }
  out.end_write();
}

// ---------------------------------------------------------------------------------------------------------
// Passes put at their ink. The head is moved to each pass's first inked column and sweeps only to its last;
// a blank run a few columns longer than its lead is slewed over; a band starts at the first inked row below
// the one before, with the white between them fed in one go.

// The longest blank run, beyond the columns that lead from the head's place to the next dot, that a pass
// sends as blank columns rather than slewing over it and starting again. Starting again costs 9 bytes (ESC $
// and the bit image's header); sweeping blank columns at printing speed costs time, twice the time of slewing
// over them at 120 and 240 dots across. By ninepin-view's model of the printer, runs of 4 columns or more are
// worth the bytes: bench/printer_time finds every page within 1.10 of the least time its dots need and 1.15
// of the fewest bytes, where slewing only runs of 5 columns or more costs up to 1.13 of the time.
constexpr int longest_swept_blank_run = 3;

// The zero columns that lead a pass starting at column c to it from the nearest place the head can be put.
int leading_columns(const device_description& device, int c) {
  return c % device.position_step_columns;
}

// The head put at the place nearest left of column `from`, then the bit image from there to `to`.
void append_positioned_graphics(const device_description& device, page_bytes& out, const pass_line& line,
                                int from, int to) {
  const int start = from - leading_columns(device, from);
  const int units = start / device.position_step_columns * device.position_step_units;
  const std::array<std::uint8_t, 2> place{static_cast<std::uint8_t>(units % 256),
                                          static_cast<std::uint8_t>(units / 256)};
  out.append(device.head_position);
  out.append(place.data(), place.size());
  append_graphics(device, out, line, start, to);
}

// The pass's first n columns (the last of which has ink), in pieces that each start at ink: a blank run goes
// as zero columns only where it is short.
void append_positioned_pass(const device_description& device, const pass_line& line, int n, page_bytes& out) {
  constexpr int shortest_slewed = longest_swept_blank_run + 1;
  int from = next_column(line, 0, true, n);
  while (from < n) {
    int to = n, next = n;
    for (blank_run run = next_long_blank_run(line, from, n, shortest_slewed); run.start < n;
         run = next_long_blank_run(line, run.end, n, shortest_slewed)) {
      if (run.end - run.start - leading_columns(device, run.end) > longest_swept_blank_run) {
        to = run.start;
        next = run.end;
        break;
      }
    }
    append_positioned_graphics(device, out, line, from, to);
    from = next;
  }
}

// The top row of the first row at or below `row` (rows counted from the top of the page) that has ink; none
// when there is none.
std::optional<int> next_inked_row(const page_image& image, int row) {
  if (!image.has_ink()) return std::nullopt;
  for (int r = std::min(image.rows - 1 - row, image.highest_inked_row()); r >= image.lowest_inked_row(); --r)
    if (!row_is_blank(image, r)) return image.rows - 1 - r;
  return std::nullopt;
}

// Where the paper is under the head, and whether a line has been sent since the head last went back.
struct paper_place {
  int row = 0;  // the page row, from the top, under the top pin
  bool line_open = false;
};

// The paper moved on by `units` of the device's feed: a line feed where that is the line spacing.
void append_paper_feed(const device_description& device, int units, page_bytes& out) {
  constexpr int most_a_feed = 255;
  for (; units > most_a_feed; units -= most_a_feed) append_feed(device, most_a_feed, out);
  if (units > 0 && units == device.line_feed_units)
    out.append(device_commands::line_feed);
  else if (units > 0)
    append_feed(device, units, out);
}

// The head back at the end of the line sent, and the paper on until `row` is under the top pin.
void move_to_row(const device_description& device, int row, paper_place& place, page_bytes& out) {
  if (place.line_open) out.append(device.pass_end);
  place.line_open = false;
  append_paper_feed(device, (row - place.row) * feed_units_per_row(device), out);
  place.row = row;
}

// The rows of pass `phase` of the band whose top row is `top` (from the top of the page); rows past the
// page's foot are blank.
head_rows rows_of_floating_pass(const device_description& device, const page_image& image, int top, int phase,
                                const std::uint32_t* blank_row) {
  head_rows rows{};
  for (int i = 0; i < device.pins_per_pass; ++i) {
    const int row = top + phase + device.interleaved_passes * i;
    rows[static_cast<std::size_t>(i)] = row < image.rows ? image.row(image.rows - 1 - row) : blank_row;
  }
  return rows;
}

// A band of the rows from `top`, written in one write: its passes with ink, each put at its ink, the paper
// moved on to each.
void append_floating_band(const device_description& device, const page_image& image, int top,
                          std::span<pass_line> lines, const std::uint32_t* blank_row, paper_place& place,
                          page_bytes& out) {
  for (int phase = 0; phase < device.interleaved_passes; ++phase) {
    if (pass_is_outside_ink(device, image, image.rows - 1 - (top + phase)) ||
        !build_pass(device, image, rows_of_floating_pass(device, image, top, phase, blank_row), lines))
      continue;
    for (const pass_line& line : lines) {
      const int n = inked_length(line);
      if (n == 0) continue;
      move_to_row(device, top + phase, place, out);
      append_positioned_pass(device, line, n, out);
      place.line_open = true;
    }
  }
  out.end_write();
}

void encode_positioned_page(const device_description& device, const page_image& image,
                            std::span<pass_line> lines, page_bytes& out) {
  const std::vector<std::uint32_t> blank_row(static_cast<std::size_t>(image.row_words), 0);
  paper_place place;
  for (std::optional<int> top = next_inked_row(image, 0); top;
       top = next_inked_row(image, *top + band_rows(device)))
    append_floating_band(device, image, *top, lines, blank_row.data(), place, out);
  if (place.line_open) out.append(device.pass_end);
}

}  // namespace

void encode_page_image(const device_description& device, bool run_length_encoding, const page_image& image,
                       page_bytes& out) {
  out.clear();
  out.append(device.band_spacing);
  out.end_write();
  std::vector<pass_line> lines(static_cast<std::size_t>(device.column_passes),
                               {std::vector<std::uint8_t>(static_cast<std::size_t>(image.columns) *
                                                          static_cast<std::size_t>(bytes_per_column(device))),
                                std::vector<std::uint32_t>(static_cast<std::size_t>(image.row_words))});
  if (!device.head_position.empty() && !run_length_encoding) {
    encode_positioned_page(device, image, lines, out);
  } else {
    const int r_last = last_band_top(device, image);
    for (int r = image.rows - 1; r >= r_last; r -= band_rows(device))
      append_band(device, run_length_encoding, image, r, lines, out);
  }
  out.append(device.page_end);
  out.end_write();
}

void write_page_bytes(run_context& run, const page_bytes& page, byte_sink& output,
                      const page_counters& counters) {
  std::size_t from = 0;
  for (std::size_t end : page.write_ends()) {
    output.write(page.bytes().subspan(from, end - from));
    from = end;
  }
  if (output.flush()) return;
  if (output.device_full())
    report_fatal_at_once(run, "prtbmap(): Output error -- disk storage probably full", counters);
  report_fatal_at_once(
      run,
      format_text("prtbmap(): Output error on file [%s] -- %s", shown_name(output.name()).c_str(),
                  error_reason(output.error_code()).c_str()),
      counters);
}

void print_page_image(run_context& run, const device_description& device, const page_image& image,
                      byte_sink& output) {
  page_bytes page;
  encode_page_image(device, run.settings.run_length_encoding, image, page);
  write_page_bytes(run, page, output, current_page_counters(run));
}

std::string form_length_command(const device_description& device, const paper_description& paper) {
  if (device.page_length.empty()) return form_length_command(paper);
  const long length = std::lround(paper.length_inches * device.page_length_units_per_inch);
  return std::string(device.page_length) + static_cast<char>(length % 256) + static_cast<char>(length / 256);
}

std::string form_length_command(const paper_description& paper) {
  constexpr int per_inch = 216;  // the finest step of the paper
  const long length = std::lround(paper.length_inches * per_inch);
  if (length == 11 * per_inch) return {};
  if (length % per_inch == 0)
    return std::string(device_commands::form_length_in_inches) + static_cast<char>(length / per_inch);
  int best_lines = 1, best_spacing = 1;
  long best_error = length;
  for (int lines = 127; lines >= 1; --lines) {
    const int spacing = static_cast<int>(std::clamp<long>((length + lines / 2) / lines, 1, 255));
    const long error = std::labs(static_cast<long>(spacing) * lines - length);
    if (error < best_error) {
      best_error = error;
      best_lines = lines;
      best_spacing = spacing;
    }
  }
  return std::string(device_commands::line_spacing_in_216ths) + static_cast<char>(best_spacing) +
         std::string(device_commands::form_length_in_lines) + static_cast<char>(best_lines);
}

halftone halftone_for(const device_description& device) {
  return halftone(device.dots_per_inch_across, device.dots_per_inch_down, device.dot_diameter_inches);
}

void clip_to_paper(const device_description& device, page_image& image) {
  if (device.painted_at_one_scale) return;
  clear_beyond(image, columns_on_paper(device, device.paper), rows_on_paper(device, device.paper));
}

}  // namespace ninepin
