#include "view/escp_decoder.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <numeric>
#include <tuple>

namespace ninepin_view {

namespace {

// ESC $ counts 60ths of an inch from the left margin, ESC \ 120ths from the head: in head units.
constexpr int64_t absolute_step = units_per_inch_across / 60;
constexpr int64_t relative_step = units_per_inch_across / 120;

// Tab stops at power-on and after ESC @: every 8 characters, as many as ESC D may set.
constexpr int tab_stop_capacity = 32;
constexpr int default_tab_interval = 8;

std::string format(const char* pattern, auto... args) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, pattern, args...);
  return buffer;
}

const char* plural(std::size_t n, const char* one, const char* many) {
  return n == 1 ? one : many;
}

// Carried from page to page: only the paper position and the head position start over at a form feed.
struct printer_state {
  int64_t x = 0;                                // head position, 1/720 inch from the paper's left edge
  int64_t y = 0;                                // paper position, 1/216 inch from the top of the page
  int64_t line_spacing = default_line_spacing;  // 1/216 inch per LF
  int64_t left_margin = 0;                      // 1/720 inch, where CR, LF and FF put the head
  int64_t form_length = default_form_length;    // 1/216 inch from one top of form to the next
  std::vector<int64_t> tab_stops;               // character columns from the left margin, ascending
  int64_t unit_3600ths = 10;                    // ESC/P2's unit (ESC ( U), in which ESC ( C counts
};

std::vector<int64_t> default_tab_stops() {
  std::vector<int64_t> stops;
  for (int i = 1; i <= tab_stop_capacity; ++i) stops.push_back(int64_t{i} * default_tab_interval);
  return stops;
}

// Picks the coarsest grid on which every dot and cell edge of the page falls on a whole pixel, so that a page
// printed in one density keeps one pixel per dot.
void choose_grid(view_page& page) {
  const int64_t pitch = page.head.pitch;
  int needed = 0;  // least common multiple of the densities used
  for (const dot_column& c : page.columns) needed = needed == 0 ? c.dpi : std::lcm(needed, c.dpi);
  if (needed == 0) needed = 60;
  // Every edge x is whole on a grid g when x * g is a multiple of 720, which holds for all of them exactly
  // when it holds for their greatest common divisor.
  int64_t edges = units_per_inch_across;
  for (const dot_column& c : page.columns)
    if (c.x % edges != 0) edges = std::gcd(edges, c.x);  // a remainder is cheaper than a gcd
  for (const text_cell& t : page.text) edges = std::gcd(std::gcd(edges, t.x), t.x + character_width);
  page.grid_x = static_cast<int>(units_per_inch_across);
  for (int grid = needed; grid < units_per_inch_across; grid += needed) {
    if (units_per_inch_across % grid == 0 && edges * grid % units_per_inch_across == 0) {
      page.grid_x = grid;
      break;
    }
  }
  bool on_pin_rows =
      std::all_of(page.columns.begin(), page.columns.end(),
                  [&](const dot_column& c) { return c.y % pitch == 0; }) &&
      std::all_of(page.text.begin(), page.text.end(), [&](const text_cell& t) { return t.y % pitch == 0; });
  const auto units_down = static_cast<int>(page.head.units_down);
  page.grid_y = on_pin_rows ? units_down / static_cast<int>(pitch) : units_down;
}

auto dot_key(const dot& d) {
  return std::tuple(d.y, d.x, d.dpi);
}

// Bytes are read in chunks of this size, and kept only until the command they belong to is decoded.
constexpr std::size_t read_chunk = 64 * 1024;

}  // namespace

class stream_decoder::parser {
 public:
  parser(byte_source& source, bool one_way_printer, head_choice head)
      : source_(source), timer_(epson_9pin_draft, one_way_printer) {
    state_.tab_stops = default_tab_stops();
    if (head != head_choice::from_stream) settle_head(head == head_choice::twenty_four_pin);
  }

  std::optional<view_page> next_page(page_content content) {
    keep_ = content == page_content::everything;
    page_done_ = false;
    while (!error_ && !page_done_) {
      if (have(1) == 0) {
        if (page_open_ && page_has_content_) finish_page(offset());
        page_open_ = false;
        break;
      }
      step();
    }
    if (error_) unfinished_page_ = page_open_;
    if (!page_done_) return std::nullopt;
    return std::move(page_);
  }

