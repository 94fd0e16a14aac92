// The Epson 9-pin bit-image stream: the page image sent band by band, 8 rows per pass of the print head.
#pragma once

#include <array>
#include <cstdint>

#include "page/bitmap.h"

namespace ninepin {

using band_line = std::array<std::uint8_t, bitmap_columns>;

// The column byte of one pixel column of a band: bit 7 from rows[0] (the top pin) down to bit 0 from rows[7].
std::uint8_t column_byte(const std::array<const bitmap_row*, 8>& rows, int word, std::uint32_t mask);

void write_band(const band_line& line);
void prtbmap();

}  // namespace ninepin
