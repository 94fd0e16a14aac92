#include "page/turned_marks.h"

#include <algorithm>
#include <cmath>

#include "fonts/raster.h"

namespace ninepin {

namespace {

// The cosine and sine of a turn, exact for quarter turns so that they move pixels onto pixels.
void cosine_and_sine(double degrees, double& cosine, double& sine) {
  const double turn = std::fmod(degrees, 360.0);
  const double quarter = turn / 90.0;
  if (quarter == std::floor(quarter)) {
    constexpr double cosines[] = {1, 0, -1, 0}, sines[] = {0, 1, 0, -1};
    const auto k = static_cast<std::size_t>((static_cast<long>(quarter) % 4 + 4) % 4);
    cosine = cosines[k];
    sine = sines[k];
    return;
  }
  constexpr double radians_per_degree = 3.14159265358979323846 / 180;
  cosine = std::cos(turn * radians_per_degree);
  sine = std::sin(turn * radians_per_degree);
}

// Whether the mark has a dot at its pixel (column, row).
using dot_of_mark = bool (*)(const void* mark, int column, int row);

bool raster_has_dot(const void* mark, int column, int row) {
  const auto& raster = *static_cast<const raster_view*>(mark);
  if (column < 0 || row < 0 || column >= raster.wp || row >= raster.hp) return false;
  const std::uint32_t word =
      raster.words[static_cast<std::size_t>(row * raster_row_words(raster.wp) + column / 32)];
  return (word >> (31 - column % 32)) & 1u;
}

struct rectangle {
  int width, height;
};

bool rectangle_has_dot(const void* mark, int column, int row) {
  const auto& r = *static_cast<const rectangle*>(mark);
  return column >= 0 && row >= 0 && column < r.width && row < r.height;
}

// The mark of width x height pixels at (left, top), turned: each pixel of the box the turned mark covers
// takes the mark's pixel under its centre.
turned_mark turn(const void* mark, dot_of_mark has_dot, int width, int height, int left, int top,
                 const pixel_turn& turn, std::uint8_t level, page_bounds page) {
  double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
  for (const auto& [cx, cy] : {std::pair{0, 0}, {width, 0}, {0, height}, {width, height}}) {
    double x = 0, y = 0;
    turn.apply(left + cx, top + cy, x, y);
    min_x = std::min(min_x, x), max_x = std::max(max_x, x);
    min_y = std::min(min_y, y), max_y = std::max(max_y, y);
  }
  // Corners that land on a pixel's edge within rounding keep the box to the pixels the mark covers.
  constexpr double edge = 1e-9;
  // The box in whole pixels, held to the page: a turned mark may be far larger than the page.
  const auto held = [](double v, int limit) { return static_cast<int>(std::clamp(v, -1.0, limit + 1.0)); };
  const int first_x = held(std::floor(min_x + edge), page.columns);
  const int first_y = held(std::floor(min_y + edge), page.rows);
  const int end_x = held(std::ceil(max_x - edge), page.columns),
            end_y = held(std::ceil(max_y - edge), page.rows);
  // How far the whole mark reaches, within what a page's pixels can count.
  const auto reach = [](double v) {
    return static_cast<int>(std::clamp(std::ceil(v - edge), -1e6, 1e6)) - 1;
  };
  turned_mark out;
  out.rightmost = reach(max_x);
  out.lowest = reach(max_y);
  out.left = std::max(0, first_x);
  out.top = std::max(0, first_y);
  out.picture.width = std::max(0, std::min(end_x, page.columns) - out.left);
  out.picture.height = std::max(0, std::min(end_y, page.rows) - out.top);
  out.picture.levels.assign(static_cast<std::size_t>(out.picture.width) * out.picture.height, 255);
  for (int k = 0; k < out.picture.height; ++k)
    for (int j = 0; j < out.picture.width; ++j) {
      double x = 0, y = 0;
      turn.undo(out.left + j + 0.5, out.top + k + 0.5, x, y);
      if (has_dot(mark, static_cast<int>(std::floor(x - left)), static_cast<int>(std::floor(y - top))))
        out.picture.levels[static_cast<std::size_t>(k) * out.picture.width + j] = level;
    }
  return out;
}

}  // namespace

pixel_turn::pixel_turn(const std::vector<page_turn>& turns) {
  // A turn about p in pixels, x to the right and y down, counter-clockwise as the page is looked at. The
  // innermost turn acts first.
  for (auto t = turns.rbegin(); t != turns.rend(); ++t) {
    double c = 1, s = 0;
    cosine_and_sine(t->angle, c, s);
    const double a = c, b = s, d = -s, e = c;  // x' = a x + b y, y' = d x + e y
    const double px = t->about.hh, py = t->about.vv;
    // Composed after what is already in: new = T o old.
    const double xx = a * xx_ + b * yx_, xy = a * xy_ + b * yy_;
    const double yx = d * xx_ + e * yx_, yy = d * xy_ + e * yy_;
    const double tx = a * (tx_ - px) + b * (ty_ - py) + px, ty = d * (tx_ - px) + e * (ty_ - py) + py;
    xx_ = xx, xy_ = xy, yx_ = yx, yy_ = yy, tx_ = tx, ty_ = ty;
  }
}

pixel_turn pixel_turn::of_matrix(const page_matrix& matrix) {
  pixel_turn turn;
  turn.xx_ = matrix.a, turn.xy_ = matrix.c, turn.yx_ = matrix.b, turn.yy_ = matrix.d, turn.tx_ = matrix.e,
  turn.ty_ = matrix.f;
  return turn;
}

bool pixel_turn::moves_only(int& across, int& down) const {
  // Ghostscript keeps its matrices in single precision: what it says of a plain move is that near.
  constexpr double near = 1e-4;
  if (std::abs(xx_ - 1) > near || std::abs(xy_) > near || std::abs(yx_) > near || std::abs(yy_ - 1) > near)
    return false;
  across = static_cast<int>(std::lround(std::clamp(tx_, -1e6, 1e6)));
  down = static_cast<int>(std::lround(std::clamp(ty_, -1e6, 1e6)));
  return true;
}

bool pixel_turn::flattens() const {
  return !(std::abs(xx_ * yy_ - xy_ * yx_) > 1e-6) || !std::isfinite(tx_) || !std::isfinite(ty_);
}

void pixel_turn::then_landscape(double paper_columns, double pixels_per_inch_across,
                                double pixels_per_inch_down) {
  // x' = W - (across / down) y, y' = (down / across) x, after what is already in.
  const double a = 0, b = -pixels_per_inch_across / pixels_per_inch_down;
  const double d = pixels_per_inch_down / pixels_per_inch_across, e = 0;
  const double xx = a * xx_ + b * yx_, xy = a * xy_ + b * yy_;
  const double yx = d * xx_ + e * yx_, yy = d * xy_ + e * yy_;
  const double tx = a * tx_ + b * ty_ + paper_columns, ty = d * tx_ + e * ty_;
  xx_ = xx, xy_ = xy, yx_ = yx, yy_ = yy, tx_ = tx, ty_ = ty;
}

void pixel_turn::apply(double x, double y, double& to_x, double& to_y) const {
  to_x = xx_ * x + xy_ * y + tx_;
  to_y = yx_ * x + yy_ * y + ty_;
}

void pixel_turn::undo(double x, double y, double& from_x, double& from_y) const {
  const double determinant = xx_ * yy_ - xy_ * yx_;
  const double dx = x - tx_, dy = y - ty_;
  from_x = (yy_ * dx - xy_ * dy) / determinant;
  from_y = (-yx_ * dx + xx_ * dy) / determinant;
}

turned_mark turn_raster(const raster_view& raster, int left, int top, const pixel_turn& turn_of_page,
                        std::uint8_t level, page_bounds page) {
  return turn(&raster, raster_has_dot, raster.wp, raster.hp, left, top, turn_of_page, level, page);
}

turned_mark turn_rectangle(int width, int height, int left, int top, const pixel_turn& turn_of_page,
                           std::uint8_t level, page_bounds page) {
  const rectangle r{width, height};
  return turn(&r, rectangle_has_dot, width, height, left, top, turn_of_page, level, page);
}

}  // namespace ninepin