  const std::optional<diagnostic>& error() const { return error_; }
  bool unfinished_page() const { return unfinished_page_; }
  int finished_pages() const { return finished_pages_; }
  std::size_t text_characters() const { return text_characters_; }
  std::size_t first_text_offset() const { return first_text_offset_; }

 private:
  // --- The input window: the bytes from the current one on, as far as they have been read ---

  std::size_t offset() const { return window_offset_ + head_; }

  // Reads until n bytes from the current one are at hand, or the stream ends; returns how many are.
  std::size_t have(std::size_t n) {
    while (window_.size() - head_ < n && !source_ended_) refill(n);
    return std::min(n, window_.size() - head_);
  }

  void refill(std::size_t n) {
    window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(head_));
    window_offset_ += head_;
    head_ = 0;
    std::size_t held = window_.size();
    window_.resize(held + std::max(read_chunk, n - held));
    std::size_t got = source_.read(std::span(window_).subspan(held));
    window_.resize(held + got);
    source_ended_ = got == 0;
  }

  uint8_t take() { return window_[head_++]; }
  uint8_t peek(std::size_t ahead) const { return window_[head_ + ahead]; }

  // --- Commands ---

  // A printout may end, after its last form feed, by giving back a setting of the printer: that is no page.
  void step() {
    std::size_t start = offset();
    uint8_t byte = take();
    open_page(start);
    setting_only_ = false;
    carry_out(byte, start);
    if (!setting_only_) page_has_content_ = true;
  }

  void carry_out(uint8_t byte, std::size_t start) {
    switch (byte) {
      case 0x0D:
        count("CR");
        timer_.end_line();
        state_.x = state_.left_margin;
        return;
      case 0x0A:
        settle_head(false);
        count("LF");
        move_paper(state_.line_spacing);
        state_.x = state_.left_margin;
        return;
      case 0x0C:
        settle_head(false);
        count("FF");
        move_paper(rest_of_form(state_.y, state_.form_length));
        page_.form_fed = true;
        finish_page(offset());
        state_.x = state_.left_margin;
        state_.y = 0;
        return;
      case 0x09:
        count("HT");
        tab();
        return;
      case 0x12:
        // Cancels condensed printing, which this viewer never sets.
        count("DC2");
        return;
      case 0x20:
      case 0xA0:
        count("space");
        state_.x += character_width;
        return;
      case 0x1B:
        escape(start);
        return;
      default:
        break;
    }
    if ((byte >= 0x21 && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xFE)) {
      if (!room_for_mark(start)) return;
      count("text");
      timer_.text(state_.x, state_.x + character_width);
      if (keep_) page_.text.push_back({state_.x, state_.y, byte, start});
      if (text_characters_++ == 0) first_text_offset_ = start;
      state_.x += character_width;
      return;
    }
    fail(start,
         format("unknown control code 0x%02X: expected CR, LF, FF, HT, ESC, a space or a printable character",
                unsigned{byte}));
  }

  void escape(std::size_t esc) {
    if (have(1) == 0) {
      fail(offset(), format("end of stream after ESC at byte %zu: expected a command code", esc));
      return;
    }
    uint8_t code = take();
    if (std::string_view("*KLYZJ3A012C(+").find(static_cast<char>(code)) != std::string_view::npos)
      settle_head(code == '(' || code == '+' || (code == '*' && have(1) == 1 && peek(0) >= 32));
    switch (code) {
      case '@':
        count("ESC @");
        reset();
        timer_.set_one_way(false);
        return;
      case '$':
        if (auto n = two_byte_parameter(esc, "ESC $")) state_.x = state_.left_margin + *n * absolute_step;
        return;
      case '\\':
        if (auto n = two_byte_parameter(esc, "ESC \\")) move_relative(static_cast<int16_t>(*n));
        return;
      case 'x':
        // Draft or near letter quality: the same places for every dot.
        parameter(esc, "ESC x");
        setting_only_ = true;
        return;
      case 'N':
        // Skipping over the perforation moves only text that runs past the foot of the form, which the
        // viewer never wraps.
        parameter(esc, "ESC N");
        setting_only_ = true;
        return;
      case 'O':
        count("ESC O");
        setting_only_ = true;
        return;
      case '*':
        graphics_with_mode(esc);
        return;
      case 'K':
        graphics(esc, "ESC K", 60);
        return;
      case 'L':
        graphics(esc, "ESC L", 120);
        return;
      case 'Y':
        graphics(esc, "ESC Y", 120);
        return;
      case 'Z':
        graphics(esc, "ESC Z", 240);
        return;
      case 'J':
        if (auto n = parameter(esc, "ESC J")) move_paper(*n * fine_step());
        return;
      case '3':
        if (auto n = parameter(esc, "ESC 3")) state_.line_spacing = *n * fine_step();
        return;
      case 'A':
        // n/72 inch on a 9-pin printer, n/60 on a 24-pin one.
        if (auto n = parameter(esc, "ESC A"))
          state_.line_spacing = *n * printer_head_.units_down / (printer_head_.pins == 8 ? 72 : 60);
        return;
      case '+':
        if (printer_head_.pins == 8) break;
        if (auto n = parameter(esc, "ESC +")) state_.line_spacing = *n;
        return;
      case '(':
        if (printer_head_.pins == 8) break;
        extended(esc);
        return;
      case '0':
        count("ESC 0");
        state_.line_spacing = printer_head_.units_down / 8;
        return;
      case '1':
        count("ESC 1");
        state_.line_spacing = printer_head_.units_down * 7 / 72;
        return;
      case '2':
        count("ESC 2");
        state_.line_spacing = printer_head_.units_down / 6;
        return;
      case 'P':
        // Pica is the only pitch this viewer knows, so selecting it changes nothing.
        count("ESC P");
        return;
      case 'l':
        if (auto n = parameter(esc, "ESC l")) state_.left_margin = *n * character_width;
        return;
      case 'Q':
        // The right margin only matters for wrapping text, and the viewer never wraps.
        parameter(esc, "ESC Q");
        return;
      case 'U':
        // Printing in one direction or both puts the dots at the same places, but takes another time.
        if (auto n = parameter(esc, "ESC U")) timer_.set_one_way((*n & 1) != 0);
        setting_only_ = true;
        return;
      case 'C':
        form_length(esc);
        setting_only_ = true;
        return;
      case 'D':
        tab_stops(esc);
        return;
      default:
        break;
    }
    std::string shown = code >= 0x21 && code <= 0x7E ? format(" '%c'", code) : "";
    fail(offset() - 1,
         format("unknown command ESC 0x%02X%s at byte %zu: expected one of @ $ \\ * 0 1 2 3 A C D J "
                "K L N O P Q U Y Z l x%s",
                unsigned{code}, shown.c_str(), esc, printer_head_.pins == 8 ? "" : " ( +"));
  }

  // The paper units of the finest step ESC J and ESC 3 count: 1/216 inch, or 1/180 on a 24-pin printer.
  int64_t fine_step() const { return printer_head_.pins == 8 ? 1 : printer_head_.units_down / 180; }

  // The head is known from the first command whose meaning depends on it; until then the settings are the
  // power-on ones, the same for both.
  void settle_head(bool twenty_four_pin) {
    if (head_known_) return;
    head_known_ = true;
    printer_head_ = twenty_four_pin ? twenty_four_pin_head : nine_pin_head;
    state_.line_spacing = printer_head_.units_down / 6;
    state_.form_length = 11 * printer_head_.units_down;
    timer_.set_printer(draft_figures(printer_head_), printer_head_.units_down);
  }

  // ESC ( c nL nH and n bytes: of the ESC/P2 commands, the unit (ESC ( U 1 0 m: m/3600 inch) and the form
  // length in it (ESC ( C 2 0 nL nH) change what the viewer shows; the others are passed over.
  void extended(std::size_t esc) {
    if (have(1) == 0) {
      fail(offset(), format("end of stream after ESC ( at byte %zu: expected a command letter", esc));
      return;
    }
    const uint8_t letter = take();
    const std::string name = format("ESC ( %c", letter >= 0x21 && letter <= 0x7E ? letter : '?');
    const std::optional<int64_t> n = two_byte_parameter(esc, name.c_str());
    if (!n) return;
    const std::size_t left = have(static_cast<std::size_t>(*n));
    if (left < static_cast<std::size_t>(*n)) {
      fail(offset() + left,
           format("end of stream inside %s at byte %zu: expected %lld parameter bytes, found %zu",
                  name.c_str(), esc, static_cast<long long>(*n), left));
      return;
    }
    setting_only_ = true;
    if (letter == 'U' && *n == 1) state_.unit_3600ths = peek(0);
    if (letter == 'C' && *n == 2)
      state_.form_length =
          (peek(0) + 256 * int64_t{peek(1)}) * state_.unit_3600ths * printer_head_.units_down / 3600;
    head_ += static_cast<std::size_t>(*n);
  }

  // ESC C n sets the form to n lines of the current spacing, ESC C 0 n to n inches.
  void form_length(std::size_t esc) {
    if (have(1) == 0) {
      fail(offset(), format("end of stream inside ESC C at byte %zu: expected 1 parameter byte", esc));
      return;
    }
    if (peek(0) != 0) {
      if (auto n = parameter(esc, "ESC C")) state_.form_length = *n * state_.line_spacing;
      return;
    }
    ++head_;
    if (auto n = parameter(esc, "ESC C 0")) state_.form_length = *n * printer_head_.units_down;
  }

  std::optional<int64_t> parameter(std::size_t esc, const char* name) {
    if (have(1) == 0) {
      fail(offset(), format("end of stream inside %s at byte %zu: expected 1 parameter byte", name, esc));
      return std::nullopt;
    }
    count(name);
    return take();
  }

  std::optional<int64_t> two_byte_parameter(std::size_t esc, const char* name) {
    const std::size_t left = have(2);
    if (left < 2) {
      fail(offset() + left,
           format("end of stream inside %s at byte %zu: expected 2 parameter bytes, found %zu", name, esc,
                  left));
      return std::nullopt;
    }
    count(name);
    const int64_t low = take();
    return low + 256 * int64_t{take()};
  }

  // ESC \ moves the head by n 120ths of an inch, right or left; the printer ignores a move to the left of the
  // margin.
  void move_relative(int16_t n) {
    const int64_t x = state_.x + n * relative_step;
    if (x >= state_.left_margin) state_.x = x;
  }

  void graphics_with_mode(std::size_t esc) {
    if (have(1) == 0) {
      fail(offset(), format("end of stream inside ESC * at byte %zu: expected the density byte", esc));
      return;
    }
    uint8_t mode = take();
    int dpi = density_of_mode(mode, printer_head_);
    if (dpi == 0) {
      fail(offset() - 1,
           printer_head_.pins == 8
               ? format(
                     "ESC * at byte %zu asks for density %u, which a 9-pin printer does not have: expected 0 "
                     "to 6",
                     esc, unsigned{mode})
               : format(
                     "ESC * at byte %zu asks for density %u, which a 24-pin printer does not have: expected "
                     "0 to 6, 32, 33, 38, 39 or 40",
                     esc, unsigned{mode}));
      return;
    }
    graphics(esc, format("ESC * %u", unsigned{mode}).c_str(), dpi, mode >= 32 ? 3 : 1);
  }

  // The pins of a column of `column_bytes` bytes from the head: on a 24-pin printer a one-byte column fires
  // every third pin, its dots 1/60 inch apart.
  uint32_t column_pins(std::size_t at, int column_bytes) const {
    if (column_bytes == 3) return uint32_t{peek(at)} << 16 | uint32_t{peek(at + 1)} << 8 | peek(at + 2);
    const uint8_t byte = peek(at);
    if (printer_head_.pins == 8) return byte;
    uint32_t pins = 0;
    for (int pin = 0; pin < 8; ++pin)
      if (byte & (0x80 >> pin)) pins |= uint32_t{1} << (23 - 3 * pin);
    return pins;
  }

  void graphics(std::size_t esc, const char* name, int dpi, int column_bytes = 1) {
    std::size_t left = have(2);
    if (left < 2) {
      fail(offset() + left,
           format("end of stream inside %s at byte %zu: expected a 2-byte dot count, found %zu %s", name, esc,
                  left, plural(left, "byte", "bytes")));
      return;
    }
    const std::size_t n = peek(0) + 256u * peek(1);
    const std::size_t data = n * static_cast<std::size_t>(column_bytes);
    head_ += 2;
    left = have(data);
    if (left < data) {
      fail(offset() + left, format("end of stream inside %s at byte %zu: expected %zu data %s, found %zu",
                                   name, esc, data, plural(data, "byte", "bytes"), left));
      return;
    }
    count(name);
    const int64_t step = units_per_inch_across / dpi;
    timer_.graphics(state_.x, state_.x + static_cast<int64_t>(n) * step, dpi);
    if (keep_) {
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = i * static_cast<std::size_t>(column_bytes);
        const uint32_t pins = column_pins(at, column_bytes);
        if (pins == 0) continue;
        if (!room_for_mark(offset() + at)) return;
        page_.columns.push_back({state_.x + static_cast<int64_t>(i) * step, state_.y, dpi, pins});
      }
    }
    state_.x += static_cast<int64_t>(n) * step;
    head_ += data;
  }

  void tab_stops(std::size_t esc) {
    std::vector<int64_t> stops;
    while (true) {
      if (have(1) == 0) {
        fail(offset(),
             format("end of stream inside ESC D at byte %zu: expected tab stops ended by a NUL byte", esc));
        return;
      }
      uint8_t column = peek(0);
      if (column == 0) break;
      if (!stops.empty() && column <= stops.back()) {
        fail(
            offset(),
            format(
                "tab stop %u of ESC D at byte %zu is not right of the one before: expected ascending columns",
                unsigned{column}, esc));
        return;
      }
      if (stops.size() == tab_stop_capacity) {
        fail(offset(), format("ESC D at byte %zu sets more than %d tab stops: expected the NUL byte", esc,
                              tab_stop_capacity));
        return;
      }
      stops.push_back(column);
      ++head_;
    }
    ++head_;
    count("ESC D");
    state_.tab_stops = std::move(stops);
  }

  // A tab with no stop to the right of the head leaves it where it is, as the printer does.
  void tab() {
    for (int64_t column : state_.tab_stops) {
      int64_t x = state_.left_margin + column * character_width;
      if (x > state_.x) {
        state_.x = x;
        return;
      }
    }
  }

  // ESC @ leaves the paper where it is: the printer takes the current position as the new top of form, but a
  // page already begun stays one page here.
  void reset() {
    state_.x = 0;
    state_.line_spacing = printer_head_.units_down / 6;
    state_.left_margin = 0;
    state_.form_length = 11 * printer_head_.units_down;
    state_.tab_stops = default_tab_stops();
    state_.unit_3600ths = 10;
  }

  // --- Pages ---

  void open_page(std::size_t offset) {
    if (page_open_) return;
    page_open_ = true;
    page_has_content_ = false;
    page_ = view_page{};
    page_.head = printer_head_;
    page_.number = finished_pages_ + 1;
    page_.first_offset = offset;
  }

  // LF, ESC J and FF print the line sent, then move the paper.
  void move_paper(int64_t units) {
    timer_.end_line();
    timer_.feed(units);
    state_.y += units;
  }

  void finish_page(std::size_t end) {
    page_.end_offset = end;
    page_.time = timer_.take_page();
    page_.time.bytes = end - page_.first_offset;
    page_.form_length = state_.form_length;
    page_.head = printer_head_;
    choose_grid(page_);
    ++finished_pages_;
    page_open_ = false;
    page_done_ = true;
  }

  // A page that keeps its marks and has as many as a page may hold fails at the next one.
  bool room_for_mark(std::size_t at) {
    if (!keep_ || page_.columns.size() + page_.text.size() < max_page_marks) return true;
    fail(at, format("page %d holds more than %zu dot columns and printable characters, more than any paper "
                    "takes: expected a form feed",
                    page_.number, max_page_marks));
    return false;
  }

  void count(const char* name) {
    if (keep_) ++page_.commands[name];
  }

  void fail(std::size_t offset, std::string message) { error_ = diagnostic{offset, std::move(message)}; }

  byte_source& source_;
  std::vector<uint8_t> window_;
  std::size_t head_ = 0;           // index in window_ of the next byte to decode
  std::size_t window_offset_ = 0;  // stream offset of window_[0]
  bool source_ended_ = false;

  printer_state state_;
  head_geometry printer_head_ = nine_pin_head;
  bool head_known_ = false;
  print_timer timer_;
  view_page page_;
  bool page_open_ = false;
  bool page_has_content_ = false;  // more than settings of the printer
  bool setting_only_ = false;      // the command just carried out only set something
  bool page_done_ = false;
  bool keep_ = true;
  int finished_pages_ = 0;

  std::optional<diagnostic> error_;
  bool unfinished_page_ = false;
  std::size_t text_characters_ = 0;
  std::size_t first_text_offset_ = 0;
};

