// Greys for the dot that lands on paper. A printer's dot is a disc wider than the distance between the places
// it can be struck at (a 9-pin head's is about 1/72 inch; at 240 x 216 dots per inch eight places share a
// disc's area), so the share of places struck is not the share of paper inked: half the places of a patch
// cover nearly all of it. The halftone knows what each number of struck places of its tile covers, by the
// model of a disc of the device's diameter on each struck place, and strikes for each grey the number whose
// cover comes nearest to the grey's darkness.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "page/colour.h"

namespace ninepin {

class halftone {
 public:
  // The places of the tile, one side: 256 steps from white to black.
  static constexpr int tile = 16;
  static constexpr int places = tile * tile;

  halftone(double dots_per_inch_across, double dots_per_inch_down, double dot_diameter_inches);

  // Whether the place at column x, bitmap row r is struck in a patch of the grey.
  bool strikes(grey_level grey, int x, int r) const {
    return rank_[static_cast<std::size_t>((r & (tile - 1)) * tile + (x & (tile - 1)))] < struck_for(grey);
  }
  // The places of the tile struck for the grey: none for white, all for black, and in between as many as
  // cover the paper nearest to the grey's darkness.
  int struck_for(grey_level grey) const;
  // The share of paper covered where `struck` places of each tile are struck.
  double covered(int struck) const { return covered_[static_cast<std::size_t>(struck)]; }

 private:
  std::array<std::uint8_t, places> rank_;  // the order in which a tile's places are struck as greys darken
  std::vector<double> covered_;            // by the number struck, 0 to places
  std::vector<std::uint16_t> struck_;      // by the darkness, in steps of 1 / (struck_.size() - 1)
};

}  // namespace ninepin
