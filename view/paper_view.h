// The page as the paper shows it: each dot a disc of the head's dot, centred on its place, the discs in the
// ink they leave together, drawn in grey, so that a user sees the tone of a page before it is printed.
#pragma once

#include <cstdint>
#include <vector>

#include "view/escp_decoder.h"
#include "view/page_raster.h"

namespace ninepin_view {

// Fine enough that a 9-pin dot is four pixels across, and each pixel's grey is the share of it the discs
// cover, from 4 x 4 points.
inline constexpr int paper_dpi = 300;

struct grey_raster {
  int64_t width = 0;
  int64_t height = 0;
  int dpi = 0;
  std::vector<uint8_t> levels;  // row by row from the top: 0 black, 255 white paper
};

// The page on its paper (the size page_size gives, at paper_dpi). The caller checks the size first.
grey_raster paper_view(const view_page& page);
// The size of that view.
raster_size paper_size(const view_page& page);
// The share of the page's paper that ink covers, as paper_view draws it, drawn only where the dots are.
double paper_covered(const view_page& page);
// The share of the view's paper that ink covers, in the box of pixels from (left, top) to (right, bottom).
double covered_share(const grey_raster& view, int64_t left, int64_t top, int64_t right, int64_t bottom);

}  // namespace ninepin_view
