#include "page/halftone.h"

#include <algorithm>
#include <cmath>

namespace ninepin {

namespace {

// Bayer's ordered dither, grown from 2 x 2 by doubling: each place's rank, so that the places struck for a
// grey are spread as evenly as the tile allows.
std::array<std::uint8_t, halftone::places> dispersed_order() {
  std::array<int, halftone::places> rank{};
  for (int side = 1; side < halftone::tile; side *= 2) {
    std::array<int, halftone::places> grown{};
    constexpr int quarter[2][2] = {{0, 2}, {3, 1}};
    for (int r = 0; r < 2 * side; ++r)
      for (int x = 0; x < 2 * side; ++x)
        grown[static_cast<std::size_t>(r * halftone::tile + x)] =
            4 * rank[static_cast<std::size_t>((r % side) * halftone::tile + x % side)] +
            quarter[r / side][x / side];
    rank = grown;
  }
  std::array<std::uint8_t, halftone::places> order{};
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint8_t>(rank[i]);
  return order;
}

// The paper a tile covers as its places are struck one by one in rank order: a disc on each, the tile
// repeated on every side, the paper sampled on a grid of `samples` points a place each way.
std::vector<double> cover_by_places(const std::array<std::uint8_t, halftone::places>& rank, double across,
                                    double down, double diameter) {
  constexpr int samples = 16, side = halftone::tile * samples;
  const double radius_x = diameter / 2 * across * samples, radius_y = diameter / 2 * down * samples;
  std::array<int, halftone::places> place_of{};
  for (int p = 0; p < halftone::places; ++p) place_of[rank[static_cast<std::size_t>(p)]] = p;
  std::vector<bool> inked(static_cast<std::size_t>(side) * side, false);
  std::vector<double> covered(halftone::places + 1, 0.0);
  long count = 0;
  for (int struck = 1; struck <= halftone::places; ++struck) {
    const int place = place_of[static_cast<std::size_t>(struck - 1)];
    const double centre_x = (place % halftone::tile + 0.5) * samples,
                 centre_y = (place / halftone::tile + 0.5) * samples;
    for (int sy = static_cast<int>(std::floor(centre_y - radius_y)); sy <= centre_y + radius_y; ++sy)
      for (int sx = static_cast<int>(std::floor(centre_x - radius_x)); sx <= centre_x + radius_x; ++sx) {
        const double dx = (sx + 0.5 - centre_x) / radius_x, dy = (sy + 0.5 - centre_y) / radius_y;
        if (dx * dx + dy * dy > 1) continue;
        const auto at =
            static_cast<std::size_t>(((sy % side + side) % side) * side + (sx % side + side) % side);
        if (!inked[at]) {
          inked[at] = true;
          ++count;
        }
      }
    covered[static_cast<std::size_t>(struck)] = static_cast<double>(count) / (side * side);
  }
  return covered;
}

constexpr int darkness_steps = 1024;

}  // namespace

halftone::halftone(double dots_per_inch_across, double dots_per_inch_down, double dot_diameter_inches)
    : rank_(dispersed_order()),
      covered_(cover_by_places(rank_, dots_per_inch_across, dots_per_inch_down, dot_diameter_inches)),
      struck_(darkness_steps + 1, 0) {
  for (int step = 1; step <= darkness_steps; ++step) {
    const double darkness = static_cast<double>(step) / darkness_steps;
    // The cover only grows as places are struck: the nearest is next to the first that reaches the darkness.
    const auto reaching = std::lower_bound(covered_.begin(), covered_.end(), darkness);
    auto nearest = reaching == covered_.end() ? covered_.end() - 1 : reaching;
    if (reaching != covered_.begin() && darkness - *(reaching - 1) < *nearest - darkness)
      nearest = reaching - 1;
    struck_[static_cast<std::size_t>(step)] = static_cast<std::uint16_t>(nearest - covered_.begin());
  }
  // Black strikes every place, whatever the cover of fewer: a black patch stays solid.
  struck_.back() = places;
}

int halftone::struck_for(grey_level grey) const {
  const double darkness = 1.0 - grey;
  if (!(darkness > 0)) return 0;
  if (darkness >= 1) return places;
  return struck_[static_cast<std::size_t>(std::lround(darkness * darkness_steps))];
}

}  // namespace ninepin
