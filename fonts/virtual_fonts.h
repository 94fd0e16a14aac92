// Fonts whose file is a VF file: their characters are DVI packets over the fonts the VF file defines. Those
// are loaded as any font is when a packet first uses them (a VF file defines fonts that few of its
// characters need), and may be virtual in their turn.
#pragma once

#include <cstdint>

#include "fonts/font_table.h"

namespace ninepin {

// How deep virtual fonts may be made of virtual fonts.
inline constexpr int max_virtual_nesting = 16;

// Reads the font's open VF file (once for every file: later fonts of the same file share it) and gives each
// character its width at the font's size. 0 when done, -1 after a warning that says what is wrong with the
// file.
std::int16_t read_vf_font(font_library& fonts, font_entry& font, stream& file);
// The font of the VF file's definition at index, at the size the virtual font gives it, loaded at the first
// call. A font at the same size for several definitions is loaded once.
font_entry* local_font(font_library& fonts, font_entry& font, std::size_t index);

}  // namespace ninepin
