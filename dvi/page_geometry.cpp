#include "dvi/page_geometry.h"

#include <algorithm>
#include <climits>

#include "core/arithmetic.h"
#include "core/magnification.h"
#include "core/settings.h"

namespace ninepin {

namespace {

// TeX writes num / den as the size of a DVI unit in 10^-7 metre, and an inch is 254000 of those: the
// unmagnified page has 120.6 / 254000 pixels per 10^-7 metre.
constexpr double pixels_per_tenth_micrometre = 0.00047480314960629923;

// An offset too large for its 16 bits is held at the nearest end of their range: wrapped around, an offset of
// some thousand inches would come out as a few dots and print the page as if it were near the corner.
std::int16_t dots(double inches, double per_inch) {
  return static_cast<std::int16_t>(std::clamp(truncate_to_int32(inches * per_inch), INT16_MIN, INT16_MAX));
}

}  // namespace

page_geometry work_out_page_geometry(const print_resolution& resolution, const run_settings& settings,
                                     const magnification_family& family, const dvi_scale& scale) {
  page_geometry geometry;
  geometry.x_offset_pixels = dots(settings.x_offset_inches, resolution.dots_per_inch_across);
  geometry.y_offset_pixels = dots(settings.y_offset_inches, resolution.dots_per_inch_down);
  const double dots_down_per_dot_across =
      static_cast<double>(resolution.dot_shape.down) / resolution.dot_shape.across;
  const double m = nearest_magstep(family, static_cast<std::int32_t>(scale.mag)).factor;
  geometry.pixels_per_dvi_unit_across =
      ((static_cast<double>(scale.num) / static_cast<double>(scale.den)) *
       (settings.run_magnification / static_cast<double>(default_magnification))) *
      m * pixels_per_tenth_micrometre;
  geometry.pixels_per_dvi_unit_down = geometry.pixels_per_dvi_unit_across * dots_down_per_dot_across;
  return geometry;
}

}  // namespace ninepin
