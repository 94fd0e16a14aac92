#include "page/tpic_drawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ninepin {

namespace {

// Numbers past this many thousandths of an inch (ten thousand inches) are held there: nothing so far off
// the page can come back onto it.
constexpr double farthest_milli_inches = 1e7;
// An arc or a spline's piece is drawn as straight steps of about this many pixels, and no more than so many.
constexpr double step_pixels = 2;
constexpr int most_steps = 4096;
constexpr double fill_widening = 0.25;  // pixels

double held(double milli_inches) {
  return std::clamp(milli_inches, -farthest_milli_inches, farthest_milli_inches);
}

double inches_between(double dx, double dy, double across, double down) {
  return std::hypot(dx / across, dy / down);
}

}  // namespace

void tpic_drawing::begin_page(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  path_.clear();
  shaded_ = false;
  picture_.reset();
}

grey_picture& tpic_drawing::canvas() {
  if (!picture_) {
    picture_ = std::make_shared<grey_picture>();
    picture_->width = columns_;
    picture_->height = rows_;
    picture_->levels.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 255);
  }
  return *picture_;
}

void tpic_drawing::set(int x, int y, std::uint8_t level) {
  if (x < 0 || y < 0 || x >= columns_ || y >= rows_) return;
  std::uint8_t& at = canvas().levels[static_cast<std::size_t>(y) * static_cast<std::size_t>(columns_) + x];
  at = std::min(at, level);
}

// The pen on paper at the centre: the pixels whose centres its disc covers, widened by a quarter of a pixel
// as Ghostscript widens what it fills (so that a line a pixel wide is a line and not a row of gaps, as dvips
// and Ghostscript print it), and the pixel under the centre however thin the pen.
void tpic_drawing::stamp(point centre, pixels_per_inch ppi) {
  const double rx = pen_inches_ / 2 * ppi.across + fill_widening,
               ry = pen_inches_ / 2 * ppi.down + fill_widening;
  set(static_cast<int>(std::floor(centre.x)), static_cast<int>(std::floor(centre.y)), 0);
  const int x0 = static_cast<int>(std::floor(centre.x - rx)), x1 = static_cast<int>(std::ceil(centre.x + rx));
  const int y0 = static_cast<int>(std::floor(centre.y - ry)), y1 = static_cast<int>(std::ceil(centre.y + ry));
  for (int y = std::max(y0, 0); y <= y1 && y < rows_; ++y)
    for (int x = std::max(x0, 0); x <= x1 && x < columns_; ++x) {
      const double dx = (x + 0.5 - centre.x) / rx, dy = (y + 0.5 - centre.y) / ry;
      if (dx * dx + dy * dy <= 1) set(x, y, 0);
    }
}

std::vector<tpic_drawing::point> tpic_drawing::path_at(const special_position& at,
                                                       pixels_per_inch ppi) const {
  std::vector<point> path;
  path.reserve(path_.size());
  for (const point& p : path_)
    path.push_back({at.hh + p.x / 1000 * ppi.across, at.vv + p.y / 1000 * ppi.down});
  return path;
}

