/*
 * Builds paint steps for rules and pictures, and replays a recording's steps in order.
 */
#include "page/page_recording.h"

namespace ninepin {

paint_step rule_step(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                     grey_level grey) {
  paint_step step;
  step.what = paint_step::kind::rule;
  step.width = width;
  step.height = height;
  step.x = x;
  step.y = y;
  step.grey = grey;
  // Set although a rule has no pointer: apply_step copies the union before looking at the kind.
  step.picture = nullptr;
  return step;
}

paint_step picture_step(const grey_picture& picture, int x, int y) {
  paint_step step;
  step.what = paint_step::kind::picture;
  step.x = x;
  step.y = y;
  // Not owned: page_recording::pictures must hold it until painting.
  step.picture = &picture;
  return step;
}

void paint_recording(page_image& image, const page_recording& page, const halftone& tone) {
  // Removes ink left by an earlier page.
  clear_bitmap(image);
  for (const paint_step& step : page.steps) apply_step(image, step, tone);
  shade_background(image, page.background, tone);
}

}  // namespace ninepin
