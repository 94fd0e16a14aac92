// The page image: 792 rows of 512 one-bit pixels, painted with character rasters and rules.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace ninepin {

inline constexpr int bitmap_rows = 792;
inline constexpr int bitmap_columns = 512;
inline constexpr int bitmap_row_words = bitmap_columns / 32;
inline constexpr int bitmap_row_bytes = bitmap_row_words * 4;

using bitmap_row = std::array<std::uint32_t, bitmap_row_words>;

struct page_image_state {
  // Row r holds page row 792 - r; column x is bit 31 - (x mod 32) of word x / 32. Allocated once per run.
  std::array<std::unique_ptr<bitmap_row>, bitmap_rows> page_bitmap;
  std::int16_t xcp = 0;  // bitmap column of the reference point of the character being painted
  std::int16_t ycp = 0;  // bitmap row of that reference point
};

extern page_image_state page_image;

void getbmap();
void prepare_page_image();
void clear_bitmap();
// Sets the pixels of columns x..x + w - 1 and rows y..y + h - 1 (y the bottom row) that lie in the bitmap.
void fill_rectangle(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h);
// Paints character code of current_font with its reference point at (xcp, ycp).
void dispchar(std::uint8_t code);

// Whether pixel (column x, bitmap row r) is set; false outside the bitmap.
bool bitmap_pixel(int x, int r);

}  // namespace ninepin
