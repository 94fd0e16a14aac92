/*
 * Paints rules, characters and grey pictures dot by dot on a one-bit page by asking the halftone
 * whether a grey strikes a given place. That question is put with page coordinates rather than
 * coordinates inside the shape, so neighbouring shapes of one grey share one continuous pattern.
 * Rules and rasters write both answers, which clears what they cover, while backgrounds and
 * pictures write ink alone. Black or dark shapes that would break up under a pattern go to the
 * solid painters instead.
 */
#include "page/shading.h"

#include <algorithm>
#include <array>

#include "fonts/font_library.h"

namespace ninepin {

namespace {

bool inside(const page_image& image, int x, int r) {
  return x >= 0 && x < image.columns && r >= 0 && r < image.rows;
}

void set_dot(page_image& image, int x, int r, bool ink) {
  // The leftmost dot of a word is its highest bit: x = 33 falls in word 1 under 1u << 30. Nothing
  // is clipped here, so callers must pass a place inside the image.
  std::uint32_t& word = image.row(r)[x / 32];
  const std::uint32_t bit = 1u << (31 - x % 32);
  if (ink) {
    word |= bit;
    image.note_ink(r, r);
  } else {
    word &= ~bit;
  }
}

bool raster_dot(const raster_view& ch, int column, int row) {
  const std::uint32_t word = ch.words[static_cast<std::size_t>(row * raster_row_words(ch.wp) + column / 32)];
  return (word >> (31 - column % 32)) & 1u;
}

}  // namespace

void shade_rectangle(page_image& image, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h,
                     grey_level grey, const halftone& tone) {
  // A dark rule is kept solid when either side is under one tile, so a long thin line counts too.
  if (grey == black || (grey < middle_grey && std::min(w, h) < halftone::tile)) {
    fill_rectangle(image, x, y, w, h);
    return;
  }
  if (w <= 0 || h <= 0) return;
  for (int r = y < 0 ? 0 : y; r < y + h && r < image.rows; ++r)
    for (int c = x < 0 ? 0 : x; c < x + w && c < image.columns; ++c)
      set_dot(image, c, r, tone.strikes(grey, c, r));
}

void shade_raster(page_image& image, const raster_view& ch, int left, int top, grey_level grey,
                  const halftone& tone) {
  for (int k = 0; k < ch.hp; ++k)
    for (int j = 0; j < ch.wp; ++j) {
      // Raster rows run downwards while bitmap rows count upwards, hence the subtraction.
      const int x = left + j, r = top - k;
      if (inside(image, x, r) && raster_dot(ch, j, k)) set_dot(image, x, r, tone.strikes(grey, x, r));
    }
}

void shade_character(page_image& image, font_library& fonts, font_entry& font, std::uint8_t code,
                     std::int16_t reference_x, std::int16_t reference_y, grey_level grey,
                     const halftone& tone) {
  if (grey < middle_grey) {
    paint_character(image, fonts, font, code, reference_x, reference_y);
    return;
  }
  const char_entry* ch = raster_to_paint(fonts, font, code, reference_x, reference_y);
  if (ch == nullptr) return;
  shade_raster(image, view_of(*ch), reference_x - ch->xoffp, reference_y + ch->yoffp, grey, tone);
}

void shade_background(page_image& image, grey_level grey, const halftone& tone) {
  if (tone.struck_for(grey) == 0) return;
  for (int r = 0; r < image.rows; ++r)
    for (int x = 0; x < image.columns; ++x)
      if (tone.strikes(grey, x, r)) set_dot(image, x, r, true);
}

void paint_grey_picture(page_image& image, const grey_picture& picture, int left, int top,
                        const halftone& tone) {
  for (int k = 0; k < picture.height; ++k)
    for (int j = 0; j < picture.width; ++j) {
      const int x = left + j, r = top - k;
      const std::uint8_t level = picture.levels[static_cast<std::size_t>(k) * picture.width + j];
      // Level 255 is skipped before the halftone is asked, so paper white never inks a dot.
      if (level != 255 && inside(image, x, r) && tone.strikes(level / 255.0, x, r))
        set_dot(image, x, r, true);
    }
}

}  // namespace ninepin
