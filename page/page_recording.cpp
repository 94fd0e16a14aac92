#include "page/page_recording.h"

namespace ninepin {

namespace {

raster_view raster_of(const paint_step& step) {
  return {step.raster_words, step.width, step.height};
}

}  // namespace

paint_step rule_step(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                     grey_level grey) {
  paint_step step;
  step.what = paint_step::kind::rule;
  step.width = width;
  step.height = height;
  step.x = x;
  step.y = y;
  step.grey = grey;
  step.picture = nullptr;
  return step;
}

paint_step picture_step(const grey_picture& picture, int x, int y) {
  paint_step step;
  step.what = paint_step::kind::picture;
  step.x = x;
  step.y = y;
  step.picture = &picture;
  return step;
}

void paint(page_image& image, const paint_step& step) {
  switch (step.what) {
    case paint_step::kind::character:
      paint_raster(image, raster_of(step), step.x, step.y);
      return;
    case paint_step::kind::shaded_character:
      shade_raster(image, raster_of(step), step.x, step.y, step.grey);
      return;
    case paint_step::kind::rule:
      shade_rectangle(image, static_cast<std::int16_t>(step.x), static_cast<std::int16_t>(step.y), step.width,
                      step.height, step.grey);
      return;
    case paint_step::kind::picture:
      paint_grey_picture(image, *step.picture, step.x, step.y);
      return;
  }
}

void paint_recording(page_image& image, const page_recording& page) {
  clear_bitmap(image);
  for (const paint_step& step : page.steps) paint(image, step);
  shade_background(image, page.background);
}

}  // namespace ninepin
