// A decoded printout as a bitmap of its page's grid, for questions about many dots at once.
#pragma once

#include "view/escp_decoder.h"
#include "view/page_raster.h"

namespace ninepin::testing {

// The dots of a page, one pixel each at the pin's own place on the page's grid (not the whole cell that a
// pin of 1/72 inch covers on a 216-row grid), asked about any pixel: none outside the page.
struct dot_grid {
  ninepin_view::raster image;
  explicit dot_grid(const ninepin_view::view_page& page) {
    ninepin_view::raster_size size = ninepin_view::page_size(page);
    image = ninepin_view::raster::blank(size.width, size.height, page.grid_x, page.grid_y);
    for (const ninepin_view::dot& d : page.dots())
      image.set(d.x * page.grid_x / ninepin_view::units_per_inch_across,
                d.y * page.grid_y / page.head.units_down);
  }
  bool operator()(int x, int y) const {
    return x >= 0 && y >= 0 && x < image.width && y < image.height && image.at(x, y);
  }
};

}  // namespace ninepin::testing
