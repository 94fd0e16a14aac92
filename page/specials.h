// The \special texts that LaTeX and its packages write for dvips, read into what they ask of a printer:
// figures, colours, turns, the paper's size, and the many kinds a dot-matrix printer has no use for.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "page/colour.h"

namespace ninepin {

// An EPS figure as graphicx (PSfile="name" llx= .. rwi= ..) or epsf/epsfig (psfile=name hoffset= ..) asks
// for it. Sizes in PostScript points (bp) unless said otherwise.
struct figure_request {
  std::string file;
  std::optional<std::array<double, 4>> bounding_box;  // llx, lly, urx, ury as the special gives them
  double rwi = 0;                                     // width wanted, tenths of a point; 0 when not given
  double rhi = 0;                                     // height wanted, tenths of a point; 0 when not given
  double hoffset = 0, voffset = 0;                    // where the figure's origin is, from the current point
  double hscale = 100, vscale = 100;                  // percent
  double angle = 0;                                   // degrees, counter-clockwise about the figure's origin
  bool clip = false;                                  // nothing outside the bounding box is painted
};

enum class special_kind {
  figure,
  colour_push,
  colour_pop,
  colour_set,
  background,
  paper_size,
  landscape,
  rotation_begin,  // the start of \rotatebox and of angle=: turns what follows about the current point
  rotation_end,
  accepted,  // means nothing for a dot-matrix printer and is passed over silently
  unknown,   // a kind this driver does not carry out
  broken,    // a kind it knows, written in a form it cannot read
};

struct parsed_special {
  special_kind kind = special_kind::unknown;
  std::string word;         // the kind, as a warning names it: the text's first word
  std::string reason;       // why a broken one cannot be read
  figure_request figure;    // figure
  grey_level grey = black;  // colour_push, colour_set, background
  double angle = 0;         // rotation_begin: degrees, counter-clockwise as the page is looked at
  double paper_width = 0, paper_height = 0;  // paper_size: TeX points
};

// Reads the text of one \special.
parsed_special parse_special(std::string_view text);

// The words of a text, split at white space.
std::vector<std::string_view> split_words(std::string_view text);

}  // namespace ninepin
