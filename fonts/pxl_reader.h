// The PXL font file reader: the directory pass that fills current_font's character entries, and the character
// decoder that load_character_raster calls through the font's decoder. PXL rasters are stored word for word
// as a raster row holds them, so the decoder keeps no state between the rows.
#pragma once

#include <cstdint>

#include "fonts/font_table.h"

namespace ninepin {

// The widest character the row buffer holds: 63 words of 32 pixels.
inline constexpr int pxl_max_width = 2016;
// Directory entries of a PXL file: character codes 0..127.
inline constexpr int pxl_directory_entries = 128;

// Reads the font's open PXL file into its character entries; 0 when read, -1 after a warning.
std::int16_t read_pxl_directory(font_library& fonts, font_entry& font, stream& file);
// Decodes character c of the font (see the decoder protocol in fonts/raster.h).
std::int16_t decode_pxl_character(font_library& fonts, font_entry& font, stream& file, std::uint8_t c,
                                  const row_callback* callback);

}  // namespace ninepin
