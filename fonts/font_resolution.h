// Whether a font file was made for the dots of the page: the shape of its pixels, from its resolutions across
// and down.
#pragma once

#include <cstdint>
#include <optional>

#include "fonts/font_library.h"

namespace ninepin {

struct stream;

struct font_resolution {
  std::uint32_t hppp = 0;  // pixels per point across, scaled by 2^16
  std::uint32_t vppp = 0;  // pixels per point down
};

// The resolutions a PK file's preamble or a GF file's postamble gives; none for a PXL file, which does not
// say, or a file too damaged to tell (its reader will say what is wrong). The file is left at its start.
std::optional<font_resolution> read_font_resolution(stream& file);

// Whether pixels of this resolution have the shape of the dots, within the rounding of the files' fixed-point
// numbers.
bool fits_dot_shape(const font_dot_shape& shape, const font_resolution& resolution);

}  // namespace ninepin
