// Unit-test support for painting: a fresh page image and a hand-made font whose rasters are given as
// pictures.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/messages.h"
#include "driver/options.h"
#include "driver/settings.h"
#include "dvi/dvi_file.h"
#include "dvi/positions.h"
#include "dvi/postamble.h"
#include "fonts/font_files.h"
#include "fonts/font_table.h"
#include "fonts/raster.h"
#include "page/bitmap.h"
#include "state_support.h"
#include "test_support.h"

namespace ninepin::testing {

// Resets everything that painting reads, with a blank page image and no font.
inline void reset_page_state() {
  reset_translator_state();
  getbmap();
  clear_bitmap();
  position = position_state{};
  dvi.x_offset_pixels = 0;
  dvi.y_offset_pixels = 0;
  postamble.pixels_per_dvi_unit = 0.01;
}

// Gives character `code` a raster drawn as rows of "X" (black) and "." (white), top row first.
inline void draw_character(font_entry& font, std::uint8_t code, const std::vector<std::string>& rows,
                           std::int16_t xoffp, std::int16_t yoffp) {
  char_entry& ch = font.chars[code];
  ch.hp = static_cast<std::int16_t>(rows.size());
  ch.wp = static_cast<std::int16_t>(rows.empty() ? 0 : rows[0].size());
  ch.xoffp = xoffp;
  ch.yoffp = yoffp;
  int words = raster_row_words(ch.wp);
  ch.raster.reset(new std::uint32_t[static_cast<std::size_t>(words * ch.hp)]());
  ch.raster_words = words * ch.hp;
  for (int r = 0; r < ch.hp; ++r)
    for (int x = 0; x < ch.wp; ++x)
      if (rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(x)] == 'X')
        ch.raster[static_cast<std::size_t>(r * words + x / 32)] |= 0x80000000u >> (x % 32);
}

// The page image between columns x0..x1 - 1 and page rows p0..p1 - 1 as "X" and "." rows.
inline std::vector<std::string> page_picture(int x0, int x1, int p0, int p1) {
  std::vector<std::string> picture;
  for (int p = p0; p < p1; ++p) {
    std::string row;
    for (int x = x0; x < x1; ++x) row += bitmap_pixel(x, bitmap_rows - p) ? 'X' : '.';
    picture.push_back(row);
  }
  return picture;
}

inline int ink_count() {
  int n = 0;
  for (int r = 0; r < bitmap_rows; ++r)
    for (int x = 0; x < bitmap_columns; ++x) n += bitmap_pixel(x, r);
  return n;
}

}  // namespace ninepin::testing
