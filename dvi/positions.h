// The position on the page: exact DVI units and rounded pixels side by side, characters and rules.
#pragma once

#include <cstdint>

namespace ninepin {

struct position_state {
  std::int32_t h = 0;                         // DVI units from the page origin, to the right
  std::int32_t v = 0;                         // DVI units from the page origin, downwards
  std::int16_t hh = 0;                        // pixels across, x_offset_pixels included
  std::int16_t vv = 0;                        // pixels down, y_offset_pixels included
  bool fontless_characters_reported = false;  // a character came with no font selected on this page
};

extern position_state position;

// q + 0.5 truncated toward zero, held in 16 bits.
std::int16_t to_pixels(double q);
std::int16_t limit_drift(std::int16_t p, std::int32_t d);
std::int16_t ceil_pixels(std::int32_t x);

void move_right(std::int32_t a);
void move_down(std::int32_t a);
void setchar(std::uint8_t code, bool advance);
void paint_rule(std::int32_t a, std::int32_t b, bool advance);

}  // namespace ninepin
