// Turns a decoded page into an image on the page's grid, and resamples it to square pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "view/escp_decoder.h"

namespace ninepin_view {

// Paper of 8.5 by 11 inches, as wide and long as the image is at least.
inline constexpr int64_t paper_width_tenths = 85;
inline constexpr int64_t paper_height_tenths = 110;
// Pages whose image would be larger are refused rather than allocated (a stream of a few bytes can move the
// paper by yards).
inline constexpr int64_t max_raster_pixels = int64_t{1} << 28;

struct raster {
  int64_t width = 0;         // pixels
  int64_t height = 0;        // pixels
  int dpi_x = 0;             // pixels per inch across
  int dpi_y = 0;             // pixels per inch down
  std::vector<uint8_t> ink;  // width * height, row by row from the top; 1 = black
  bool at(int64_t column, int64_t row) const {
    return ink[static_cast<std::size_t>(row * width + column)] != 0;
  }
};

// A rectangle of grid pixels, both ends included.
struct pixel_box {
  int64_t left, top, right, bottom;
};

// The grid pixels a dot covers: its whole cell, one density step wide and one pin pitch tall, so that a page
// of one density is one pixel per dot and dots of a coarse density stay solid on a finer grid.
pixel_box dot_cell(const view_page& page, const dot& d);
// The grid pixels of a text cell's outline.
pixel_box text_cell_box(const view_page& page, const text_cell& t);

// The smallest box holding every dot's cell, or nothing on a page without dots.
std::optional<pixel_box> ink_box(const view_page& page);

// The image size of a page on its grid: the paper, widened or lengthened to reach every dot and text cell.
struct raster_size {
  int64_t width, height;
};
raster_size page_size(const view_page& page);
// The size of the same page resampled to square pixels at the finer of its two densities.
raster_size square_size(const view_page& page);

// Paints a page: black dot cells and the outlines of text cells on white. The caller checks the size first.
raster render(const view_page& page);
// Resamples to the finer of the two densities on both axes; each pixel takes the ink of the source pixel
// under its centre. No source pixel is lost, since the new pixels are never larger than the old ones.
raster make_square(const raster& source);

}  // namespace ninepin_view
