// A page kept as the steps that paint it, in the order the interpreter met them, so that it can be painted
// later, on another thread, from the steps alone: the rasters and pictures they name are the run's, and stay
// as they are while the page waits.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "page/colour.h"
#include "page/page_image.h"
#include "page/shading.h"

namespace ninepin {

struct paint_step {
  enum class kind : std::uint8_t { character, shaded_character, rule, picture };
  kind what = kind::character;
  std::int16_t width = 0;   // rule: columns
  std::int16_t height = 0;  // rule: rows
  std::int32_t x = 0;       // the leftmost column
  std::int32_t y = 0;       // character, picture: the top bitmap row; rule: the bottom one
  grey_level grey = black;  // shaded_character, rule
  union {
    const std::uint32_t* raster_words;  // character, shaded_character; its size in width and height
    const grey_picture* picture;        // picture
  };
};

// A character in a colour, its raster's top left pixel at column x, bitmap row y: solid when darker than
// middle grey, as shade_character paints it.
inline paint_step character_step(const raster_view& raster, int x, int y, grey_level grey) {
  paint_step step;
  step.what = grey < middle_grey ? paint_step::kind::character : paint_step::kind::shaded_character;
  step.width = raster.wp;
  step.height = raster.hp;
  step.x = x;
  step.y = y;
  step.grey = grey;
  step.raster_words = raster.words;
  return step;
}
// A rule in a colour, as shade_rectangle paints it: its bottom left pixel at column x, bitmap row y.
paint_step rule_step(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                     grey_level grey);
// A picture as paint_grey_picture paints it: its top left pixel at column x, bitmap row y.
paint_step picture_step(const grey_picture& picture, int x, int y);

// Paints one step into the image, its greys in the halftone.
inline void apply_step(page_image& image, const paint_step& step, const halftone& tone) {
  const raster_view raster{step.raster_words, step.width, step.height};
  switch (step.what) {
    case paint_step::kind::character:
      paint_raster(image, raster, step.x, step.y);
      return;
    case paint_step::kind::shaded_character:
      shade_raster(image, raster, step.x, step.y, step.grey, tone);
      return;
    case paint_step::kind::rule:
      shade_rectangle(image, static_cast<std::int16_t>(step.x), static_cast<std::int16_t>(step.y), step.width,
                      step.height, step.grey, tone);
      return;
    case paint_step::kind::picture:
      paint_grey_picture(image, *step.picture, step.x, step.y, tone);
      return;
  }
}

struct page_recording {
  std::vector<paint_step> steps;
  grey_level background = white;  // under everything, once the steps are painted
  // The pictures its steps paint, held while the page waits: the renderer may let them go meanwhile.
  std::vector<std::shared_ptr<const grey_picture>> pictures;
};

// The page the recording holds, on a blank image of the page's size.
void paint_recording(page_image& image, const page_recording& page, const halftone& tone);

}  // namespace ninepin
