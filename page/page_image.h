// The page image: rows of one-bit pixels of the size the device gives, painted with character rasters and
// rules. It knows nothing of the device itself.
#pragma once

#include <cstdint>
#include <memory>

namespace ninepin {

struct font_entry;
struct font_library;
struct run_context;

struct page_image {
  std::int16_t rows = 0;     // bitmap rows; row r holds page row rows - r, so row 0 is the bottom of the page
  std::int16_t columns = 0;  // pixels across, a multiple of 32
  int row_words = 0;         // words per row: column x is bit 31 - (x mod 32) of word x / 32
  std::unique_ptr<std::uint32_t[]>
      page_bitmap;  // rows x row_words words, row 0 first; allocated once per run

  std::uint32_t* row(int r) { return page_bitmap.get() + static_cast<std::ptrdiff_t>(r) * row_words; }
  const std::uint32_t* row(int r) const {
    return page_bitmap.get() + static_cast<std::ptrdiff_t>(r) * row_words;
  }
};

// Allocates the bitmap at the given size, once: an image already allocated is kept.
void getbmap(run_context& run, page_image& image, std::int16_t rows, std::int16_t columns);
void clear_bitmap(page_image& image);
// Sets the pixels of columns x..x + w - 1 and rows y..y + h - 1 (y the bottom row) that lie in the bitmap.
void fill_rectangle(page_image& image, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h);
// Paints character code of the font with its reference point at bitmap column xcp, bitmap row ycp, loading
// its raster first when it has none.
void dispchar(page_image& image, font_library& fonts, font_entry& font, std::uint8_t code, std::int16_t xcp,
              std::int16_t ycp);

// Whether pixel (column x, bitmap row r) is set; false outside the bitmap.
bool bitmap_pixel(const page_image& image, int x, int r);

}  // namespace ninepin