// tpic's spline: straight to the middle of the first side, then a quadratic curve to the middle of each next
// side, bending towards the point between, and straight from the middle of the last side to its end.
std::vector<tpic_drawing::point> tpic_drawing::spline_through(const std::vector<point>& points) const {
  if (points.size() < 3) return points;
  const auto middle = [](point a, point b) { return point{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
  std::vector<point> curve{points.front()};
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    const point from = middle(points[i - 1], points[i]), to = middle(points[i], points[i + 1]);
    const point& bend = points[i];
    const double length =
        std::hypot(bend.x - from.x, bend.y - from.y) + std::hypot(to.x - bend.x, to.y - bend.y);
    const int steps = std::clamp(static_cast<int>(length / step_pixels), 1, most_steps);
    for (int s = 0; s <= steps; ++s) {
      const double t = static_cast<double>(s) / steps, u = 1 - t;
      curve.push_back({u * u * from.x + 2 * u * t * bend.x + t * t * to.x,
                       u * u * from.y + 2 * u * t * bend.y + t * t * to.y});
    }
  }
  curve.push_back(points.back());
  return curve;
}

// Angles are radians from the x axis, clockwise as the page is seen (y runs down); an end before the start
// goes round past a full turn.
std::vector<tpic_drawing::point> tpic_drawing::arc(const tpic_command& command, const special_position& at,
                                                   pixels_per_inch ppi) const {
  const auto& n = command.numbers;
  const double cx = at.hh + held(n[0]) / 1000 * ppi.across, cy = at.vv + held(n[1]) / 1000 * ppi.down;
  const double rx = std::abs(held(n[2])) / 1000 * ppi.across, ry = std::abs(held(n[3])) / 1000 * ppi.down;
  const double full = 2 * std::numbers::pi;
  double start = std::fmod(n[4], full), end = std::fmod(n[5], full);
  if (end <= start) end += full;
  if (std::abs(n[5] - n[4]) >= full) end = start + full;
  const int steps =
      std::clamp(static_cast<int>((end - start) * std::max(rx, ry) / step_pixels), 8, most_steps);
  std::vector<point> path;
  for (int s = 0; s <= steps; ++s) {
    const double t = start + (end - start) * s / steps;
    path.push_back({cx + rx * std::cos(t), cy + ry * std::sin(t)});
  }
  return path;
}

// The pen drawn along the path: solid, in dashes of `dash_inches` with gaps as long, or in dots
// `dot_inches` apart. Only what lies on the page is stepped along.
void tpic_drawing::stroke(const std::vector<point>& path, double dash_inches, double dot_inches,
                          pixels_per_inch ppi) {
  if (path.size() == 1) stamp(path.front(), ppi);
  // A step of half a pixel leaves no gap between stamps; dashes and dots are no shorter.
  const double step_inches = 0.5 / std::max(ppi.across, ppi.down);
  dash_inches = dash_inches > 0 ? std::max(dash_inches, step_inches) : 0;
  dot_inches = dot_inches > 0 ? std::max(dot_inches, step_inches) : 0;
  const double margin = pen_inches_ * std::max(ppi.across, ppi.down) + 2;
  double along = 0;  // inches from the path's start
  for (std::size_t i = 1; i < path.size(); ++i) {
    const point a = path[i - 1], b = path[i];
    const double length = inches_between(b.x - a.x, b.y - a.y, ppi.across, ppi.down);
    // The part of the side near the page, as fractions of it.
    double t0 = 0, t1 = 1;
    const auto clip = [&](double p, double q) {  // Liang and Barsky: keeps where p t <= q
      if (p == 0) return q >= 0;
      const double r = q / p;
      if (p < 0)
        t0 = std::max(t0, r);
      else
        t1 = std::min(t1, r);
      return t0 <= t1;
    };
    const double dx = b.x - a.x, dy = b.y - a.y;
    const bool near = clip(-dx, a.x + margin) && clip(dx, columns_ + margin - a.x) &&
                      clip(-dy, a.y + margin) && clip(dy, rows_ + margin - a.y);
    if (near && length > 0) {
      const double from = t0 * length, to = t1 * length;
      const auto at = [&](double inches) {
        const double t = inches / length;
        return point{a.x + dx * t, a.y + dy * t};
      };
      if (dot_inches > 0) {
        for (double d = std::ceil((along + from) / dot_inches) * dot_inches - along; d <= to; d += dot_inches)
          stamp(at(d), ppi);
      } else {
        for (double d = from; d <= to + step_inches / 2; d += step_inches) {
          const double clamped = std::min(d, to);
          if (dash_inches == 0 || std::fmod(along + clamped, 2 * dash_inches) < dash_inches)
            stamp(at(clamped), ppi);
        }
      }
    } else if (length == 0 && near) {
      stamp(a, ppi);
    }
    along += length;
  }
}

// Fills the inside of the closed path (a side from its last point back to its first), as the pixels whose
// centres it holds, the even-odd way: the edges sorted by their top, each row taking those that cross it.
void tpic_drawing::fill(const std::vector<point>& path, std::uint8_t level) {
  if (path.size() < 3 || level == 255) return;
  struct edge {
    point top, bottom;
  };
  std::vector<edge> edges;
  for (std::size_t i = 0; i < path.size(); ++i) {
    point a = path[i], b = path[(i + 1) % path.size()];
    if (a.y == b.y) continue;
    if (a.y > b.y) std::swap(a, b);
    edges.push_back({a, b});
  }
  std::sort(edges.begin(), edges.end(), [](const edge& l, const edge& r) { return l.top.y < r.top.y; });
  std::vector<const edge*> active;
  std::vector<double> crossings;
  std::size_t next = 0;
  for (int y = 0; y < rows_; ++y) {
    const double centre = y + 0.5;
    while (next < edges.size() && edges[next].top.y <= centre) active.push_back(&edges[next++]);
    std::erase_if(active, [centre](const edge* e) { return e->bottom.y <= centre; });
    crossings.clear();
    for (const edge* e : active)
      if (e->top.y <= centre)
        crossings.push_back(e->top.x +
                            (centre - e->top.y) / (e->bottom.y - e->top.y) * (e->bottom.x - e->top.x));
    std::sort(crossings.begin(), crossings.end());
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
      const int x0 = static_cast<int>(std::max(0.0, std::ceil(crossings[i] - 0.5)));
      const int x1 = static_cast<int>(std::min(columns_ - 1.0, std::floor(crossings[i + 1] - 0.5)));
      for (int x = x0; x <= x1; ++x) set(x, y, level);
    }
  }
}

