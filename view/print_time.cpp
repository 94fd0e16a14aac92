#include "view/print_time.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <numeric>

#include "view/escp_decoder.h"

namespace ninepin_view {

namespace {

double inches_across(int64_t units) {
  return static_cast<double>(units) / units_per_inch_across;
}

// The fewest bytes that send a pass's columns: ESC $ to a place at or left of its first dot (the places are
// whole 60ths of an inch), a bit image from there, and a new ESC $ and bit image after each blank run that
// costs more as blank columns; then a CR.
std::size_t least_pass_bytes(const std::vector<int64_t>& columns, int dpi, int64_t column_bytes) {
  constexpr int64_t restart_bytes = 4 + 5;
  const int64_t place_step = dpi / std::gcd(dpi, 60);
  const auto lead = [&](int64_t column) { return column % place_step * column_bytes; };
  int64_t bytes = restart_bytes + lead(columns.front()) + column_bytes;
  for (std::size_t i = 1; i < columns.size(); ++i) {
    const int64_t blank = (columns[i] - columns[i - 1] - 1) * column_bytes;
    bytes += blank > restart_bytes + lead(columns[i]) ? restart_bytes + lead(columns[i]) + column_bytes
                                                      : blank + column_bytes;
  }
  return static_cast<std::size_t>(bytes + 1);
}

// A pass strikes rows from its top pin's to its lowest pin's.
int64_t pass_height(const head_geometry& head) {
  return (head.pins - 1) * head.pitch;
}
// ESC $ places the head in 60ths of an inch: a blank run of one place or more is worth slewing over.
constexpr int64_t least_slewed_run = units_per_inch_across / 60;
// ESC J n, for each paper move of the least.
constexpr std::size_t feed_command_bytes = 3;

// The head's way to a line from x1 to x2: where it starts printing and where it ends.
struct line_travel {
  double slew_inches;
  int64_t end_x;
};

line_travel travel_to(int64_t head, int64_t left, int64_t right, bool one_way) {
  const int64_t to_left = std::abs(head - left), to_right = std::abs(head - right);
  if (one_way || to_left <= to_right) return {inches_across(to_left), right};
  return {inches_across(to_right), left};
}

double feed_time(const printer_figures& printer, int64_t units, int64_t units_down) {
  return printer.feed_seconds +
         static_cast<double>(units) / static_cast<double>(units_down) / printer.feed_inches_per_second;
}

// One pass of the least: its top pin's row, its density and the columns it strikes, in order.
struct least_pass {
  int64_t top;
  int dpi;
  std::vector<int64_t> columns;
};

bool has_adjacent_columns(const std::vector<int64_t>& columns) {
  for (std::size_t i = 1; i < columns.size(); ++i)
    if (columns[i] == columns[i - 1] + 1) return true;
  return false;
}

// The fewest passes that strike the dots of one density: for each row a pin pitch apart from the next (the
// rows of one pass), the first pass at the first row with a dot, the next at the first row it misses.
std::vector<least_pass> least_passes(const std::vector<dot>& dots, int dpi, int finest_adjacent_dpi,
                                     const head_geometry& head) {
  std::map<std::pair<int64_t, int64_t>, std::vector<int64_t>> by_pass;  // (top, order) -> columns
  const int64_t column_width = units_per_inch_across / dpi;
  for (int64_t phase = 0; phase < head.pitch; ++phase) {
    int64_t top = -1;
    for (const dot& d : dots) {  // sorted by row, then column
      if (d.dpi != dpi || d.y % head.pitch != phase) continue;
      if (top < 0 || d.y > top + pass_height(head)) top = d.y;
      by_pass[{top, phase}].push_back(d.x / column_width);
    }
  }
  std::vector<least_pass> passes;
  for (auto& [where, columns] : by_pass) {
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    if (dpi <= finest_adjacent_dpi || !has_adjacent_columns(columns)) {
      passes.push_back({where.first, dpi, std::move(columns)});
      continue;
    }
    least_pass even{where.first, dpi, {}}, odd{where.first, dpi, {}};
    for (int64_t c : columns) (c % 2 == 0 ? even : odd).columns.push_back(c);
    passes.push_back(std::move(even));
    passes.push_back(std::move(odd));
  }
  std::stable_sort(passes.begin(), passes.end(),
                   [](const least_pass& a, const least_pass& b) { return a.top < b.top; });
  return passes;
}

}  // namespace

print_time& print_time::operator+=(const print_time& other) {
  sweep_seconds += other.sweep_seconds;
  slew_seconds += other.slew_seconds;
  feed_seconds += other.feed_seconds;
  passes += other.passes;
  one_way_passes += other.one_way_passes;
  feeds += other.feeds;
  bytes += other.bytes;
  return *this;
}

int64_t rest_of_form(int64_t y, int64_t form_length) {
  return form_length > 0 ? form_length - y % form_length : 0;
}

double print_speed(const printer_figures& printer, int dpi) {
  const int moving_as = std::min(dpi, printer.finest_adjacent_dpi);
  return std::min(printer.draft_inches_per_second, printer.pin_firings_per_second / moving_as);
}

void print_timer::graphics(int64_t x, int64_t x_end, int dpi) {
  add(x, x_end, print_speed(*printer_, dpi));
}

void print_timer::text(int64_t x, int64_t x_end) {
  add(x, x_end, printer_->draft_inches_per_second);
}

// A line is printed in one sweep from left to right: what is sent left of where the line has reached needs
// a sweep of its own.
void print_timer::add(int64_t x, int64_t x_end, double speed) {
  if (x_end <= x) return;
  if (!line_.empty() && x < line_.back().x_end) end_line();
  line_.push_back({x, x_end, speed});
}

void print_timer::end_line() {
  if (line_.empty()) return;
  const line_travel travel = travel_to(head_x_, line_.front().x, line_.back().x_end, one_way_);
  page_.slew_seconds += travel.slew_inches / printer_->draft_inches_per_second;
  for (std::size_t i = 0; i < line_.size(); ++i) {
    const piece& p = line_[i];
    page_.sweep_seconds += inches_across(p.x_end - p.x) / p.speed;
    if (i > 0)
      page_.slew_seconds += inches_across(p.x - line_[i - 1].x_end) / printer_->draft_inches_per_second;
  }
  head_x_ = travel.end_x;
  ++page_.passes;
  if (one_way_) ++page_.one_way_passes;
  line_.clear();
}

void print_timer::feed(int64_t units) {
  if (units <= 0) return;
  ++page_.feeds;
  page_.feed_seconds += feed_time(*printer_, units, units_down_);
}

print_time print_timer::take_page() {
  end_line();
  print_time page = page_;
  page_ = {};
  return page;
}

print_time least_time(const view_page& page, const printer_figures& printer, bool one_way) {
  const std::vector<dot> dots = page.dots();
  std::vector<int> densities;
  for (const dot& d : dots)
    if (std::find(densities.begin(), densities.end(), d.dpi) == densities.end()) densities.push_back(d.dpi);
  std::vector<least_pass> passes;
  for (int dpi : densities) {
    std::vector<least_pass> more = least_passes(dots, dpi, printer.finest_adjacent_dpi, page.head);
    passes.insert(passes.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  }
  std::stable_sort(passes.begin(), passes.end(),
                   [](const least_pass& a, const least_pass& b) { return a.top < b.top; });
  print_time least;
  int64_t paper = 0, head = 0;
  for (const least_pass& pass : passes) {
    if (pass.top > paper) {
      least.feed_seconds += feed_time(printer, pass.top - paper, page.head.units_down);
      ++least.feeds;
      least.bytes += feed_command_bytes;
      paper = pass.top;
    }
    const int64_t width = units_per_inch_across / pass.dpi;
    const int64_t left = pass.columns.front() * width, right = (pass.columns.back() + 1) * width;
    int64_t slewed = 0;
    for (std::size_t i = 1; i < pass.columns.size(); ++i) {
      const int64_t blank = (pass.columns[i] - pass.columns[i - 1] - 1) * width;
      if (blank >= least_slewed_run) slewed += blank;
    }
    const line_travel travel = travel_to(head, left, right, one_way);
    head = travel.end_x;
    if (one_way) ++least.one_way_passes;
    least.slew_seconds += (travel.slew_inches + inches_across(slewed)) / printer.draft_inches_per_second;
    least.sweep_seconds += inches_across(right - left - slewed) / print_speed(printer, pass.dpi);
    ++least.passes;
    least.bytes += least_pass_bytes(pass.columns, pass.dpi, page.head.pins / 8);
  }
  if (!page.form_fed) return least;
  if (const int64_t rest = rest_of_form(paper, page.form_length); rest > 0) {
    least.feed_seconds += feed_time(printer, rest, page.head.units_down);
    ++least.feeds;
  }
  least.bytes += 1;
  return least;
}

}  // namespace ninepin_view
