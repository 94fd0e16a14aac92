// Painting the page image: rules as rectangles and characters as rasters, clipped at the edges.
#include <gtest/gtest.h>

#include "page_support.h"
#include "picture_stand_in.h"

namespace ninepin {
namespace {

using testing::draw_character;

class bitmap_test : public ::testing::Test {
 protected:
  // Columns set in bitmap row r, as a list.
  std::vector<int> columns_in_row(int r) {
    std::vector<int> xs;
    for (int x = 0; x < image.columns; ++x)
      if (bitmap_pixel(x, r)) xs.push_back(x);
    return xs;
  }
  std::vector<int> span(int from, int to) {
    std::vector<int> xs;
    for (int x = from; x <= to; ++x) xs.push_back(x);
    return xs;
  }
  void paint(std::uint8_t code, int xcp, int ycp) {
    paint_character(image, page.fonts, font, code, static_cast<std::int16_t>(xcp),
                    static_cast<std::int16_t>(ycp));
  }
  void fill_rectangle(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h) {
    ninepin::fill_rectangle(image, x, y, w, h);
  }
  bool bitmap_pixel(int x, int r) const { return ninepin::bitmap_pixel(image, x, r); }
  int ink_count() const { return testing::ink_count(image); }
  std::vector<std::string> page_picture(int x0, int x1, int p0, int p1) const {
    return testing::page_picture(image, x0, x1, p0, p1);
  }

