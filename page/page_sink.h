// Where the page interpreter sends what a page holds: the page's start, every character and rule at its
// place in page pixels, the \special texts it reads with where they came, the page's end, and the end of the
// printout.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/message_hold.h"
#include "page/colour.h"
#include "page/page_image.h"
#include "page/specials.h"

namespace ninepin {

// A character as the interpreter hands it to the sink: what its font's directory says of it, and its raster,
// read from the font's file the first time it is asked for. The sink sees neither the font nor its file.
class character_raster {
 public:
  // The raster ready to paint with its reference point at bitmap column x, bitmap row y (counted as painted,
  // and traced where the run asks), with its offsets; none where the character has none.
  struct placed {
    raster_view raster;
    std::int16_t xoffp = 0;
    std::int16_t yoffp = 0;
  };
  virtual const char_metrics& metrics() const = 0;
  virtual std::optional<placed> fetch(std::int16_t x, std::int16_t y) const = 0;

 protected:
  ~character_raster() = default;
};

// Where a \special came: the DVI position and the pixel position, offsets included, as for a character.
struct special_position {
  std::int32_t h = 0;   // DVI units from the page origin, to the right
  std::int32_t v = 0;   // DVI units from the page origin, downwards
  std::int16_t hh = 0;  // pixels across
  std::int16_t vv = 0;  // pixels down
};

// A turn that \rotatebox or angle= began and has not yet ended.
struct page_turn {
  double angle = 0;        // degrees, counter-clockwise as the page is looked at
  special_position about;  // the point it turns about
};

// Where a point of the page (in the page's pixels, x right and y down) lands: (a x + c y + e, b x + d y + f),
// as PostScript writes a matrix.
struct page_matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  bool operator==(const page_matrix&) const = default;
};

// A \special as the interpreter read it, with the state of the page's graphics after it.
struct special_event {
  const parsed_special& special;
  special_position at;
  grey_level colour = black;            // the colour that characters and rules are painted in from here on
  const std::vector<page_turn>& turns;  // the turns in force, outermost first
  double pixels_per_inch_across = 0;    // of the page's pixels, magnification included
  double pixels_per_inch_down = 0;
  std::string_view dvi_directory;  // where the DVI file is: figures are looked for beside it first
  // Whether \special{landscape} turns the page onto the paper: a quarter turn clockwise, in inches, that
  // puts the top left corner of the page as it is read at the top right corner of the paper, as dvips turns
  // it.
  bool landscape = false;
};

class page_sink {
 public:
  virtual ~page_sink() = default;
  // A new page with its TeX counters \count0..\count9.
  virtual void begin_page(const page_counters& counters) = 0;
  // The character with its reference point hh pixels from the left edge and vv pixels from the top; false
  // when it does not fit on the page, which then stays as it was.
  virtual bool character(const character_raster& character, std::int16_t hh, std::int16_t vv) = 0;
  // A rule of width x height pixels whose bottom left corner is at (hh, vv).
  virtual void rule(std::int16_t hh, std::int16_t vv, std::int16_t width, std::int16_t height) = 0;
  // Every \special of the page, in its order among the characters and rules.
  virtual void special(const special_event& event) = 0;
  virtual void end_page() = 0;
  // After the last page of the DVI file, also when its pages run into the postamble.
  virtual void end_printout() = 0;
};

}  // namespace ninepin
