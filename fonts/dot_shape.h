// The shape of the dots a page is painted in, which a font's pixels must match.
#pragma once

namespace ninepin {

// Fonts for dots that are not square are kept apart, in directories named after both resolutions.
struct font_dot_shape {
  int across = 1;  // dots per inch across, as a ratio to down: equal for square dots
  int down = 1;
  bool aspect_checked = false;  // a font file made for dots of another shape is refused

  bool square() const { return across == down; }
};

}  // namespace ninepin
