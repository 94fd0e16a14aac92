#include "view/paper_view.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace ninepin_view {

namespace {

constexpr int points = 4;  // each way, in a pixel

}  // namespace

raster_size paper_size(const view_page& page) {
  const raster_size grid = page_size(page);
  return {(grid.width * paper_dpi + page.grid_x - 1) / page.grid_x,
          (grid.height * paper_dpi + page.grid_y - 1) / page.grid_y};
}

grey_raster paper_view(const view_page& page) {
  const raster_size size = paper_size(page);
  // Which of each pixel's 16 points are covered: the discs are joined, not added, where they overlap.
  std::vector<uint16_t> covered(static_cast<std::size_t>(size.width * size.height), 0);
  const double radius = page.head.dot_inches / 2 * paper_dpi * points;  // in points
  const double units_down = static_cast<double>(page.head.units_down);
  const double cell_down = units_down / page.grid_y;  // the place a dot is struck at, in paper units
  const int64_t span_x = size.width * points, span_y = size.height * points;
  for (const dot& d : page.dots()) {
    const double cell_across = static_cast<double>(units_per_inch_across) / d.dpi;
    const double centre_x =
        (static_cast<double>(d.x) + cell_across / 2) / units_per_inch_across * paper_dpi * points;
    const double centre_y = (static_cast<double>(d.y) + cell_down / 2) / units_down * paper_dpi * points;
    const auto first_y = std::max<int64_t>(0, static_cast<int64_t>(std::floor(centre_y - radius)));
    const auto last_y = std::min<int64_t>(span_y - 1, static_cast<int64_t>(std::ceil(centre_y + radius)));
    const auto first_x = std::max<int64_t>(0, static_cast<int64_t>(std::floor(centre_x - radius)));
    const auto last_x = std::min<int64_t>(span_x - 1, static_cast<int64_t>(std::ceil(centre_x + radius)));
    for (int64_t py = first_y; py <= last_y; ++py)
      for (int64_t px = first_x; px <= last_x; ++px) {
        const double dx = static_cast<double>(px) + 0.5 - centre_x,
                     dy = static_cast<double>(py) + 0.5 - centre_y;
        if (dx * dx + dy * dy > radius * radius) continue;
        covered[static_cast<std::size_t>(py / points * size.width + px / points)] |=
            static_cast<uint16_t>(1u << (py % points * points + px % points));
      }
  }
  grey_raster view{size.width, size.height, paper_dpi, std::vector<uint8_t>(covered.size())};
  std::transform(covered.begin(), covered.end(), view.levels.begin(), [](uint16_t mask) {
    return static_cast<uint8_t>(255 - (255 * std::popcount(mask) + 8) / (points * points));
  });
  return view;
}

double covered_share(const grey_raster& view, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  double ink = 0;
  int64_t pixels = 0;
  for (int64_t y = std::max<int64_t>(0, top); y <= bottom && y < view.height; ++y)
    for (int64_t x = std::max<int64_t>(0, left); x <= right && x < view.width; ++x) {
      ink += 255 - view.levels[static_cast<std::size_t>(y * view.width + x)];
      ++pixels;
    }
  return pixels == 0 ? 0.0 : ink / 255.0 / static_cast<double>(pixels);
}

}  // namespace ninepin_view