stream_decoder::stream_decoder(byte_source& source, bool one_way_printer, head_choice head)
    : parser_(std::make_unique<parser>(source, one_way_printer, head)) {}
stream_decoder::~stream_decoder() = default;

std::optional<view_page> stream_decoder::next_page(page_content content) {
  return parser_->next_page(content);
}
const std::optional<diagnostic>& stream_decoder::error() const {
  return parser_->error();
}
bool stream_decoder::unfinished_page() const {
  return parser_->unfinished_page();
}
int stream_decoder::finished_pages() const {
  return parser_->finished_pages();
}
std::size_t stream_decoder::text_characters() const {
  return parser_->text_characters();
}
std::size_t stream_decoder::first_text_offset() const {
  return parser_->first_text_offset();
}

std::size_t memory_source::read(std::span<uint8_t> into) {
  std::size_t n = std::min(into.size(), rest_.size());
  std::copy_n(rest_.begin(), n, into.begin());
  rest_ = rest_.subspan(n);
  return n;
}

int density_of_mode(int mode, const head_geometry& head) {
  static constexpr int densities[] = {60, 120, 120, 240, 80, 72, 90};
  if (mode >= 0 && mode < 7) return densities[mode];
  if (head.pins == 8) return 0;
  switch (mode) {
    case 32:
      return 60;
    case 33:
      return 120;
    case 38:
      return 90;
    case 39:
      return 180;
    case 40:
      return 360;
    default:
      return 0;
  }
}

