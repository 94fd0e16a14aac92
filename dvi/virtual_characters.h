// Characters of virtual fonts: each is a packet of DVI commands over the fonts its VF file defines, carried
// out where the character stands.
#pragma once

#include <cstdint>

namespace ninepin {

struct font_entry;
struct page_interpreter;

// Sets (advance) or puts character code of a virtual font at the current position.
void set_virtual_character(page_interpreter& interpreter, font_entry& font, std::uint8_t code, bool advance);
// Selects, inside a packet, the font that the packet's VF file numbers so.
void select_local_font(page_interpreter& interpreter, std::uint32_t number);

}  // namespace ninepin
