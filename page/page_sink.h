// Where the page interpreter sends what a page holds: the page's start, every character and rule at its
// place in page pixels, the page's end, and the end of the printout.
#pragma once

#include <array>
#include <cstdint>

namespace ninepin {

struct font_entry;

class page_sink {
 public:
  virtual ~page_sink() = default;
  // A new page with its TeX counters \count0..\count9.
  virtual void begin_page(const std::array<std::int32_t, 10>& counters) = 0;
  // Character code of the font with its reference point hh pixels from the left edge and vv pixels from the
  // top; false when it does not fit on the page, which then stays as it was.
  virtual bool character(font_entry& font, std::uint8_t code, std::int16_t hh, std::int16_t vv) = 0;
  // A rule of width x height pixels whose bottom left corner is at (hh, vv).
  virtual void rule(std::int16_t hh, std::int16_t vv, std::int16_t width, std::int16_t height) = 0;
  virtual void end_page() = 0;
  // After the last page of the DVI file, also when its pages run into the postamble.
  virtual void end_printout() = 0;
};

}  // namespace ninepin
