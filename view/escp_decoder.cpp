#include "view/escp_decoder.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <tuple>

namespace ninepin_view {

namespace {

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
  std::vector<int64_t> tab_stops;               // character columns from the left margin, ascending
};

std::vector<int64_t> default_tab_stops() {
  std::vector<int64_t> stops;
  for (int i = 1; i <= tab_stop_capacity; ++i) stops.push_back(int64_t{i} * default_tab_interval);
  return stops;
}

// Picks the coarsest grid on which every dot and cell edge of the page falls on a whole pixel, so that a page
// printed in one density keeps one pixel per dot.
void choose_grid(view_page& page) {
  int needed = 0;  // least common multiple of the densities used
  for (const dot& d : page.dots) needed = needed == 0 ? d.dpi : std::lcm(needed, d.dpi);
  if (needed == 0) needed = 60;
  auto fits = [&](int64_t grid) {
    auto whole = [&](int64_t x) { return x * grid % units_per_inch_across == 0; };
    for (const dot& d : page.dots)
      if (!whole(d.x)) return false;
    for (const text_cell& t : page.text)
      if (!whole(t.x) || !whole(t.x + character_width)) return false;
    return true;
  };
  page.grid_x = static_cast<int>(units_per_inch_across);
  for (int grid = needed; grid < units_per_inch_across; grid += needed) {
    if (units_per_inch_across % grid == 0 && fits(grid)) {
      page.grid_x = grid;
      break;
    }
  }
  bool on_pin_rows =
      std::all_of(page.dots.begin(), page.dots.end(), [](const dot& d) { return d.y % pin_pitch == 0; }) &&
      std::all_of(page.text.begin(), page.text.end(),
                  [](const text_cell& t) { return t.y % pin_pitch == 0; });
  page.grid_y = on_pin_rows ? 72 : 216;
}

auto dot_key(const dot& d) {
  return std::tuple(d.y, d.x, d.dpi);
}

class decoder {
 public:
  explicit decoder(std::span<const uint8_t> stream) : in_(stream) { state_.tab_stops = default_tab_stops(); }

  decode_result run() {
    while (pos_ < in_.size() && !result_.error) step();
    if (result_.error) {
      result_.unfinished_page = page_open_;
    } else if (page_open_) {
      finish_page(in_.size());
    }
    return std::move(result_);
  }

 private:
  void step() {
    std::size_t start = pos_;
    uint8_t byte = in_[pos_++];
    open_page(start);
    switch (byte) {
      case 0x0D:
        count("CR");
        state_.x = state_.left_margin;
        return;
      case 0x0A:
        count("LF");
        state_.y += state_.line_spacing;
        state_.x = state_.left_margin;
        return;
      case 0x0C:
        count("FF");
        finish_page(pos_);
        state_.x = state_.left_margin;
        state_.y = 0;
        return;
      case 0x09:
        count("HT");
        tab();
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
      count("text");
      page_.text.push_back({state_.x, state_.y, byte, start});
      if (result_.text_characters++ == 0) result_.first_text_offset = start;
      state_.x += character_width;
      return;
    }
    fail(start,
         format("unknown control code 0x%02X: expected CR, LF, FF, HT, ESC, a space or a printable character",
                unsigned{byte}));
  }

  void escape(std::size_t esc) {
    if (pos_ >= in_.size()) {
      fail(pos_, format("end of stream after ESC at byte %zu: expected a command code", esc));
      return;
    }
    uint8_t code = in_[pos_++];
    switch (code) {
      case '@':
        count("ESC @");
        reset();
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
        if (auto n = parameter(esc, "ESC J")) state_.y += *n;
        return;
      case '3':
        if (auto n = parameter(esc, "ESC 3")) state_.line_spacing = *n;
        return;
      case 'A':
        if (auto n = parameter(esc, "ESC A")) state_.line_spacing = *n * pin_pitch;
        return;
      case '0':
        count("ESC 0");
        state_.line_spacing = 27;  // 1/8 inch
        return;
      case '1':
        count("ESC 1");
        state_.line_spacing = 21;  // 7/72 inch
        return;
      case '2':
        count("ESC 2");
        state_.line_spacing = default_line_spacing;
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
      case 'D':
        tab_stops(esc);
        return;
      default:
        break;
    }
    std::string shown = code >= 0x21 && code <= 0x7E ? format(" '%c'", code) : "";
    fail(pos_ - 1,
         format("unknown command ESC 0x%02X%s at byte %zu: expected one of @ * 0 1 2 3 A D J K L P Q Y Z l",
                unsigned{code}, shown.c_str(), esc));
  }

  std::optional<int64_t> parameter(std::size_t esc, const char* name) {
    if (pos_ >= in_.size()) {
      fail(pos_, format("end of stream inside %s at byte %zu: expected 1 parameter byte", name, esc));
      return std::nullopt;
    }
    count(name);
    return in_[pos_++];
  }