std::vector<dot> view_page::dots() const {
  std::vector<dot> all;
  const uint32_t top = top_pin_bit(head);
  for (const dot_column& c : columns)
    for (int pin = 0; pin < head.pins; ++pin)
      if (c.pins & (top >> pin)) all.push_back({c.x, c.y + pin * head.pitch, c.dpi});
  std::sort(all.begin(), all.end(), [](const dot& a, const dot& b) { return dot_key(a) < dot_key(b); });
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

// Two columns share a dot only at the same x and on pin rows of the same 1/216 inch phase, so the columns are
// sorted into such groups and each group is swept in order with a window of 64 pin rows: no dot is listed.
std::size_t view_page::ink_count() const {
  const int64_t pitch = head.pitch;
  const uint32_t top = top_pin_bit(head);
  auto key = [&](const dot_column& c) { return std::tuple(c.x, c.y % pitch, c.y); };
  std::vector<dot_column> sorted = columns;
  std::sort(sorted.begin(), sorted.end(),
            [&](const dot_column& a, const dot_column& b) { return key(a) < key(b); });
  std::size_t n = 0;
  uint64_t window = 0;  // bit k: pin row base + k of the group has ink
  int64_t base = 0;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const dot_column& c = sorted[i];
    const int64_t row = c.y / pitch;
    const bool same_group = i > 0 && c.x == sorted[i - 1].x && c.y % pitch == sorted[i - 1].y % pitch;
    if (!same_group || row - base >= 64) {
      n += static_cast<std::size_t>(std::popcount(window));
      window = 0;
      base = row;
    } else if (row - base > 64 - head.pins) {  // the column's rows must fit: the rows above it are final
      const int64_t shift = row - base;
      n += static_cast<std::size_t>(std::popcount(window & ((uint64_t{1} << shift) - 1)));
      window >>= shift;
      base = row;
    }
    for (int pin = 0; pin < head.pins; ++pin)
      if (c.pins & (top >> pin)) window |= uint64_t{1} << (row - base + pin);
  }
  return n + static_cast<std::size_t>(std::popcount(window));
}

bool view_page::ink_at_units(int64_t x, int64_t y) const {
  const uint32_t top = top_pin_bit(head);
  return std::any_of(columns.begin(), columns.end(), [&](const dot_column& c) {
    int64_t below = y - c.y;
    return c.x == x && below >= 0 && below < head.pins * head.pitch && below % head.pitch == 0 &&
           (c.pins & (top >> (below / head.pitch)));
  });
}

bool view_page::ink_at(int64_t column, int64_t row) const {
  return ink_at_units(column * units_per_inch_across / grid_x, row * head.units_down / grid_y);
}

decode_result decode(std::string_view stream) {
  return decode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(stream.data()), stream.size()));
}

decode_result decode(std::span<const uint8_t> stream) {
  memory_source source(stream);
  stream_decoder decoder(source);
  decode_result result;
  while (auto page = decoder.next_page()) result.pages.push_back(std::move(*page));
  result.error = decoder.error();
  result.unfinished_page = decoder.unfinished_page();
  result.text_characters = decoder.text_characters();
  result.first_text_offset = decoder.first_text_offset();
  return result;
}

}  // namespace ninepin_view
