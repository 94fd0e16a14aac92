#include "view/paper_view.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace ninepin_view {

namespace {

constexpr int points = 4;  // each way, in a pixel

// Where the page's dots land on its paper view, in points: each dot's centre and the discs' radius.
struct disc_places {
  std::vector<std::pair<double, double>> centres;
  double radius = 0;
};

disc_places discs_of(const view_page& page) {
  disc_places discs;
  discs.radius = page.head.dot_inches / 2 * paper_dpi * points;
  const double units_down = static_cast<double>(page.head.units_down);
  const double cell_down = units_down / page.grid_y;  // the place a dot is struck at, in paper units
  for (const dot& d : page.dots()) {
    const double cell_across = static_cast<double>(units_per_inch_across) / d.dpi;
    discs.centres.emplace_back(
        (static_cast<double>(d.x) + cell_across / 2) / units_per_inch_across * paper_dpi * points,
        (static_cast<double>(d.y) + cell_down / 2) / units_down * paper_dpi * points);
  }
  return discs;
}

// A window of the paper view: its pixels from (left, top), `width` by `height` of them.
struct window {
  int64_t left, top, width, height;
};

// Which of each pixel's 16 points of the window the discs cover: joined, not added, where they overlap.
std::vector<uint16_t> covered_points(const disc_places& discs, const window& w) {
  std::vector<uint16_t> covered(static_cast<std::size_t>(w.width * w.height), 0);
  const double radius = discs.radius;
  const int64_t first_point_x = w.left * points, first_point_y = w.top * points;
  const int64_t end_point_x = (w.left + w.width) * points, end_point_y = (w.top + w.height) * points;
  for (const auto& [centre_x, centre_y] : discs.centres) {
    const auto first_y =
        std::max<int64_t>(first_point_y, static_cast<int64_t>(std::floor(centre_y - radius)));
    const auto last_y =
        std::min<int64_t>(end_point_y - 1, static_cast<int64_t>(std::ceil(centre_y + radius)));
    const auto first_x =
        std::max<int64_t>(first_point_x, static_cast<int64_t>(std::floor(centre_x - radius)));
    const auto last_x =
        std::min<int64_t>(end_point_x - 1, static_cast<int64_t>(std::ceil(centre_x + radius)));
    for (int64_t py = first_y; py <= last_y; ++py)
      for (int64_t px = first_x; px <= last_x; ++px) {
        const double dx = static_cast<double>(px) + 0.5 - centre_x,
                     dy = static_cast<double>(py) + 0.5 - centre_y;
        if (dx * dx + dy * dy > radius * radius) continue;
        covered[static_cast<std::size_t>((py / points - w.top) * w.width + (px / points - w.left))] |=
            static_cast<uint16_t>(1u << (py % points * points + px % points));
      }
  }
  return covered;
}

// A pixel's grey from the points of it covered.
uint8_t level_of(uint16_t covered) {
  return static_cast<uint8_t>(255 - (255 * std::popcount(covered) + 8) / (points * points));
}

}  // namespace

raster_size paper_size(const view_page& page) {
  const raster_size grid = page_size(page);
  return {(grid.width * paper_dpi + page.grid_x - 1) / page.grid_x,
          (grid.height * paper_dpi + page.grid_y - 1) / page.grid_y};
}

grey_raster paper_view(const view_page& page) {
  const raster_size size = paper_size(page);
  const std::vector<uint16_t> covered = covered_points(discs_of(page), {0, 0, size.width, size.height});
  grey_raster view{size.width, size.height, paper_dpi, std::vector<uint8_t>(covered.size())};
  std::transform(covered.begin(), covered.end(), view.levels.begin(), level_of);
  return view;
}

double paper_covered(const view_page& page) {
  const raster_size size = paper_size(page);
  const disc_places discs = discs_of(page);
  if (discs.centres.empty() || size.width <= 0 || size.height <= 0) return 0.0;
  // Only the pixels the discs can reach are drawn: the rest of the paper is white.
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (const auto& [x, y] : discs.centres) {
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
  }
  const auto pixel = [&](double at, int64_t limit) {
    return std::clamp<int64_t>(static_cast<int64_t>(std::floor(at / points)), 0, limit - 1);
  };
  const int64_t first_x = pixel(left - discs.radius, size.width),
                last_x = pixel(right + discs.radius, size.width);
  const int64_t first_y = pixel(top - discs.radius, size.height),
                last_y = pixel(bottom + discs.radius, size.height);
  const window box{first_x, first_y, last_x - first_x + 1, last_y - first_y + 1};
  double ink = 0;
  for (uint16_t covered : covered_points(discs, box)) ink += 255 - level_of(covered);
  return ink / 255.0 / static_cast<double>(size.width * size.height);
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
