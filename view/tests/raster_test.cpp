/*
 * Short printer streams are built from bytes, decoded into a page and drawn with render, and the
 * raster is compared with pictures in text or with expected sizes. The same pages go through
 * make_square, which resamples to equal resolution both ways, and through page_size and
 * square_size, whose answers must match the images drawn. In the graphics data the top bit of a
 * byte is the top pin, so 0x80 inks row 0 of a band and 0x01 row 7. A final test feeds random
 * streams through the whole chain.
 */
#include "view/page_raster.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "view/tests/test_streams.h"

namespace ninepin_view {
namespace {

using namespace ninepin_view::testing;

// For streams that give exactly one page. The checks are EXPECT because ASSERT returns without a
// value, which a function returning a page does not allow.
view_page page_of(const bytes& stream) {
  decode_result r = decode(stream);
  EXPECT_FALSE(r.error);
  EXPECT_EQ(r.pages.size(), 1u);
  return r.pages.front();
}

// The pixels of a corner of a raster as text, '#' for ink, one line per row.
std::string picture(const raster& r, int64_t columns, int64_t rows) {
  std::string s;
  for (int64_t y = 0; y < rows; ++y) {
    for (int64_t x = 0; x < columns; ++x) s += r.at(x, y) ? '#' : '.';
    s += '\n';
  }
  return s;
}

// 0x41 inks pins 1 and 7 of column 1, and 0x02 inks pin 6 of column 3. The line spacing of 24/216
// inch moves the second band down 8 rows, so its 0x01 lands on row 8 + 7 = 15.
TEST(Render, OneDensityIsOnePixelPerDot) {
  raster r = render(
      page_of(page_start + esc_star(0, {0x80, 0x41, 0x00, 0x02}) + cr_lf + esc_star(0, {0x01}) + page_end));
  EXPECT_EQ(r.dpi_x, 60);
  EXPECT_EQ(r.dpi_y, 72);
  EXPECT_EQ(picture(r, 5, 17),
            "#....\n"
            ".#...\n"
            ".....\n"
            ".....\n"
            ".....\n"
            ".....\n"
            "...#.\n"
            ".#...\n"
            ".....\n"
            ".....\n"
            ".....\n"
            ".....\n"
            ".....\n"
            ".....\n"
            ".....\n"
            "#....\n"
            ".....\n");
  EXPECT_EQ(r.ink_count(), 5u);
}

struct size_case {
  const char* what;
  bytes stream;
  int64_t width, height;
};

TEST(Render, ImageCoversTheLetterPageAndWhateverReachesBeyondIt) {
  // Letter paper is 8.5 x 11 inches, hence 510 x 792 at 60 x 72 and 2040 columns at 240. Twelve
  // feeds of one inch reach row 864, and pin 7 makes the last row 871, so the height is 872. Each
  // text cell is 6 columns wide here: after 86 spaces the x fills columns 516 to 521. ESC J 1
  // moves by 1/216 inch, off the 1/72 inch rows, so 11 inches need 2376 rows.
  const size_case cases[] = {
      {"blank page at 60 x 72", page_start + cr_lf + page_end, 510, 792},
      {"a dot in column 511 widens it", esc_star(0, zeros(511) + bytes{0x80}), 512, 792},
      {"a dot in column 509 does not", esc_star(0, zeros(509) + bytes{0x80}), 510, 792},
      {"240 x 72", esc_star(3, {0x80}), 2040, 792},
      {"graphics without dots set no grid", esc_star(3, {}), 510, 792},
      {"ink at 12 inches lengthens it", bytes{0x1B, '3', 216} + bytes(12, 0x0A) + esc_star(0, {0x01}), 510,
       872},
      {"paper moved without ink does not", bytes(100, 0x0A) + page_end, 510, 792},
      {"a text cell past the right edge widens it", bytes(86, 0x20) + text("x"), 522, 792},
      {"216 rows per inch", bytes{0x1B, 'J', 1} + esc_star(0, {0x80}), 510, 2376},
  };
  for (const size_case& c : cases) {
    view_page page = page_of(c.stream);
    raster_size size = page_size(page);
    EXPECT_EQ(size.width, c.width) << c.what;
    EXPECT_EQ(size.height, c.height) << c.what;
    raster r = render(page);
    EXPECT_EQ(r.width, c.width) << c.what;
    EXPECT_EQ(r.height, c.height) << c.what;
  }
}

// The 120 dpi column starts where the two coarse ones end, at 2/60 inch, which is column 4 of the
// finer grid. Its 0xC0 inks two pins, so it alone reaches row 1.
TEST(Render, CoarseDotsStaySolidOnAFinerGrid) {
  // 60 dpi dots at columns 0 and 1, then a 120 dpi dot: the grid is 120 dpi and each 60 dpi dot covers two
  // of its columns.
  raster r = render(page_of(esc_star(0, {0x80, 0x80}) + esc_star(1, {0xC0})));
  EXPECT_EQ(r.dpi_x, 120);
  EXPECT_EQ(picture(r, 6, 3),
            "#####.\n"
            "....#.\n"
            "......\n");
}

// In the second pass 0x40 is pin 1, three rows below the pass's start at row 1, so it covers rows
// 4 to 6 and leaves row 3 blank.
TEST(Render, RowsBetweenPinRowsUseA216Grid) {
  // The second pass is 1/216 inch lower: on the 216 grid every dot covers the three rows of its 1/72 inch
  // pin.
  raster r = render(page_of(esc_star(0, {0x80}) + bytes{0x0D, 0x1B, 'J', 1} + esc_star(0, {0x00, 0x40})));
  EXPECT_EQ(r.dpi_y, 216);
  EXPECT_EQ(picture(r, 3, 8),
            "#..\n"
            "#..\n"
            "#..\n"
            "...\n"
            ".#.\n"
            ".#.\n"
            ".#.\n"
            "...\n");
}

// The space draws nothing but moves one cell, so the outline of the A spans columns 6 to 11 and
// rows 0 to 8.
TEST(Render, TextCellsAreDrawnAsOutlines) {
  raster r = render(page_of(bytes{0x20} + text("A") + cr_lf));
  EXPECT_EQ(picture(r, 14, 10),
            "......######..\n"
            "......#....#..\n"
            "......#....#..\n"
            "......#....#..\n"
            "......#....#..\n"
            "......#....#..\n"
            "......#....#..\n"
            "......#....#..\n"
            "......######..\n"
            "..............\n");
}

// All four edges are inclusive. Each feed moves 3/216 inch, one row, so the first dot is on row 2
// and the second band starts on row 3. There is no carriage return, yet the right edge of 10
// requires the line feed itself to go back to column 0.
TEST(InkBox, HoldsEveryDotCell) {
  view_page page = page_of(bytes{0x1B, '3', 3} + bytes{0x0A, 0x0A} + esc_star(0, {0, 0, 0, 0x80}) +
                           bytes{0x0A} + esc_star(0, zeros(10) + bytes{0x01}));
  auto box = ink_box(page);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->left, 3);
  EXPECT_EQ(box->top, 2);
  EXPECT_EQ(box->right, 10);
  EXPECT_EQ(box->bottom, 3 + 7);
  // Text cells do not count as ink, although render() draws their outlines.
  EXPECT_FALSE(ink_box(page_of(text("no ink"))));
}

TEST(Square, EveryPixelTakesTheInkUnderItsCentre) {
  // A pattern with columns and rows of every phase, on a 60 x 72 grid: squared to 72 x 72.
  bytes line;
  for (int x = 0; x < 40; ++x) line.push_back(static_cast<uint8_t>((x * 37) & 0xFF));
  raster source = render(page_of(esc_star(0, line) + cr_lf + esc_star(0, line)));
  raster square = make_square(source);
  EXPECT_EQ(square.dpi_x, 72);
  EXPECT_EQ(square.dpi_y, 72);
  EXPECT_EQ(square.width, 612);  // 8.5 inches
  EXPECT_EQ(square.height, 792);
  // The centre of square pixel x is at (2x + 1) / 144 inch, which times 60 gives the source
  // column. Pixels 2 and 3 come out at 2.08 and 2.92, so both show column 2, and every five source
  // columns fill six square ones.
  for (int64_t y = 0; y < square.height; ++y)
    for (int64_t x = 0; x < square.width; ++x)
      ASSERT_EQ(square.at(x, y), source.at((2 * x + 1) * 60 / 144, y)) << x << "," << y;
  // Every source column is seen by some square column: no dot is lost.
  std::vector<bool> seen(static_cast<std::size_t>(source.width), false);
  for (int64_t x = 0; x < square.width; ++x) seen[static_cast<std::size_t>((2 * x + 1) * 60 / 144)] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0);
}

