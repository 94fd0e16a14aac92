// The position on the page: exact DVI units and rounded pixels side by side, characters and rules.
#pragma once

#include <cstdint>

namespace ninepin {

struct font_entry;
struct page_geometry;
struct page_interpreter;

struct position_state {
  std::int32_t h = 0;                         // DVI units from the page origin, to the right
  std::int32_t v = 0;                         // DVI units from the page origin, downwards
  std::int16_t hh = 0;                        // pixels across, x_offset_pixels included
  std::int16_t vv = 0;                        // pixels down, y_offset_pixels included
  bool fontless_characters_reported = false;  // a character came with no font selected on this page
};

// q + 0.5 truncated toward zero, held in 16 bits.
std::int16_t to_pixels(double q);
// p moved to within 2 pixels of the exact position d (DVI units), offset not included.
std::int16_t limit_drift(double pixels_per_dvi_unit, std::int16_t p, std::int32_t d);
// x DVI units in pixels, rounded up.
std::int16_t ceil_pixels(double pixels_per_dvi_unit, std::int32_t x);

// Moves by a DVI units; a move smaller than the font's threshold is rounded on its own, a larger one (or any
// move while no font is selected) puts the pixel position back at the exact one.
void move_right(position_state& position, const font_entry* font, const page_geometry& geometry,
                std::int32_t a);
void move_down(position_state& position, const font_entry* font, const page_geometry& geometry,
               std::int32_t a);
// Sets (advance) or puts character code of the selected font at the current position.
void set_character(page_interpreter& interpreter, std::uint8_t code, bool advance);
// A rule a DVI units high and b wide at the current position; setting it moves right by b.
void paint_rule(page_interpreter& interpreter, std::int32_t a, std::int32_t b, bool advance);

}  // namespace ninepin
