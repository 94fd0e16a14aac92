// Painting in colours other than black on a one-bit page: each grey is an ordered dither at the printer's
// dots, white clears what it covers, and figures rendered in grey are dithered in the same way.
#pragma once

#include <cstdint>
#include <vector>

#include "page/colour.h"
#include "page/page_image.h"

namespace ninepin {

struct font_entry;
struct font_library;

// Whether the dot at column x, bitmap row r is inked in the given grey: an 8 x 8 ordered dither, so that a
// grey of 1/64 inks one dot of each 64 and black inks them all.
bool dither_dot(grey_level grey, int x, int r);

// A rule in a colour: black sets the dots as fill_rectangle does; any other colour covers what is under it,
// inking the dots of its dither and clearing the others.
void shade_rectangle(page_image& image, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h,
                     grey_level grey);
// A character in a colour: darker than middle grey it is painted solid, as paint_character paints it;
// lighter, its dots take the dither of its grey and the rest of its shape is cleared.
void shade_character(page_image& image, font_library& fonts, font_entry& font, std::uint8_t code,
                     std::int16_t xcp, std::int16_t ycp, grey_level grey);
// The same for a raster whose leftmost column is `left` and whose top row is bitmap row `top`.
void shade_raster(page_image& image, const raster_view& ch, int left, int top, grey_level grey);
// Inks the dots of the dither of the grey wherever the page has none: a background under what is painted.
void shade_background(page_image& image, grey_level grey);

// A picture in grey levels, its top row first: 0 is black, 255 white.
struct grey_picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> levels;  // width x height
};

// Inks the dots where the picture is dark enough for its dither, the picture's top left pixel at column
// left, bitmap row top; its white leaves the page as it was.
void paint_grey_picture(page_image& image, const grey_picture& picture, int left, int top);

}  // namespace ninepin
