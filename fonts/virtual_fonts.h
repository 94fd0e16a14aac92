// Fonts whose file is a VF file: their characters are DVI packets over the fonts the VF file defines. Those
// are loaded as any font is when a packet first uses them (a VF file defines fonts that few of its
// characters need), and may be virtual in their turn.
#pragma once

#include <cstdint>

#include "fonts/font_table.h"
#include "fonts/vf_reader.h"

namespace ninepin {

// How deep virtual fonts may be made of virtual fonts.
inline constexpr int max_virtual_nesting = 16;

// The sizes, in DVI units, of the font of a VF file's definition in a virtual font of the given scaled size:
// its scaled size a fix_word of that size, its design size in points read from 2^-20 into 2^-16 (the DVI
// unit of TeX's files).
struct local_font_sizes {
  std::uint32_t scaled_size = 0;
  std::uint32_t design_size = 0;
};
local_font_sizes sizes_of_local_font(const vf_font_definition& def, std::uint32_t virtual_scaled_size);

// Reads the font's open VF file (once for every file: later fonts of the same file share it). 0 when done,
// -1 after a warning that says what is wrong with the file.
std::int16_t read_vf_font(font_library& fonts, font_entry& font, stream& file);
// Character code's width at the font's size, in DVI units: 0 for a code that the VF file has no packet for.
std::int32_t virtual_character_width(const font_entry& font, std::uint8_t code);
// The font of the VF file's definition at index, at the size the virtual font gives it, loaded at the first
// call. A font at the same size for several definitions is loaded once. Every virtual character asks for one,
// so the font's own table is looked at here and the loading is out of line.
font_entry* local_font_at_first_use(font_library& fonts, font_entry& font, std::size_t index);
inline font_entry* local_font(font_library& fonts, font_entry& font, std::size_t index) {
  font_entry* local = font.local_fonts[index];
  return local != nullptr ? local : local_font_at_first_use(fonts, font, index);
}

}  // namespace ninepin