void tpic_drawing::draw_path(const std::vector<point>& path, bool outline, bool closed, double dash_inches,
                             double dot_inches, pixels_per_inch ppi) {
  if (shaded_ && closed)
    fill(path, static_cast<std::uint8_t>(std::lround((1 - std::clamp(shade_, 0.0, 1.0)) * 255)));
  if (outline) stroke(path, dash_inches, dot_inches, ppi);
  shaded_ = false;
}

tpic_drawing::outcome tpic_drawing::carry_out(const tpic_command& command, const special_position& at,
                                              double across, double down) {
  const pixels_per_inch ppi{across, down};
  const auto& n = command.numbers;
  if (!(across > 0 && down > 0)) return outcome::carried_out;
  switch (command.operation) {
    case tpic_operation::pen_size:
      pen_inches_ = std::clamp(n[0], 0.0, 1000.0) / 1000;
      return outcome::carried_out;
    case tpic_operation::path_point:
      if (path_.size() >= most_tpic_path_points) return outcome::points_left_out;
      path_.push_back({held(n[0]), held(n[1])});
      return outcome::carried_out;
    case tpic_operation::flush_path:
      draw_path(path_at(at, ppi), true, true, 0, 0, ppi);
      break;
    case tpic_operation::invisible_path:
      draw_path(path_at(at, ppi), false, true, 0, 0, ppi);
      break;
    case tpic_operation::dashed_path:
      draw_path(path_at(at, ppi), true, true, std::abs(n[0]), 0, ppi);
      break;
    case tpic_operation::dotted_path:
      draw_path(path_at(at, ppi), true, true, 0, std::abs(n[0]), ppi);
      break;
    case tpic_operation::spline:
      draw_path(spline_through(path_at(at, ppi)), true, false, n[0] > 0 ? n[0] : 0, n[0] < 0 ? -n[0] : 0,
                ppi);
      break;
    case tpic_operation::arc:
    case tpic_operation::invisible_arc: {
      const std::vector<point> path = arc(command, at, ppi);
      draw_path(path, command.operation == tpic_operation::arc, true, 0, 0, ppi);
      return outcome::carried_out;
    }
    case tpic_operation::shade:
      shaded_ = true;
      shade_ = n[0];
      return outcome::carried_out;
  }
  // The path is used up by what drew it.
  path_.clear();
  return outcome::carried_out;
}

}  // namespace ninepin
