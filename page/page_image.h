// The page image: rows of one-bit pixels of the size the device gives, painted with character rasters and
// rules. It knows nothing of the device itself.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>

#include "fonts/font_table.h"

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
  // The bitmap rows that may hold ink, kept for clear_bitmap and the band writer: every row below
  // lowest_ink or above highest_ink is blank, rows between may be blank too; empty (lowest_ink >
  // highest_ink) while the image is blank. paint_character and fill_rectangle widen it by the rows they
  // reach, clear_bitmap empties it. Whoever sets pixels through row() itself widens it with note_ink.
  static constexpr int no_ink_low = std::numeric_limits<int>::max(), no_ink_high = -1;  // the empty range
  int lowest_ink = no_ink_low;                                                          // bitmap row
  int highest_ink = no_ink_high;                                                        // bitmap row

  std::uint32_t* row(int r) { return page_bitmap.get() + static_cast<std::ptrdiff_t>(r) * row_words; }
  const std::uint32_t* row(int r) const {
    return page_bitmap.get() + static_cast<std::ptrdiff_t>(r) * row_words;
  }
  // Whether any row may hold ink; while not, the image is blank.
  bool has_ink() const { return lowest_ink <= highest_ink; }
  // The lowest and highest bitmap row that may hold ink (only meaningful while has_ink()).
  int lowest_inked_row() const { return lowest_ink; }
  int highest_inked_row() const { return highest_ink; }
  // Records that rows low..high (bitmap rows, low <= high, both inside the bitmap) may hold ink.
  void note_ink(int low, int high) {
    if (low < lowest_ink) lowest_ink = low;
    if (high > highest_ink) highest_ink = high;
  }
};

// A character's raster as painting reads it: hp rows of (wp + 31) / 32 words, top row first, held by the
// font's records while any page that paints it is unprinted.
struct raster_view {
  const std::uint32_t* words = nullptr;
  std::int16_t wp = 0;
  std::int16_t hp = 0;
};

// The raster of a character record that has one.
inline raster_view view_of(const char_entry& ch) {
  return {ch.raster.get(), ch.wp, ch.hp};
}

// Allocates the bitmap at the given size, blank: an image already allocated at that size is kept as it is,
// one of another size (a document on other paper) is replaced.
void allocate_page_image(run_context& run, page_image& image, std::int16_t rows, std::int16_t columns);
// Clears the rows that may hold ink (the others are blank already) and empties the record of them.
void clear_bitmap(page_image& image);
// Sets the pixels of columns x..x + w - 1 and rows y..y + h - 1 (y the bottom row) that lie in the bitmap.
void fill_rectangle(page_image& image, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h);
// Clears every pixel right of the first `columns` columns and below the top `rows` rows: what lies beyond the
// paper.
void clear_beyond(page_image& image, int columns, int rows);
// The raster of character code of the font, loaded when it has none, ready to paint with its reference point
// at bitmap column reference_x, bitmap row reference_y (counted as painted, and traced when asked); null when
// it has none.
const char_entry* raster_to_paint(font_library& fonts, font_entry& font, std::uint8_t code,
                                  std::int16_t reference_x, std::int16_t reference_y);
// ORs the raster into the bitmap, its top row at bitmap row top_row and its leftmost pixel at column xcorner;
// pixels outside the bitmap are dropped.
void paint_raster(page_image& image, const raster_view& ch, int xcorner, int top_row);
// Paints character code of the font with its reference point at bitmap column reference_x, bitmap row
// reference_y, loading its raster first when it has none.
void paint_character(page_image& image, font_library& fonts, font_entry& font, std::uint8_t code,
                     std::int16_t reference_x, std::int16_t reference_y);

// Whether pixel (column x, bitmap row r) is set; false outside the bitmap.
bool bitmap_pixel(const page_image& image, int x, int r);

}  // namespace ninepin
