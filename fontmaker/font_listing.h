// Where ninepin would find each font of a DVI file: the names it tries first, and the file it would take.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fontmaker/dvi_fonts.h"

namespace ninepin {
struct font_dot_shape;
struct run_context;
}  // namespace ninepin

namespace ninepin::fontmaker {

enum class font_state : std::uint8_t { present, neighbour, substituted, virtual_font, missing };

// A file that opens where ninepin looks, but whose pixels do not have the shape of the printer's dots.
struct refused_file {
  std::string name;    // as ninepin writes it
  std::string reason;  // ninepin's warning
};

struct font_status {
  std::string name;                      // as the DVI file names it
  std::int32_t wanted_mag = 0;           // the legal magnification number the font is wanted at
  std::vector<std::string> first_names;  // the names tried first, in FONTLIST order, as ninepin writes them
  std::vector<refused_file> refused;     // in the order the search meets them
  font_state state = font_state::missing;
  std::string found_name;  // the file ninepin would open, unless missing
  std::int32_t found_mag = 0;
  font_definition definition;        // as the DVI file, or the VF file that uses the font, gives it
  std::vector<font_status> made_of;  // a virtual font's fonts, in the order of its VF file's definitions
  std::string reason;                // why a virtual font's fonts are not listed: its VF file cannot be read
};

// Looks each definition up as ninepin's search does, with the run's settings and formats and the shape of the
// printer's dots, opening candidates to see whether they can be read and were made for those dots.
std::vector<font_status> list_fonts(run_context& run, const dvi_fonts& document, const font_dot_shape& dots);

// The resolution that a magnification number stands for, in dots per inch, exactly: 603 gives "120.6".
std::string resolution_text(std::int32_t mag);
// The resolutions of fonts for the dots at a magnification number: across only for square dots, else across
// and down, "240x216".
std::string resolution_text(std::int32_t mag, const font_dot_shape& dots);

// One font's lines of the listing; a virtual font's fonts follow it, indented a step further.
std::string listing_text(const font_status& status, const font_dot_shape& dots, int indent = 0);

}  // namespace ninepin::fontmaker
