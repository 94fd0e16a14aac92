// Everything ninepin knows of a printer, in one place: the size of its page image, its dots per inch and the
// commands it is driven with.
#pragma once

#include <cstdint>
#include <string_view>

namespace ninepin {

struct device_description {
  std::string_view name_text;     // the banner's device line
  std::int16_t columns;           // page image columns: dots across the paper
  std::int16_t rows;              // page image rows: dots down the paper
  double dots_per_inch_across;    // the -x offset's unit
  double dots_per_inch_down;      // the -y offset's unit
  int pins_per_pass;              // bitmap rows printed by one pass of the head: one band
  std::string_view band_spacing;  // sets the line spacing to one band
  std::string_view bit_image;     // starts a bit image; two bytes of column count follow
  std::string_view band_end;      // after each band: head back to the margin, paper on by one band
  std::string_view page_end;      // after the last band: spacing back to normal, then eject
  int blank_columns_per_space;    // -r: a space moves the head as far as this many blank columns
};

// The 9-pin Epson family in single-density graphics: 60 dots per inch across, 72 down, 8 pins a pass, on a
// page image of 512 x 792 dots. ESC 3 24 spaces lines by 24/216 inch, one band; ESC * 0 is single density.
inline constexpr device_description epson_9pin_60x72{
    "Epson 9-pin family 60/72-dpi matrix printer",
    512,
    792,
    60.0,
    72.0,
    8,
    std::string_view("\x1b\x33\x18", 3),
    std::string_view("\x1b\x2a\x00", 3),
    std::string_view("\r\n", 2),
    std::string_view("\x1b\x32\x0c", 3),
    6,
};

}  // namespace ninepin
