// Turns a decoded page into an image on the page's grid, and resamples it to square pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "view/escp_decoder.h"

namespace ninepin_view {

// Paper of 8.5 by 11 inches, as wide and long as the image is at least where the stream does not set the
// form's length.
inline constexpr int64_t paper_width_tenths = 85;
inline constexpr int64_t paper_height_tenths = 110;
// Pages whose image would be larger are refused rather than allocated (a stream of a few bytes can move the
// paper by yards).
inline constexpr int64_t max_raster_pixels = int64_t{1} << 28;

// One bit a pixel, in the layout of a one-bit PNG row, so that a page is an eighth of the memory and its rows
// go to the encoder as they are.
struct raster {
  int64_t width = 0;          // pixels
  int64_t height = 0;         // pixels
  int dpi_x = 0;              // pixels per inch across
  int dpi_y = 0;              // pixels per inch down
  std::vector<uint8_t> bits;  // row by row from the top, stride() bytes a row, leftmost pixel in the high
                              // bit; 1 = ink; the bits past the last column of a row are 0

  // White paper of the given size.
  static raster blank(int64_t width, int64_t height, int dpi_x, int dpi_y);
  int64_t stride() const { return (width + 7) / 8; }
  const uint8_t* row(int64_t y) const { return bits.data() + y * stride(); }
  bool at(int64_t column, int64_t y) const { return (row(y)[column / 8] & bit_of(column)) != 0; }
  void set(int64_t column, int64_t y) {
    bits[static_cast<std::size_t>(y * stride() + column / 8)] |= bit_of(column);
  }
  // Pixels of ink.
  std::size_t ink_count() const;

 private:
  static uint8_t bit_of(int64_t column) { return static_cast<uint8_t>(0x80u >> (column % 8)); }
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
