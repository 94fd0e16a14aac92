// Colours as TeX's colour packages name them for dvips, and the grey level a one-colour printer prints
// them at.
#pragma once

#include <optional>
#include <string_view>

namespace ninepin {

// 0 is black, 1 is white: the fraction of the paper's light that a colour leaves.
using grey_level = double;

inline constexpr grey_level black = 0.0;
inline constexpr grey_level white = 1.0;
// Characters darker than this print solid, so that a coloured word stays a word.
inline constexpr grey_level middle_grey = 0.5;

// The grey level of a colour given as a model and its values ("rgb 1 0 0", "cmyk 0 0 1 0", "gray 0.5",
// "hsb 0.5 1 1") or as one of the named colours of dvipsnam.def ("Yellow"); nothing for a form it cannot
// read.
std::optional<grey_level> parse_colour(std::string_view text);

// The grey level that a monochrome PostScript device gives each model: the luminance weights of
// television for red, green and blue.
grey_level grey_of_rgb(double red, double green, double blue);
grey_level grey_of_cmyk(double cyan, double magenta, double yellow, double key);
grey_level grey_of_hsb(double hue, double saturation, double brightness);

}  // namespace ninepin