TEST(Square, SizeMatchesTheResampledImage) {
  // The first and third sizes do not scale to whole numbers: 512 columns at 60 dpi become 614.4 at
  // 72. Both functions must therefore round alike.
  const bytes streams[] = {
      esc_star(0, zeros(511) + bytes{0x80}),                                             // 60 x 72, 512 wide
      bytes{0x1B, 'J', 1} + esc_star(1, {0x80}),                                         // 120 x 216
      esc_star(3, {0x80}) + bytes{0x1B, '3', 216} + bytes(14, 0x0A) + esc_star(3, {1}),  // 240 x 72, long
  };
  for (const bytes& s : streams) {
    view_page page = page_of(s);
    raster square = make_square(render(page));
    raster_size size = square_size(page);
    EXPECT_EQ(square.width, size.width);
    EXPECT_EQ(square.height, size.height);
    EXPECT_EQ(square.dpi_x, std::max(page.grid_x, page.grid_y));
  }
  // Square columns 0 and 1 have centres at 0.28 and 0.83 of a source column, so both show the dot,
  // while column 2 is at 1.39 and stays white. ESC J 1 leaves row 0 empty.
  raster tall = make_square(render(page_of(bytes{0x1B, 'J', 1} + esc_star(1, {0x80}))));
  EXPECT_EQ(tall.width, 1836);  // 8.5 inches at 216
  EXPECT_EQ(tall.height, 2376);
  // A dot of 1/120 by 1/72 inch becomes about 2 by 3 pixels at 216.
  EXPECT_EQ(picture(tall, 3, 5),
            "...\n"
            "##.\n"
            "##.\n"
            "##.\n"
            "...\n");
}

