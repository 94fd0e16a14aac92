// The commands of one DVI page, from its BOP to its EOP.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace ninepin {

inline constexpr int dvi_stack_capacity = 100;
inline constexpr int special_capacity = 500;  // characters of a \special that are kept

struct stack_entry {
  std::int32_t h = 0;
  std::int16_t hh = 0;
  std::int32_t v = 0;
  std::int16_t vv = 0;
  std::int32_t w = 0, x = 0, y = 0, z = 0;
};

struct page_interpreter_state {
  std::int32_t w = 0, x = 0, y = 0, z = 0;  // the DVI spacing registers, DVI units
  std::array<stack_entry, dvi_stack_capacity> dvi_stack{};
  std::int16_t depth = 0;  // entries of dvi_stack in use
  bool in_page = false;    // set by the page's BOP
};

extern page_interpreter_state interpreter;

// Carries out the page whose BOP is at the given file offset and prints it at its EOP.
void prtpage(std::int32_t bop_offset);
void setfntnm(std::uint32_t font_number);
void special(const std::string& text);

}  // namespace ninepin
