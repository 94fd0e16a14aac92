// The postamble of a DVI file, its font definitions, and the table of page offsets.
#pragma once

#include <array>
#include <cstdint>

namespace ninepin {

inline constexpr int max_pages = 999;  // MAXPAGE

struct postamble_state {
  std::uint32_t dvi_num = 0;
  std::uint32_t dvi_den = 0;
  std::uint32_t dvi_mag = 0;                         // 1000 = unmagnified
  double pixels_per_dvi_unit = 0.0;                  // the same factor on both axes
  std::array<std::int32_t, max_pages> page_table{};  // file offsets of the BOPs, in file order
  std::int16_t page_count = 0;                       // valid entries of page_table
};

extern postamble_state postamble;

void findpost();
void readpost();
void getfntdf();
void getpgtab(std::int32_t last_bop);
void skip_font_def(std::uint32_t font_number);

}  // namespace ninepin
