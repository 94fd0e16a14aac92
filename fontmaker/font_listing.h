// Where ninepin would find each font of a DVI file: the names it tries first, and the file it would take.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fontmaker/dvi_fonts.h"

namespace ninepin {
struct run_context;
}

namespace ninepin::fontmaker {

enum class font_state : std::uint8_t { present, neighbour, substituted, missing };

struct font_status {
  std::string name;                      // as the DVI file names it
  std::int32_t wanted_mag = 0;           // the legal magnification number the font is wanted at
  std::vector<std::string> first_names;  // the names tried first, in FONTLIST order, as ninepin writes them
  font_state state = font_state::missing;
  std::string found_name;  // the file ninepin would open, unless missing
  std::int32_t found_mag = 0;
};

// Looks each definition up as ninepin's search does, with the run's settings and formats, opening candidates
// to see whether they can be read.
std::vector<font_status> list_fonts(run_context& run, const dvi_fonts& document);

// The resolution that a magnification number stands for, in dots per inch, exactly: 603 gives "120.6".
std::string resolution_text(std::int32_t mag);

// One font's lines of the listing.
std::string listing_text(const font_status& status);

}  // namespace ninepin::fontmaker