  void graphics_with_mode(std::size_t esc) {
    if (pos_ >= in_.size()) {
      fail(pos_, format("end of stream inside ESC * at byte %zu: expected the density byte", esc));
      return;
    }
    uint8_t mode = in_[pos_++];
    int dpi = density_of_mode(mode);
    if (dpi == 0) {
      fail(pos_ - 1,
           format(
               "ESC * at byte %zu asks for density %u, which a 9-pin printer does not have: expected 0 to 6",
               esc, unsigned{mode}));
      return;
    }
    graphics(esc, format("ESC * %u", unsigned{mode}).c_str(), dpi);
  }

  void graphics(std::size_t esc, const char* name, int dpi) {
    std::size_t left = in_.size() - pos_;
    if (left < 2) {
      fail(in_.size(),
           format("end of stream inside %s at byte %zu: expected a 2-byte dot count, found %zu %s", name, esc,
                  left, plural(left, "byte", "bytes")));
      return;
    }
    std::size_t n = in_[pos_] + 256u * in_[pos_ + 1];
    pos_ += 2;
    left = in_.size() - pos_;
    if (left < n) {
      fail(in_.size(), format("end of stream inside %s at byte %zu: expected %zu data %s, found %zu", name,
                              esc, n, plural(n, "byte", "bytes"), left));
      return;
    }
    count(name);
    const int64_t step = units_per_inch_across / dpi;
    for (std::size_t i = 0; i < n; ++i, state_.x += step) {
      uint8_t column = in_[pos_ + i];
      for (int pin = 0; pin < 8; ++pin)
        if (column & (0x80 >> pin)) page_.dots.push_back({state_.x, state_.y + pin * pin_pitch, dpi});
    }
    pos_ += n;
  }

  void tab_stops(std::size_t esc) {
    std::vector<int64_t> stops;
    while (true) {
      if (pos_ >= in_.size()) {
        fail(pos_,
             format("end of stream inside ESC D at byte %zu: expected tab stops ended by a NUL byte", esc));
        return;
      }
      uint8_t column = in_[pos_];
      if (column == 0) break;
      if (!stops.empty() && column <= stops.back()) {
        fail(
            pos_,
            format(
                "tab stop %u of ESC D at byte %zu is not right of the one before: expected ascending columns",
                unsigned{column}, esc));
        return;
      }
      if (stops.size() == tab_stop_capacity) {
        fail(pos_, format("ESC D at byte %zu sets more than %d tab stops: expected the NUL byte", esc,
                          tab_stop_capacity));
        return;
      }
      stops.push_back(column);
      ++pos_;
    }
    ++pos_;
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
    state_.line_spacing = default_line_spacing;
    state_.left_margin = 0;
    state_.tab_stops = default_tab_stops();
  }

  void open_page(std::size_t offset) {
    if (page_open_) return;
    page_open_ = true;
    page_ = view_page{};
    page_.number = static_cast<int>(result_.pages.size()) + 1;
    page_.first_offset = offset;
  }

  void finish_page(std::size_t end) {
    std::sort(page_.dots.begin(), page_.dots.end(),
              [](const dot& a, const dot& b) { return dot_key(a) < dot_key(b); });
    page_.dots.erase(std::unique(page_.dots.begin(), page_.dots.end()), page_.dots.end());
    page_.end_offset = end;
    choose_grid(page_);
    result_.pages.push_back(std::move(page_));
    page_open_ = false;
  }

  void count(const std::string& name) { ++page_.commands[name]; }

  void fail(std::size_t offset, std::string message) {
    result_.error = diagnostic{offset, std::move(message)};
  }

  std::span<const uint8_t> in_;
  std::size_t pos_ = 0;
  printer_state state_;
  view_page page_;
  bool page_open_ = false;
  decode_result result_;
};

}  // namespace

int density_of_mode(int mode) {
  static constexpr int densities[] = {60, 120, 120, 240, 80, 72, 90};
  return mode >= 0 && mode < 7 ? densities[mode] : 0;
}

std::size_t view_page::ink_count() const {
  std::size_t n = 0;
  for (std::size_t i = 0; i < dots.size(); ++i)
    if (i == 0 || dots[i].x != dots[i - 1].x || dots[i].y != dots[i - 1].y) ++n;
  return n;
}

bool view_page::ink_at_units(int64_t x, int64_t y) const {
  auto it = std::lower_bound(dots.begin(), dots.end(), std::tuple(y, x, 0),
                             [](const dot& d, const auto& key) { return dot_key(d) < key; });
  return it != dots.end() && it->x == x && it->y == y;
}

bool view_page::ink_at(int64_t column, int64_t row) const {
  return ink_at_units(column * units_per_inch_across / grid_x, row * units_per_inch_down / grid_y);
}

decode_result decode(std::string_view stream) {
  return decode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(stream.data()), stream.size()));
}

decode_result decode(std::span<const uint8_t> stream) {
  return decoder(stream).run();
}

}  // namespace ninepin_view
