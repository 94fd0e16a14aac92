// Writes a raster as a one-bit greyscale PNG, or a paper view as an 8-bit one, through libpng, with its
// resolution in the pHYs chunk.
#pragma once

#include <string>

#include "view/page_raster.h"
#include "view/paper_view.h"

namespace ninepin_view {

// Pixels per metre recorded for a density in dots per inch (rounded to the nearest whole number).
unsigned pixels_per_metre(int dpi);

// Writes `image` to `path`: white paper, black ink. Returns an empty string on success, otherwise what went
// wrong (the file may then be left incomplete).
std::string write_png(const std::string& path, const raster& image);
// The same for the paper's greys.
std::string write_png(const std::string& path, const grey_raster& image);

}  // namespace ninepin_view