  font_entry font;  // outlives the run's font library, which may still point at it
  testing::image_run page;
  page_image& image = page.image;
};

struct rectangle_case {
  const char* name;
  int x, w;
  int first, last;  // columns expected in row 100
};

class rectangle_test : public bitmap_test, public ::testing::WithParamInterface<rectangle_case> {};

TEST_P(rectangle_test, FillsExactlyTheColumnsInside) {
  const auto& c = GetParam();
  fill_rectangle(static_cast<std::int16_t>(c.x), 100, static_cast<std::int16_t>(c.w), 1);
  EXPECT_EQ(columns_in_row(100), span(c.first, c.last));
  EXPECT_EQ(ink_count(), c.last - c.first + 1);
}

INSTANTIATE_TEST_SUITE_P(columns, rectangle_test,
                         ::testing::Values(rectangle_case{"InsideOneWord", 35, 3, 35, 37},
                                           rectangle_case{"CutAtTheRightEdge", 500, 40, 500, 511},
                                           rectangle_case{"CutAtTheLeftEdge", -10, 20, 0, 9},
                                           rectangle_case{"WholeWords", 32, 64, 32, 95},
                                           rectangle_case{"AcrossWords", 30, 40, 30, 69},
                                           rectangle_case{"WholeRow", -5, 600, 0, 511},
                                           rectangle_case{"LastColumn", 511, 1, 511, 511},
                                           rectangle_case{"WordStartToEnd", 0, 32, 0, 31}),
                         testing::case_name());

// What lies beyond the paper goes: the columns right of it in every row, whatever the word they share, and
// every row under its foot.
TEST_F(bitmap_test, ClearingBeyondThePaperLeavesOnlyWhatIsOnIt) {
  struct clip_case {
    int columns, rows;  // the paper, in dots
    int ink;            // dots left, of a page inked whole
  };
  fill_rectangle(0, 0, image.columns, image.rows);
  const int whole = ink_count();
  const clip_case cases[] = {
      {image.columns, image.rows, whole},
      {500, image.rows, 500 * image.rows},
      {448, image.rows - 10, 448 * (image.rows - 10)},
      {1, 1, 1},
      {0, image.rows, 0},
  };
  for (const clip_case& c : cases) {
    fill_rectangle(0, 0, image.columns, image.rows);
    clear_beyond(image, c.columns, c.rows);
    EXPECT_EQ(ink_count(), c.ink) << c.columns << " x " << c.rows;
    if (c.columns > 0 && c.rows > 0) {
      EXPECT_TRUE(bitmap_pixel(c.columns - 1, image.rows - c.rows)) << c.columns;
      EXPECT_TRUE(bitmap_pixel(0, image.rows - 1)) << c.columns;
    }
    if (c.columns < image.columns) {
      EXPECT_FALSE(bitmap_pixel(c.columns, image.rows - 1)) << c.columns;
    }
    if (c.rows < image.rows) {
      EXPECT_FALSE(bitmap_pixel(0, image.rows - 1 - c.rows)) << c.rows;
    }
  }
}

TEST_F(bitmap_test, RectanglesOutsideThePagePaintNothing) {
  fill_rectangle(-10, 100, 10, 5);
  fill_rectangle(512, 100, 10, 5);
  fill_rectangle(0, 792, 10, 5);
  fill_rectangle(0, -5, 10, 5);
  fill_rectangle(100, 100, -50, 5);  // a width that wrapped in 16 bits
  fill_rectangle(100, 100, 5, -3);
  EXPECT_EQ(ink_count(), 0);
}

TEST_F(bitmap_test, RectangleRowsAreClippedTopAndBottom) {
  fill_rectangle(0, -2, 1, 4);   // rows -2..1
  fill_rectangle(1, 790, 1, 4);  // rows 790..793
  EXPECT_TRUE(bitmap_pixel(0, 0) && bitmap_pixel(0, 1) && !bitmap_pixel(0, 2));
  EXPECT_TRUE(bitmap_pixel(1, 790) && bitmap_pixel(1, 791));
  EXPECT_EQ(ink_count(), 4);
}

// The reference point of the character is marked "+" in the comments: column xoffp of row yoffp.
const std::vector<std::string> glyph = {
    "XX..X", ".XXX.",
    "X...X",  // reference row (yoffp 2)
    "..X..",  // descender
};

TEST_F(bitmap_test, CharacterLandsWithItsReferencePointOnXcpYcp) {
  draw_character(font, 'a', glyph, 1, 2);
  paint('a', 101, 792 - 50);  // page row 50
  EXPECT_EQ(page_picture(100, 105, 48, 52), glyph);
  paint('a', 200, 792 - 50);
  EXPECT_EQ(page_picture(199, 204, 48, 52), glyph);
}

TEST_F(bitmap_test, CharacterIsCutAtTheLeftEdge) {
  std::vector<std::string> wide = {std::string(40, 'X')};
  wide[0][5] = '.';
  draw_character(font, 'w', wide, 0, 0);
  paint('w', -5, 400);
  std::vector<int> expected = span(1, 34);
  EXPECT_EQ(columns_in_row(400), expected);
}

TEST_F(bitmap_test, CharacterIsCutAtTheRightEdge) {
  draw_character(font, 'w', {std::string(40, 'X')}, 0, 0);
  paint('w', 500, 400);
  EXPECT_EQ(columns_in_row(400), span(500, 511));
  EXPECT_EQ(ink_count(), 12);
}

TEST_F(bitmap_test, DescenderBelowTheBottomRowIsDropped) {
  draw_character(font, 'a', glyph, 1, 2);
  paint('a', 101, 0);
  EXPECT_EQ(columns_in_row(0), (std::vector<int>{100, 104}));
  EXPECT_EQ(columns_in_row(1), (std::vector<int>{101, 102, 103}));
  EXPECT_EQ(ink_count(), 3 + 2 + 3);
}

TEST_F(bitmap_test, CharacterWithoutPixelsPaintsNothing) {
  font.chars.writable('e').wp = 0;
  font.chars.writable('e').hp = 7;
  paint('e', 100, 100);
  EXPECT_EQ(ink_count(), 0);
  EXPECT_FALSE(font.chars['e'].raster);
}

// The record of the rows that may hold ink: the rows that characters and rules reached inside the bitmap.
// Clearing empties it and leaves the whole image blank.
TEST_F(bitmap_test, InkedRowsAreTheRowsReachedAndClearingEmptiesThem) {
  draw_character(font, 'a', {"X", ".", "X"}, 0, 0);  // bitmap rows ycp - 2..ycp
  EXPECT_FALSE(image.has_ink());
  paint('a', 40, -1);             // wholly below the bottom row
  fill_rectangle(600, 30, 5, 5);  // right of the page
  EXPECT_FALSE(image.has_ink());
  paint('a', 40, 500);
  ASSERT_TRUE(image.has_ink());
  EXPECT_EQ(image.lowest_inked_row(), 498);
  EXPECT_EQ(image.highest_inked_row(), 500);
  fill_rectangle(10, 20, 5, 3);
  EXPECT_EQ(image.lowest_inked_row(), 20);
  EXPECT_EQ(image.highest_inked_row(), 500);
  paint('a', 40, 1);  // cut at the bottom row
  EXPECT_EQ(image.lowest_inked_row(), 0);
  fill_rectangle(0, static_cast<std::int16_t>(image.rows - 2), 10, 10);  // cut at the top row
  EXPECT_EQ(image.highest_inked_row(), image.rows - 1);
  EXPECT_EQ(ink_count(), 2 + 15 + 1 + 20);
  clear_bitmap(image);
  EXPECT_FALSE(image.has_ink());
  EXPECT_EQ(ink_count(), 0);
}

TEST_F(bitmap_test, RasterWordsShiftAcrossBitmapWords) {
  std::vector<std::string> rows = {"X" + std::string(31, '.') + "X" + std::string(6, '.') + "X"};
  draw_character(font, 'k', rows, 0, 0);
  for (int start : {0, 1, 31, 32, 33, 470}) {
    clear_bitmap(image);
    paint('k', start, 300);
    EXPECT_EQ(columns_in_row(300), (std::vector<int>{start, start + 32, start + 39})) << start;
  }
}

// Every start column where the raster's 40 columns fit: inner places and those next to the right edge, at
// each of the 32 shifts, paint the raster's own columns and nothing beside them.
TEST_F(bitmap_test, RasterLandsWholeAtEveryColumn) {
  std::string pattern = "XX.X" + std::string(28, '.') + "X.XXXX.X";
  draw_character(font, 'k', {pattern}, 0, 0);
  for (int start = 0; start + static_cast<int>(pattern.size()) <= image.columns; ++start) {
    clear_bitmap(image);
    paint('k', start, 300);
    std::vector<int> expected;
    for (int i = 0; i < static_cast<int>(pattern.size()); ++i)
      if (pattern[static_cast<std::size_t>(i)] == 'X') expected.push_back(start + i);
    EXPECT_EQ(columns_in_row(300), expected) << start;
    EXPECT_EQ(ink_count(), static_cast<int>(expected.size())) << start;
  }
}

// A raster of one word cut at the right edge leaves its cut pixels nowhere, not in the next row either.
TEST_F(bitmap_test, NarrowCharacterCutAtTheRightEdgeDropsTheRest) {
  draw_character(font, 'n', {std::string(20, 'X')}, 0, 0);
  for (int start : {493, 500, 511}) {
    clear_bitmap(image);
    paint('n', start, 300);
    EXPECT_EQ(columns_in_row(300), span(start, 511)) << start;
    EXPECT_EQ(ink_count(), 512 - start) << start;
  }
}

TEST_F(bitmap_test, PlacementTraceGoesToStandardOutput) {
  page.settings.debug_flags = debug_placement;
  draw_character(font, 'a', glyph, 1, 2);
  paint('a', 101, 742);
  EXPECT_EQ(page.console.error, "");
  EXPECT_EQ(page.console.output,
            "\r\n"
            "dispchar(): (xcp,ycp) = (101,742) (xcorner,ycorner) = (100,741)\r\n"
            "            (wp,hp) = (5,4)  (xoffp,yoffp) = (1,2)\r\n"
            " c8000000\r\n 70000000\r\n 88000000\r\n 20000000\r\n");
}

// The printing sink prepares its image for every DVI file of the run; the image is allocated at the first
// only, as allocate_page_image allocates an image once.
TEST_F(bitmap_test, ImageIsAllocatedOncePerRun) {
  const std::uint32_t* first = image.page_bitmap.get();
  ASSERT_NE(first, nullptr);
  allocate_page_image(page.run, image, epson_9pin_60x72.rows, epson_9pin_60x72.columns);
  EXPECT_EQ(image.page_bitmap.get(), first);

  memory_sink printout;
  testing::stand_in_pictures pictures;
  printing_sink sink(page.run, epson_9pin_60x72, pictures);
  sink.direct_output_to(printout);
  const std::uint32_t* prepared = sink.image().page_bitmap.get();
  ASSERT_NE(prepared, nullptr);
  sink.direct_output_to(printout);
  EXPECT_EQ(sink.image().page_bitmap.get(), prepared);
}

struct notice_case {
  bool run_length, quiet;
  const char* expected;
};

TEST(page_image_notice, RunLengthNoticeUnlessQuiet) {
  const notice_case cases[] = {
      {true, false, "[Run-length encoding of output file]\r\n"}, {true, true, ""}, {false, false, ""}};
  for (const auto& c : cases) {
    testing::fresh_run fresh;
    fresh.settings.run_length_encoding = c.run_length;
    fresh.settings.quiet = c.quiet;
    memory_sink printout;
    testing::stand_in_pictures pictures;
    printing_sink sink(fresh.run, epson_9pin_60x72, pictures);
    EXPECT_EQ(fresh.error_text_during([&] { sink.direct_output_to(printout); }), c.expected);
  }
}

}  // namespace
}  // namespace ninepin