TEST(Square, AnAlreadySquareImageIsUnchanged) {
  raster source = render(page_of(esc_star(5, {0x80, 0x3C, 0x01})));
  ASSERT_EQ(source.dpi_x, 72);
  raster square = make_square(source);
  EXPECT_EQ(square.width, source.width);
  EXPECT_EQ(square.height, source.height);
  // Comparing the stored bits also covers the padding at the end of each row.
  EXPECT_EQ(square.bits, source.bits);
}

TEST(Robustness, RandomStreamsDecodeAndDrawWithoutHarm) {
  // Bytes drawn mostly from the command alphabet, so that commands, counts and data interleave in every way.
  const uint8_t alphabet[] = {0x1B, '*', 'K',  'L',  'Y',  'Z',  'J',  '3', 'A',  'D',  'l',
                              'Q',  'P', '@',  '0',  '1',  '2',  0,    1,   2,    3,    4,
                              5,    6,   0x0D, 0x0A, 0x0C, 0x09, 0x20, 'a', 0x80, 0xA0, 0xFF};
  // The fixed seed repeats the same streams on each run, so a failure can be reproduced.
  std::mt19937 random(7);
  // The upper bound is inclusive: an index equal to the alphabet's size stands for a byte drawn
  // from the full range.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet), length(0, 400);
  std::uniform_int_distribution<int> any(0, 255);
  std::size_t faults = 0, pages = 0;
  for (int i = 0; i < 3000; ++i) {
    bytes stream(length(random));
    for (uint8_t& b : stream) {
      std::size_t k = pick(random);
      b = k == sizeof alphabet ? static_cast<uint8_t>(any(random)) : alphabet[k];
    }
    decode_result r = decode(stream);
    if (r.error) {
      ++faults;
      // The offset may equal the stream's length, which is one past the last byte.
      EXPECT_LE(r.error->offset, stream.size());
      EXPECT_FALSE(r.error->message.empty());
    }
    // Pages are checked even when the stream ended in an error.
    for (const view_page& page : r.pages) {
      ++pages;
      raster_size size = page_size(page);
      if (size.width * size.height > max_raster_pixels)
        continue;  // refused before drawing, as the program does
      raster image = render(page);
      raster square = make_square(image);
      EXPECT_EQ(square.stride() * square.height, static_cast<int64_t>(square.bits.size()));
      for (const dot& d : page.dots()) EXPECT_TRUE(image.at(dot_cell(page, d).left, dot_cell(page, d).top));
    }
  }
  // The mix must exercise both outcomes to mean anything.
  EXPECT_GT(faults, 100u);
  EXPECT_GT(pages, 100u);
}

}  // namespace
}  // namespace ninepin_view
