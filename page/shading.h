// Painting in colours other than black on a one-bit page: each grey is the halftone's for the printed dot,
// white clears what it covers, and figures rendered in grey are halftoned in the same way.
#pragma once

#include <cstdint>
#include <vector>

#include "page/colour.h"
#include "page/halftone.h"
#include "page/page_image.h"

namespace ninepin {

struct font_entry;
struct font_library;

// A rule in a colour: black sets the dots as fill_rectangle does, and so does a colour darker than middle
// grey on a rule thinner than the halftone's tile (a coloured line stays a line); any other covers what is
// under it, striking the places of its halftone and clearing the others.
void shade_rectangle(page_image& image, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h,
                     grey_level grey, const halftone& tone);
// A character in a colour: darker than middle grey it is painted solid, as paint_character paints it;
// lighter, its dots take the halftone of its grey and the rest of its shape is cleared.
void shade_character(page_image& image, font_library& fonts, font_entry& font, std::uint8_t code,
                     std::int16_t reference_x, std::int16_t reference_y, grey_level grey,
                     const halftone& tone);
// The same for a raster whose leftmost column is `left` and whose top row is bitmap row `top`.
void shade_raster(page_image& image, const raster_view& ch, int left, int top, grey_level grey,
                  const halftone& tone);
// Strikes the places of the halftone of the grey wherever the page has none: a background under what is
// painted.
void shade_background(page_image& image, grey_level grey, const halftone& tone);

// A picture in grey levels, its top row first: 0 is black, 255 white.
struct grey_picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> levels;  // width x height
};

// Inks the dots where the picture is dark enough for its halftone, the picture's top left pixel at column
// left, bitmap row top; its white leaves the page as it was.
void paint_grey_picture(page_image& image, const grey_picture& picture, int left, int top,
                        const halftone& tone);

}  // namespace ninepin
