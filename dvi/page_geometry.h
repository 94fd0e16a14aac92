// How DVI positions become page pixels, worked out in one place from the printer's dots, the offset switches
// and the DVI file's own scale.
#pragma once

#include <cstdint>

#include "fonts/dot_shape.h"

namespace ninepin {

class magnification_family;
struct run_settings;

// What the page needs to know of the printer: the units of the offsets and the dots the page is painted in.
struct print_resolution {
  double dots_per_inch_across = 0.0;
  double dots_per_inch_down = 0.0;
  font_dot_shape dot_shape;
};

struct page_geometry {
  double pixels_per_dvi_unit_across = 0.0;
  double pixels_per_dvi_unit_down = 0.0;
  std::int16_t x_offset_pixels = 0;  // printer dots across, -x
  std::int16_t y_offset_pixels = 0;  // printer dots down, -y
};

// The DVI file's scale as its postamble gives it.
struct dvi_scale {
  std::uint32_t num = 0;
  std::uint32_t den = 0;
  std::uint32_t mag = 0;  // 1000 = unmagnified
};

page_geometry work_out_page_geometry(const print_resolution& resolution, const run_settings& settings,
                                     const magnification_family& family, const dvi_scale& scale);

}  // namespace ninepin
