/*
 * Feeds short byte streams, built by hand or by a small encoder, to the decoder and compares the
 * pages, positions, offsets and fault messages that come back with values worked out from the
 * printer's units. Most tests decode a whole stream at once with decode(), often through
 * only_page() where one page is expected. The streaming tests pull pages from a stream_decoder
 * instead, over sources that control how many bytes each read delivers. Positions are in 1/720
 * inch across; down they are in 1/216 inch for a 9-pin head and in 1/360 inch for a 24-pin one, so
 * the expected numbers depend on the head.
 */
#include "view/escp_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>
#include <utility>

#include "view/tests/test_streams.h"

namespace ninepin_view {
namespace {

using namespace ninepin_view::testing;
using cell = std::pair<int64_t, int64_t>;  // (column, row) on the page's grid

// Turns dots into grid cells, e.g. x = 12 on a grid of 60 is column 12 x 60 / 720 = 1, and y = 21
// on a grid of 72 is row 21 x 72 / 216 = 7. Dots of different densities at one place fall together
// in the set. The rows are right only for pages measured in units_per_inch_down, as the 9-pin
// pages here are.
std::set<cell> inked(const view_page& page) {
  std::set<cell> cells;
  for (const dot& d : page.dots())
    cells.insert({d.x * page.grid_x / units_per_inch_across, d.y * page.grid_y / units_per_inch_down});
  return cells;
}

// Uses EXPECT because ASSERT cannot leave a function that returns a value. A stream that gives no
// page yields an empty one, so the caller's checks fail instead of front() being called on an
// empty vector.
view_page only_page(const bytes& stream) {
  decode_result r = decode(stream);
  EXPECT_FALSE(r.error) << r.error->message;
  EXPECT_EQ(r.pages.size(), 1u);
  return r.pages.empty() ? view_page{} : r.pages.front();
}

// --- The printer's own page layout: each band of 8 rows is one ESC * 0 line, ended by CR LF. ---

TEST(PrinterOutputExamples, BlankPageHasNoInkAndCountsItsCommands) {
  view_page page = only_page({0x1B, 0x33, 0x18, 0x0D, 0x0A, 0x1B, 0x32, 0x0C});
  EXPECT_EQ(page.ink_count(), 0u);
  EXPECT_TRUE(page.text.empty());
  // A page without ink has nothing to derive a grid from and falls back to 60 x 72.
  EXPECT_EQ(page.grid_x, 60);
  EXPECT_EQ(page.grid_y, 72);
  std::map<std::string, long> expected{{"ESC 3", 1}, {"CR", 1}, {"LF", 1}, {"ESC 2", 1}, {"FF", 1}};
  EXPECT_EQ(page.commands, expected);
}

TEST(PrinterOutputExamples, StreamsHeldInStringsDecodeTheSame) {
  // The length must be given: built from the literal alone, the view would end before the first
  // zero byte, after 5 of the 14 bytes.
  decode_result r = decode(std::string_view("\x1b\x33\x18\x1b\x2a\x00\x01\x00\x80\x0d\x0a\x1b\x32\x0c", 14));
  ASSERT_FALSE(r.error);
  ASSERT_EQ(r.pages.size(), 1u);
  EXPECT_EQ(r.pages[0].dots(), (std::vector<dot>{{0, 0, 60}}));
}

TEST(PrinterOutputExamples, DotAtColumnZeroOfTopRow) {
  view_page page = only_page(page_start + bytes{0x1B, 0x2A, 0x00, 0x01, 0x00, 0x80} + cr_lf + page_end);
  EXPECT_EQ(inked(page), (std::set<cell>{{0, 0}}));
  EXPECT_TRUE(page.ink_at(0, 0));
  EXPECT_EQ(page.dots().front(), (dot{0, 0, 60}));
}

TEST(PrinterOutputExamples, DotAtColumn511OfBottomRowOfTopBand) {
  // The count comes low byte first, so 0x00 0x02 is 512 columns: 511 blank ones and the one with
  // the dot.
  view_page page = only_page(page_start + bytes{0x1B, 0x2A, 0x00, 0x00, 0x02} + zeros(511) + bytes{0x01} +
                             cr_lf + page_end);
  EXPECT_EQ(inked(page), (std::set<cell>{{511, 7}}));
  EXPECT_TRUE(page.ink_at(511, 7));
  EXPECT_FALSE(page.ink_at(511, 0));
}

TEST(PrinterOutputExamples, RunLengthLineWithSpacesMatchesThePlainLine) {
  const uint8_t a = 0x81, b = 0x42, c = 0x3C;
  // A space moves the head a tenth of an inch, 6 columns at 60 per inch. The first two columns
  // leave it at column 2, the space takes it to 8, and the blank column before c puts c at column
  // 9, as the seven zeros of the plain line do.
  bytes encoded = page_start + esc_star(0, {a, b}) + bytes{0x20} + esc_star(0, {0, c}) + cr_lf + page_end;
  bytes plain = page_start + esc_star(0, {a, b, 0, 0, 0, 0, 0, 0, 0, c}) + cr_lf + page_end;
  std::set<cell> expected{{0, 0}, {0, 7}, {1, 1}, {1, 6}, {9, 2}, {9, 3}, {9, 4}, {9, 5}};
  EXPECT_EQ(inked(only_page(encoded)), expected);
  EXPECT_EQ(inked(only_page(plain)), expected);
}

TEST(PrinterOutputExamples, RunLengthLineStartingWithTwoSpaces) {
  view_page page =
      only_page(page_start + bytes{0x20, 0x20} + esc_star(0, {0x80, 0x01, 0xFF}) + cr_lf + page_end);
  // Two spaces are 12 columns, so the three data bytes land on columns 12 to 14: the top pin, the
  // bottom pin and all eight.
  std::set<cell> expected{{12, 0}, {13, 7}};
  for (int row = 0; row < 8; ++row) expected.insert({14, row});
  EXPECT_EQ(inked(page), expected);
}

TEST(PrinterOutputExamples, BlankBandKeepsTheBandsBelowInPlace) {
  view_page page = only_page(page_start + esc_star(0, {0x80}) + cr_lf + cr_lf + esc_star(0, {0, 0, 0, 0x01}) +
                             cr_lf + page_end);
  // The empty second line still moves the paper by a band, so the lowest pin of the third line is
  // row 2 x 8 + 7 = 23.
  EXPECT_EQ(inked(page), (std::set<cell>{{0, 0}, {3, 23}}));
}

// Encodes an image the way the printer output is specified: bands from the top down to the last inked band,
// trailing blank columns dropped, and with run-length encoding runs of 6 blank columns sent as spaces.
bytes encode_page(const std::vector<std::vector<bool>>& image, bool run_length) {
  const int width = 512, rows = static_cast<int>(image.size());
  // Stays 0 for an image without ink, so a blank page still gets one empty line before its end.
  int last_band = 0;
  for (int r = 0; r < rows; ++r)
    for (int x = 0; x < width; ++x)
      if (image[r][x]) last_band = r / 8;
  bytes out = page_start;
  // Appends the columns from `from` up to but not including `to` as one graphics command.
  auto stretch = [&](const bytes& line, int from, int to) {
    out = out + esc_star(0, bytes(line.begin() + from, line.begin() + to));
  };
  for (int band = 0; band <= last_band; ++band) {
    bytes line(width, 0);
    // The top row of a band is the highest bit, 0x80. The test against rows keeps the last band
    // inside an image whose height is not a multiple of 8.
    for (int x = 0; x < width; ++x)
      for (int pin = 0; pin < 8; ++pin)
        if (band * 8 + pin < rows && image[band * 8 + pin][x]) line[x] |= static_cast<uint8_t>(0x80 >> pin);
    int n = width;
    while (n > 0 && line[n - 1] == 0) --n;
    // A line shorter than 6 columns cannot hold a run worth a space, so it is sent whole even with
    // run-length encoding.
    if (n > 0 && (!run_length || n < 6)) {
      stretch(line, 0, n);
    } else if (n > 0) {
      // q scans the line and s marks the first column not yet sent; what lies between them goes
      // out as one stretch when a long enough blank run or the end of the line is reached.
      int s = 0, q = 0;
      while (q < n) {
        int run = 0;
        if (line[q] == 0)
          while (q + run < n && line[q + run] == 0) ++run;
        // Only whole groups of 6 become spaces. A run of 13 gives two spaces and skips 12 columns;
        // the thirteenth opens the next stretch as a zero byte. The pending stretch has to go out
        // before the spaces, or its columns would land too far right.
        if (run >= 6) {
          if (q > s) stretch(line, s, q);
          out = out + bytes(run / 6, 0x20);
          s = q = q + 6 * (run / 6);
        } else {
          // Blank columns in a run shorter than 6 are stepped over one at a time and stay in the
          // stretch as zero bytes.
          ++q;
        }
      }
      if (q > s) stretch(line, s, q);
    }
    out = out + cr_lf;
  }
  return out + page_end;
}

TEST(PrinterOutputExamples, WholePagesOfRandomInkDecodeToTheirImage) {
  // The seed is fixed so that a failing image comes back on the next run.
  std::mt19937 random(20240611);
  for (bool run_length : {false, true}) {
    // The densities exercise different paths of the encoder: at 0.002 most columns of a band are
    // blank and spaces abound, at 0.05 runs of 6 are mixed with short ones, and at 0.6 a blank
    // column is so rare that lines go out as nearly unbroken data.
    for (double density : {0.002, 0.05, 0.6}) {
      std::bernoulli_distribution ink(density);
      std::vector<std::vector<bool>> image(792, std::vector<bool>(512, false));
      std::set<cell> expected;
      // Leave the lowest bands blank on some pages, so that the stream stops before the bottom of the page.
      int rows = density < 0.01 ? 792 : 500;
      for (int r = 0; r < rows; ++r)
        for (int x = 0; x < 512; ++x)
          if (ink(random)) {
            image[r][x] = true;
            // The expected cells are noted as the image is filled, so they do not depend on the
            // encoder.
            expected.insert({x, r});
          }
      view_page page = only_page(encode_page(image, run_length));
      EXPECT_EQ(page.grid_x, 60);
      EXPECT_EQ(page.grid_y, 72);
      EXPECT_EQ(page.ink_count(), expected.size());
      EXPECT_EQ(inked(page), expected) << "run length " << run_length << ", density " << density;
    }
  }
}

// --- Graphics densities ---

struct density_case {
  // Also the key under which the page counts the command, so it must be spelled as the decoder
  // spells it.
  const char* name;
  bytes command;  // before the dot count
  int dpi;
};

TEST(Densities, EachGraphicsCommandStepsTheHeadByItsDotPitch) {
  const density_case cases[] = {
      {"ESC * 0", {0x1B, '*', 0}, 60},  {"ESC * 1", {0x1B, '*', 1}, 120}, {"ESC * 2", {0x1B, '*', 2}, 120},
      {"ESC * 3", {0x1B, '*', 3}, 240}, {"ESC * 4", {0x1B, '*', 4}, 80},  {"ESC * 5", {0x1B, '*', 5}, 72},
      {"ESC * 6", {0x1B, '*', 6}, 90},  {"ESC K", {0x1B, 'K'}, 60},       {"ESC L", {0x1B, 'L'}, 120},
      {"ESC Y", {0x1B, 'Y'}, 120},      {"ESC Z", {0x1B, 'Z'}, 240},
  };
  for (const density_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two columns, a space, one more column: the third lands a dot pitch and a tenth of an inch further on.
    view_page page = only_page(graphics(c.command, {0x80, 0x01}) + bytes{0x20} + graphics(c.command, {0x40}));
    // In units of 1/720 inch: 12 for 60 dots per inch, 10 for 72, 9 for 80, 8 for 90, 6 for 120
    // and 3 for 240.
    const int64_t pitch = units_per_inch_across / c.dpi;
    std::vector<dot> expected{
        {0, 0, c.dpi}, {pitch, 7 * pin_pitch, c.dpi}, {2 * pitch + 72, pin_pitch, c.dpi}};
    // A page gives its dots by row and then by column. The third column fires the second pin and
    // so comes before the second column's lowest pin, although it lies further right.
    std::sort(expected.begin(), expected.end(),
              [](const dot& a, const dot& b) { return std::tie(a.y, a.x) < std::tie(b.y, b.x); });
    EXPECT_EQ(page.dots(), expected);
    EXPECT_EQ(page.commands.at(c.name), 2);
    // On its own, a density makes its own grid, one pixel per dot.
    EXPECT_EQ(only_page(graphics(c.command, {0x80, 0x80})).grid_x, c.dpi);
  }
}

TEST(Densities, ZeroLengthGraphicsIsAcceptedAndMovesNothing) {
  view_page page = only_page(esc_star(0, {}) + esc_star(0, {0x80}));
  // The dot still lands at 0, so the empty command moved nothing, though it is counted like the
  // other.
  EXPECT_EQ(page.dots(), (std::vector<dot>{{0, 0, 60}}));
  EXPECT_EQ(page.commands.at("ESC * 0"), 2);
}

TEST(Densities, DataBytesThatLookLikeCommandsAreData) {
  view_page page = only_page(esc_star(0, {0x1B, 0x0C, 0x0A, 0x0D}));
  EXPECT_EQ(page.commands.count("FF"), 0u);
  // The number of set bits in each of the four data bytes: 0x1B has four, 0x0C and 0x0A two each,
  // 0x0D three.
  EXPECT_EQ(page.ink_count(), 4u + 2u + 2u + 3u);
}

struct grid_case {
  const char* what;
  bytes stream;
  int grid_x, grid_y;
};

TEST(Grid, IsTheCoarsestOnWhichEveryDotAndCellEdgeFalls) {
  // Across, the grid must fit both the pitch and the place of each dot. 60 and 72 need their
  // common multiple 360; a 90 dpi dot after one of 60 starts 1.5 columns in, which needs 180; a
  // tenth of an inch is 7.2 columns of 72, which again needs 360. Text counts like 60 dpi. Down,
  // 3/216 inch is one row of 72 while 1/216 is not, and a paper move matters only if ink follows
  // it.
  const grid_case cases[] = {
      {"single density", esc_star(0, {0x80, 0x80}), 60, 72},
      {"60 and 120", esc_star(0, {0x80}) + esc_star(1, {0x80}), 120, 72},
      {"60 then 120 at an odd 120 column", esc_star(1, {0x80}) + esc_star(0, {0x80}), 120, 72},
      {"60 and 72", esc_star(0, {0x80}) + bytes{0x0D} + esc_star(5, {0x80}), 360, 72},
      {"72 after a space", bytes{0x20} + esc_star(5, {0x80}), 360, 72},
      {"72 at the margin", esc_star(5, {0x80, 0x80}), 72, 72},
      {"90 after one 60 dot", esc_star(0, {0x80}) + esc_star(6, {0x80}), 180, 72},
      {"80 and 72", esc_star(4, {0x80}) + bytes{0x0D} + esc_star(5, {0x80}), 720, 72},
      {"240", esc_star(3, {0xFF}), 240, 72},
      {"paper moved by 1/216 inch", bytes{0x1B, 'J', 1} + esc_star(0, {0x80}), 60, 216},
      {"paper moved by 3/216 inch", bytes{0x1B, 'J', 3} + esc_star(0, {0x80}), 60, 72},
      {"paper moved without ink after it", esc_star(0, {0x80}) + bytes{0x1B, 'J', 1}, 60, 72},
      {"text only", text("Hi"), 60, 72},
      {"text and 72 dpi", text("H") + bytes{0x0D} + esc_star(5, {0x80}), 360, 72},
      {"nothing", {0x0D}, 60, 72},
  };
  for (const grid_case& c : cases) {
    view_page page = only_page(c.stream);
    EXPECT_EQ(page.grid_x, c.grid_x) << c.what;
    EXPECT_EQ(page.grid_y, c.grid_y) << c.what;
  }
}

TEST(Grid, InkAtAnswersInGridColumnsOnAFineGrid) {
  // The 60 dpi dot moves the head by 1/60 inch, so the dot of the second command lies at column 2
  // of the 120 grid.
  view_page page = only_page(esc_star(0, {0x80}) + esc_star(1, {0x80}));
  ASSERT_EQ(page.grid_x, 120);
  EXPECT_TRUE(page.ink_at(0, 0));
  EXPECT_FALSE(page.ink_at(1, 0));  // covered by the 60 dpi dot's cell, but no pin was fired there
  EXPECT_TRUE(page.ink_at(2, 0));
}

TEST(Dots, TheSameDotStruckTwiceIsOneDotOfInk) {
  view_page page =
      only_page(esc_star(0, {0x80}) + bytes{0x0D} + esc_star(0, {0x80}) + bytes{0x0D} + esc_star(1, {0xC0}));
  EXPECT_EQ(page.dots().size(), 3u);  // (0,0) at 60 dpi, (0,0) and (0,1) at 120 dpi
  // Ink is counted by place alone, so the top left dot struck at 60 and at 120 dpi is one, and the
  // second pin's dot is the other.
  EXPECT_EQ(page.ink_count(), 2u);
}

TEST(Dots, InkCountsEachPlaceOnceHoweverColumnsOverlap) {
  // Columns at a few x, moved down by small and large steps of 1/216 inch, so that their pins overlap at
  // every offset and phase; the count must match the distinct places among all dots.
  std::mt19937 random(11);
  // A column's eight pins span 21 units, so a step of 0 to 30 often leaves it overlapping the one
  // before. The occasional extra 150 clears it altogether, and the largest move, 180, still fits
  // the single byte of ESC J.
  std::uniform_int_distribution<int> x(0, 3), pins(1, 255), step(0, 30), jump(0, 9);
  for (int trial = 0; trial < 200; ++trial) {
    bytes stream;
    for (int i = 0; i < 40; ++i) {
      int down = jump(random) == 0 ? 150 + step(random) : step(random);
      // The leading CR brings the head back to the margin, so the blank columns alone choose one
      // of the four places across.
      stream =
          stream + bytes{0x0D, 0x1B, 'J', static_cast<uint8_t>(down)} +
          esc_star(0, zeros(static_cast<std::size_t>(x(random))) + bytes{static_cast<uint8_t>(pins(random))});
    }
    view_page page = only_page(stream);
    std::set<std::pair<int64_t, int64_t>> places;
    for (const dot& d : page.dots()) places.insert({d.x, d.y});
    ASSERT_EQ(page.ink_count(), places.size()) << "trial " << trial;
  }
}

// --- Head and paper movement ---

struct spacing_case {
  const char* what;
  bytes before;  // sent before one LF
  int64_t y;     // 1/216 inch where the next band lands
};

TEST(LineSpacing, EachCommandSetsTheAdvanceOfLineFeed) {
  // Values are in 1/216 inch: 1/6 inch is 36, 8/72 is 24, 1/8 is 27 and 7/72 is 21. ESC J moves
  // the paper at once and leaves the spacing alone, so its amount is added to the line feed: 7 +
  // 36 = 43, and 255 + 1 + 36 = 292.
  const spacing_case cases[] = {
      {"power-on spacing is 1/6 inch", {}, 36},
      {"ESC 3 24", {0x1B, '3', 24}, 24},
      {"ESC 3 0", {0x1B, '3', 0}, 0},
      {"ESC 3 255", {0x1B, '3', 255}, 255},
      {"ESC A 8 is in 1/72 inch", {0x1B, 'A', 8}, 24},
      {"ESC 0", {0x1B, '0'}, 27},
      {"ESC 1", {0x1B, '1'}, 21},
      {"ESC 2 after ESC 3 5", {0x1B, '3', 5, 0x1B, '2'}, 36},
      {"ESC @ after ESC 3 5", {0x1B, '3', 5, 0x1B, '@'}, 36},
      {"ESC J adds to the line feed", {0x1B, 'J', 7}, 43},
      {"two ESC J", {0x1B, 'J', 255, 0x1B, 'J', 1}, 292},
  };
  for (const spacing_case& c : cases) {
    view_page page = only_page(c.before + bytes{0x0A} + esc_star(0, {0x80}));
    ASSERT_EQ(page.dots().size(), 1u) << c.what;
    // The dot is on the top pin, so its y is the paper's position itself.
    EXPECT_EQ(page.dots().front().y, c.y) << c.what;
  }
}

// --- 24-pin streams: three bytes a column, the paper in 180ths and 360ths. ---

// ESC ( C 2 0 nL nH: the form in 360ths, the first command of a 24-pin printout.
const bytes letter_form_in_360ths{0x1B, '(', 'C', 2, 0, 3960 % 256, 3960 / 256};

// As only_page(), but with the head chosen by the caller and pages pulled one by one.
view_page only_page_for(const bytes& stream, head_choice head) {
  memory_source source(stream);
  stream_decoder decoder(source, false, head);
  std::optional<view_page> page = decoder.next_page();
  EXPECT_FALSE(decoder.error()) << decoder.error()->message;
  EXPECT_TRUE(page);
  // Asking again must find nothing, so a stream that splits into two pages fails here.
  EXPECT_FALSE(decoder.next_page());
  return page ? *page : view_page{};
}

TEST(TwentyFourPins, AColumnOfThreeBytesFiresPinsASixtiethOfAnInchApartEveryThird) {
  // Pins 1, 9, 17 and 24 of a column at 180 dots per inch, then the next column's pin 2.
  const view_page page = only_page(
      letter_form_in_360ths + bytes{0x1B, '*', 39, 2, 0, 0x80, 0x80, 0x81, 0x40, 0x00, 0x00, 0x0D, 0x0C});
  // Nobody names the head: the opening ESC ( C is what shows a 24-pin stream.
  EXPECT_EQ(page.head, twenty_four_pin_head);
  EXPECT_EQ(page.form_length, 3960);
  EXPECT_EQ(page.grid_x, 180);
  EXPECT_EQ(page.grid_y, 180);
  // Neighbouring pins are 1/180 inch or 2 units apart, so pins 9, 17 and 24 sit at 16, 32 and 46.
  // The second column is 720 / 180 = 4 units to the right. The dots come by row, so it stands
  // second in the list.
  EXPECT_EQ(page.dots(),
            (std::vector<dot>{{0, 0, 180}, {4, 2, 180}, {0, 16, 180}, {0, 32, 180}, {0, 46, 180}}));
  EXPECT_EQ(page.ink_count(), 5u);
  // On the 180 grid a row is one pin, so pin 24 is row 23.
  EXPECT_TRUE(page.ink_at(0, 23));
  EXPECT_TRUE(page.ink_at(1, 1));
  EXPECT_FALSE(page.ink_at(0, 22));
}

TEST(TwentyFourPins, PaperMovesInTheHeadsUnits) {
  struct feed_case {
    const char* what;
    bytes before;  // sent before one bit image of one dot at the top pin
    int64_t y;     // 1/360 inch
  };
  // Values are in 1/360 inch, so 7/180 is 14, 24/180 is 48, 2/60 is 12, 1/6 is 60 and 1/8 is 45.
  // The same ESC 3 24 moves a 9-pin printer's paper 24/216 inch.
  const feed_case cases[] = {
      {"ESC J in 180ths", {0x1B, 'J', 7}, 14},
      {"ESC 3 in 180ths, then LF", {0x1B, '3', 24, 0x0A}, 48},
      {"ESC + in 360ths, then LF", {0x1B, '+', 1, 0x0A}, 1},
      {"ESC A in 60ths", {0x1B, 'A', 2, 0x0A}, 12},
      {"power-on spacing is 1/6 inch", {0x0A}, 60},
      {"ESC 0 is 1/8 inch", {0x1B, '0', 0x0A}, 45},
  };
  for (const feed_case& c : cases) {
    // The form command goes first so that the head is known before the paper moves; otherwise the
    // amounts could be read in 9-pin units.
    const view_page page =
        only_page(letter_form_in_360ths + c.before + bytes{0x1B, '*', 40, 1, 0, 0x80, 0, 0});
    ASSERT_EQ(page.dots().size(), 1u) << c.what;
    EXPECT_EQ(page.dots().front().y, c.y) << c.what;
    EXPECT_EQ(page.dots().front().dpi, 360) << c.what;
  }
}

TEST(TwentyFourPins, ExtendedCommandsSetTheUnitAndTheForm) {
  // ESC ( U 1 0 20: a 180th of an inch; the form of 1980 such units is 11 inches. ESC ( c is passed over.
  const view_page page =
      only_page(bytes{0x1B, '(', 'U', 1, 0, 20, 0x1B, '(', 'C', 2, 0, 1980 % 256, 1980 / 256, 0x1B, '(', 'c',
                      4,    0,   1,   2, 3, 4,  0x1B, '*', 39,  1, 0, 0,          0,          1,    0x0C});
  // 1980 units of 1/180 inch are 11 inches, kept as 3960 in 360ths.
  EXPECT_EQ(page.form_length, 3960);
  // The last data byte, 0x01, fires pin 24, at 23 x 2 = 46. The y shows that the four parameters
  // of ESC ( c were taken as such and neither moved the paper nor were printed.
  EXPECT_EQ(page.dots(), (std::vector<dot>{{0, 46, 180}}));
}

TEST(TwentyFourPins, TheStreamShowsItsHeadOrTheUserNamesIt) {
  // A 9-pin band: ESC 3 24, a dot on the lowest of its 8 pins, a line feed, another dot.
  const bytes nine_pin_band =
      bytes{0x1B, '3', 24, 0x1B, '*', 1, 1, 0, 0x01, 0x0D, 0x0A} + esc_star(1, {0x80});
  // Nothing in these bytes belongs to a 24-pin printer alone, so they are read as 9-pin: the
  // lowest pin at 7 x 3 = 21 and the next band at 24.
  const view_page as_nine = only_page(nine_pin_band);
  EXPECT_EQ(as_nine.head, nine_pin_head);
  EXPECT_EQ(as_nine.dots(), (std::vector<dot>{{0, 21, 120}, {0, 24, 120}}));
  // The same bytes on a 24-pin printer: its eight pins are 1/60 inch apart and the band 24/180 inch, so the
  // lowest pin lands 7/60 inch down, not 7/72, and the page is a fifth taller.
  const view_page as_24 = only_page_for(nine_pin_band, head_choice::twenty_four_pin);
  EXPECT_EQ(as_24.head, twenty_four_pin_head);
  // In 1/360 inch: 7 pins of 6 units are 42, and 24/180 inch is 48. The density stays at 120.
  EXPECT_EQ(as_24.dots(), (std::vector<dot>{{0, 42, 120}, {0, 48, 120}}));
  const double nine_inches = 21.0 / 216, twenty_four_inches = 42.0 / 360;
  EXPECT_NEAR(twenty_four_inches / nine_inches, 1.2, 1e-9);
  // A 24-dot bit image first shows a 24-pin stream; named as 9-pin it is refused.
  const bytes wide_image{0x1B, '*', 39, 1, 0, 0x80, 0, 0};
  EXPECT_EQ(only_page(wide_image).head, twenty_four_pin_head);
  memory_source source(wide_image);
  stream_decoder nine_pin_reader(source, false, head_choice::nine_pin);
  EXPECT_FALSE(nine_pin_reader.next_page());
  ASSERT_TRUE(nine_pin_reader.error());
  // Offset 2 is the density byte, the first one that a 9-pin printer cannot accept.
  EXPECT_EQ(nine_pin_reader.error()->offset, 2u);
}

struct head_case {
  const char* what;
  bytes before;  // sent before one dot of ESC K
  int64_t x;     // 1/720 inch
  int64_t y;     // 1/216 inch
};

TEST(HeadPosition, MovesAsThePrinterMovesIt) {
  const bytes dot60 = esc_star(0, {0x80});
  const head_case cases[] = {
      {"graphics advance the head", esc_star(0, {0, 0, 0}), 36, 0},
      {"a space is a tenth of an inch", {0x20, 0x20}, 144, 0},
      {"a printable character moves like a space", text("ab"), 144, 0},
      {"CR returns to the margin", esc_star(0, {0, 0}) + bytes{0x0D}, 0, 0},
      {"LF returns to the margin", esc_star(0, {0, 0}) + bytes{0x0A}, 0, 36},
      {"ESC J leaves the head where it is", esc_star(0, {0, 0}) + bytes{0x1B, 'J', 24}, 24, 24},
      {"power-on tabs are every 8 characters", {0x09}, 576, 0},
      {"second power-on tab", {0x20, 0x09, 0x09}, 1152, 0},
      {"ESC D sets tab stops", {0x1B, 'D', 3, 20, 0, 0x09}, 216, 0},
      {"a tab past the last stop stays put", {0x1B, 'D', 1, 0, 0x20, 0x20, 0x09}, 144, 0},
      {"ESC D NUL clears every stop", {0x1B, 'D', 0, 0x09}, 0, 0},
      {"ESC l sets the margin CR returns to", {0x1B, 'l', 2, 0x0D}, 144, 0},
      {"tabs count from the margin", {0x1B, 'l', 2, 0x0D, 0x1B, 'D', 1, 0, 0x09}, 216, 0},
      {"ESC @ clears the margin and the tabs", {0x1B, 'l', 2, 0x1B, 'D', 0, 0x1B, '@', 0x09}, 576, 0},
      {"ESC P and ESC Q change no position", {0x1B, 'P', 0x1B, 'Q', 80, 0x20}, 72, 0},
      {"ESC $ counts 60ths of an inch", {0x1B, '$', 5, 0}, 60, 0},
      {"ESC $ takes its high byte", {0x1B, '$', 1, 1}, 257 * 12, 0},
      {"ESC $ counts from the margin, wherever the head is",
       {0x1B, 'l', 2, 0x20, 0x20, 0x20, 0x1B, '$', 1, 0},
       144 + 12,
       0},
      {"ESC $ moves left too", esc_star(0, {0, 0, 0, 0}) + bytes{0x1B, '$', 1, 0}, 12, 0},
      {"ESC \\ counts 120ths of an inch", {0x1B, '\\', 3, 0}, 18, 0},
      {"ESC \\ moves left by a negative count", {0x20, 0x1B, '\\', 0xFE, 0xFF}, 60, 0},
      {"ESC \\ left of the margin is ignored", {0x1B, 'l', 1, 0x0D, 0x1B, '\\', 0xFF, 0xFF}, 72, 0},
      {"ESC x and DC2 change no position", {0x1B, 'x', 1, 0x12, 0x20}, 72, 0},
      {"ESC N and ESC O change no position", {0x1B, 'N', 6, 0x1B, 'O', 0x20}, 72, 0},
  };
  for (const head_case& c : cases) {
    view_page page = only_page(c.before + dot60);
    ASSERT_EQ(page.dots().size(), 1u) << c.what;
    // The dot is the first column of its command, so its x is where the head stood before it.
    EXPECT_EQ(page.dots().front().x, c.x) << c.what;
    EXPECT_EQ(page.dots().front().y, c.y) << c.what;
  }
}

// --- Pages ---

TEST(Pages, FormFeedEndsAPageAndThePrinterStartsTheNextAtTheTop) {
  bytes stream = bytes{0x1B, '3', 10, 0x0A, 0x0A, 0x20} + esc_star(0, {0x80}) + form_feed + bytes{0x20} +
                 esc_star(0, {0x80}) + bytes{0x0A} + esc_star(0, {0x01}) + form_feed;
  decode_result r = decode(stream);
  ASSERT_FALSE(r.error);
  ASSERT_EQ(r.pages.size(), 2u);
  EXPECT_EQ(r.pages[0].number, 1);
  // Two line feeds of 10 units and one space lead to (72, 20).
  EXPECT_EQ(r.pages[0].dots(), (std::vector<dot>{{72, 20, 60}}));
  EXPECT_EQ(r.pages[1].number, 2);
  // Top of the new page, head at the margin; the line spacing of ESC 3 is a setting and carries over.
  EXPECT_EQ(r.pages[1].dots(), (std::vector<dot>{{72, 0, 60}, {0, 10 + 7 * pin_pitch, 60}}));
  // A page's range includes its form feed and ends one past it, where the next begins: 3 bytes of
  // ESC 3, two line feeds, a space, 6 bytes of graphics and the form feed make 13.
  EXPECT_EQ(r.pages[0].first_offset, 0u);
  EXPECT_EQ(r.pages[0].end_offset, 13u);
  EXPECT_EQ(r.pages[1].first_offset, 13u);
  EXPECT_EQ(r.pages[1].end_offset, stream.size());
}

struct split_case {
  const char* what;
  bytes stream;
  std::vector<std::size_t> ink;  // per page
};

TEST(Pages, TheTailAfterTheLastFormFeedIsAPageWhenItHoldsAnyCommand) {
  const bytes dot60 = esc_star(0, {0x80});
  // Each list has one entry per page, so comparing it checks the number of pages as well as their
  // ink. A zero is a page without ink: a lone CR or ESC @ after the last form feed makes one,
  // while no bytes at all after it make none.
  const split_case cases[] = {
      {"empty stream", {}, {}},
      {"one form feed", form_feed, {0}},
      {"two form feeds", form_feed + form_feed, {0, 0}},
      {"ink then form feed", dot60 + form_feed, {1}},
      {"ink without form feed", dot60, {1}},
      {"a CR after the last form feed", dot60 + form_feed + bytes{0x0D}, {1, 0}},
      {"a reset after the last form feed", dot60 + form_feed + bytes{0x1B, '@'}, {1, 0}},
      {"ink after the last form feed", dot60 + form_feed + dot60 + dot60, {1, 2}},
  };
  for (const split_case& c : cases) {
    decode_result r = decode(c.stream);
    ASSERT_FALSE(r.error) << c.what;
    std::vector<std::size_t> ink;
    for (const view_page& p : r.pages) ink.push_back(p.ink_count());
    EXPECT_EQ(ink, c.ink) << c.what;
  }
}

// --- Text ---

std::tuple<int64_t, int64_t, int, std::size_t> fields(const text_cell& t) {
  // A tuple compares field by field, which lets a whole cell be checked in one line.
  return {t.x, t.y, t.code, t.offset};
}

TEST(Text, PrintableCharactersBecomeCellsAtTheHeadPosition) {
  bytes stream = text("AB") + cr_lf + text("~") + bytes{0xA0, 0xA1} + form_feed + text("z");
  decode_result r = decode(stream);
  ASSERT_FALSE(r.error);
  ASSERT_EQ(r.pages.size(), 2u);
  const auto& t = r.pages[0].text;
  // Of the five characters on the first page, 0xA0 makes no cell, but it still moves the head:
  // 0xA1 follows at 144, not 72.
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(fields(t[0]), fields({0, 0, 'A', 0}));
  EXPECT_EQ(fields(t[1]), fields({72, 0, 'B', 1}));
  EXPECT_EQ(fields(t[2]), fields({0, 36, '~', 4}));
  // 0xA0 is the space of the upper half, 0xA1 its first printable character.
  EXPECT_EQ(fields(t[3]), fields({144, 36, 0xA1, 6}));
  // The count under "text" leaves out 0xA0 as the cells do. Cells add nothing to the ink, and the
  // stream's total of 5 includes the z on the second page.
  EXPECT_EQ(r.pages[0].commands.at("text"), 4);
  EXPECT_EQ(r.pages[0].ink_count(), 0u);
  EXPECT_EQ(r.text_characters, 5u);
  EXPECT_EQ(r.first_text_offset, 0u);
}

TEST(Text, FirstTextOffsetIsWhereTheFirstCharacterIs) {
  decode_result r = decode(esc_star(0, {0x80}) + bytes{0x0D, 0x0A} + text("x"));
  EXPECT_EQ(r.text_characters, 1u);
  // Six bytes of graphics, CR and LF come before the x.
  EXPECT_EQ(r.first_text_offset, 8u);
}

// --- Malformed streams ---

struct malformed_case {
  const char* what;
  bytes stream;
  // Where decoding could not go on: the offending byte, or the stream's length if it ended too
  // soon. The message names the start of the command separately.
  std::size_t offset;
  std::string message;
  std::vector<std::size_t> finished_ink;  // ink of each page finished before the fault
  bool unfinished;
};

TEST(Malformed, EachFaultIsNamedWithItsOffsetAndTheFinishedPagesAreKept) {
  const bytes dot60 = esc_star(0, {0x80});
  // The wording and the order must match the decoder's message exactly; the command-line test
  // holds the same list.
  const std::string expected_codes = "expected one of @ $ \\ * 0 1 2 3 A C D J K L N O P Q U Y Z l x";
  // Density 39 is a fault in its case because the line feed before it has already been read as
  // 9-pin; as the first command it would show a 24-pin stream. In the last case the two pages take
  // 20 bytes, so the cut command starts at 20 and its missing data byte is at 20 + 6 = 26.
  const malformed_case cases[] = {
      {"lone ESC", {0x1B}, 1, "end of stream after ESC at byte 0: expected a command code", {}, true},
      {"ESC after a page",
       dot60 + form_feed + bytes{0x1B},
       8,
       "end of stream after ESC at byte 7: expected a command code",
       {1},
       true},
      {"unknown ESC code",
       form_feed + bytes{0x1B, 'q', 0x0D},
       2,
       "unknown command ESC 0x71 'q' at byte 1: " + expected_codes,
       {0},
       true},
      {"unknown unprintable ESC code",
       {0x1B, 0x05},
       1,
       "unknown command ESC 0x05 at byte 0: " + expected_codes,
       {},
       true},
      {"ESC $ without its second byte",
       {0x1B, '$', 1},
       3,
       "end of stream inside ESC $ at byte 0: expected 2 parameter bytes, found 1",
       {},
       true},
      {"24-pin ESC * density in a 9-pin stream",
       {0x0A, 0x1B, '*', 39, 1, 0, 0x80},
       3,
       "ESC * at byte 1 asks for density 39, which a 9-pin printer does not have: expected 0 to 6",
       {},
       true},
      {"ESC * density 7",
       {0x1B, '*', 7},
       2,
       "ESC * at byte 0 asks for density 7, which a 9-pin printer does not have: expected 0 to 6",
       {},
       true},
      {"ESC * without density",
       {0x1B, '*'},
       2,
       "end of stream inside ESC * at byte 0: expected the density byte",
       {},
       true},
      {"ESC * 0 count cut after its low byte",
       {0x1B, '*', 0, 5},
       4,
       "end of stream inside ESC * 0 at byte 0: expected a 2-byte dot count, found 1 byte",
       {},
       true},
      {"ESC K without count",
       {0x0D, 0x1B, 'K'},
       3,
       "end of stream inside ESC K at byte 1: expected a 2-byte dot count, found 0 bytes",
       {},
       true},
      {"ESC * 0 data cut short",
       form_feed + bytes{0x1B, '*', 0, 5, 0, 0xFF, 0xFF},
       8,
       "end of stream inside ESC * 0 at byte 1: expected 5 data bytes, found 2",
       {0},
       true},
      {"ESC Z data missing",
       {0x1B, 'Z', 1, 0},
       4,
       "end of stream inside ESC Z at byte 0: expected 1 data byte, found 0",
       {},
       true},
      {"ESC L data of 512 cut",
       bytes{0x1B, 'L', 0, 2} + zeros(300),
       304,
       "end of stream inside ESC L at byte 0: expected 512 data bytes, found 300",
       {},
       true},
      {"ESC J without amount",
       {0x1B, 'J'},
       2,
       "end of stream inside ESC J at byte 0: expected 1 parameter byte",
       {},
       true},
      {"ESC 3 without amount",
       {0x1B, '3'},
       2,
       "end of stream inside ESC 3 at byte 0: expected 1 parameter byte",
       {},
       true},
      {"ESC A without amount",
       {0x1B, 'A'},
       2,
       "end of stream inside ESC A at byte 0: expected 1 parameter byte",
       {},
       true},
      {"ESC D without NUL",
       {0x1B, 'D', 8, 16},
       4,
       "end of stream inside ESC D at byte 0: expected tab stops ended by a NUL byte",
       {},
       true},
      {"ESC D stops not ascending",
       {0x1B, 'D', 16, 8, 0},
       3,
       "tab stop 8 of ESC D at byte 0 is not right of the one before: expected ascending columns",
       {},
       true},
      {"bell",
       form_feed + bytes{0x07},
       1,
       "unknown control code 0x07: expected CR, LF, FF, HT, ESC, a space or a printable character",
       {0},
       true},
      {"delete",
       {0x20, 0x7F},
       1,
       "unknown control code 0x7F: expected CR, LF, FF, HT, ESC, a space or a printable character",
       {},
       true},
      {"upper-half control",
       {0x8D},
       0,
       "unknown control code 0x8D: expected CR, LF, FF, HT, ESC, a space or a printable character",
       {},
       true},
      {"fault after two pages",
       dot60 + form_feed + dot60 + dot60 + form_feed + bytes{0x1B, '*', 0, 2, 0, 0x80},
       26,
       "end of stream inside ESC * 0 at byte 20: expected 2 data bytes, found 1",
       {1, 2},
       true},
  };
  for (const malformed_case& c : cases) {
    decode_result r = decode(c.stream);
    // ASSERT, because the lines below read the fault and there must be one.
    ASSERT_TRUE(r.error) << c.what;
    EXPECT_EQ(r.error->offset, c.offset) << c.what;
    EXPECT_EQ(r.error->message, c.message) << c.what;
    std::vector<std::size_t> ink;
    for (const view_page& p : r.pages) ink.push_back(p.ink_count());
    EXPECT_EQ(ink, c.finished_ink) << c.what;
    EXPECT_EQ(r.unfinished_page, c.unfinished) << c.what;
  }
}

TEST(Malformed, MoreThan32TabStopsIsRefused) {
  bytes stream{0x1B, 'D'};
  // The stops ascend, so the fault about their order cannot come first. They start at offset 2,
  // which puts the 33rd, the first one too many, at 34.
  for (uint8_t column = 1; column <= 33; ++column) stream.push_back(column);
  stream.push_back(0);
  decode_result r = decode(stream);
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->offset, 34u);
  EXPECT_EQ(r.error->message, "ESC D at byte 0 sets more than 32 tab stops: expected the NUL byte");
}

TEST(Malformed, EveryCutOfAValidStreamEndsCleanly) {
  // Cut a stream that uses every command at every length: the decoder either finishes or names a fault inside
  // the stream, and never reports more finished pages than form feeds it was given.
  bytes full = bytes{0x1B, '@', 0x1B, 'D',  4,   8, 0,    0x1B, 'l',  1,   0x1B, 'P',
                     0x1B, 'Q', 80,   0x1B, 'A', 4, 0x1B, '0',  0x1B, '1', 0x1B, '2'} +
               page_start + esc_star(6, {0x80, 0x40}) + bytes{0x09} + graphics({0x1B, 'K'}, {0xFF}) +
               text("ok") + graphics({0x1B, 'L'}, {1, 2}) + graphics({0x1B, 'Y'}, {3}) +
               graphics({0x1B, 'Z'}, {4}) + bytes{0x1B, 'J', 9, 0x20, 0x1B, '$', 7, 0, 0x1B, '\\', 2, 0} +
               bytes{0x1B, 'x', 0, 0x12} + cr_lf + form_feed + esc_star(4, {0x81}) + page_end;
  // The uncut stream must be valid, or a fault of its own would show up in the longer cuts.
  ASSERT_FALSE(decode(full).error);
  for (std::size_t n = 0; n <= full.size(); ++n) {
    bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    decode_result r = decode(cut);
    // Counts each 0x0C byte, wherever it stands, so it is an upper bound on the number of pages
    // ended by a form feed.
    std::size_t form_feeds = static_cast<std::size_t>(std::count(cut.begin(), cut.end(), 0x0C));
    if (r.error) {
      EXPECT_EQ(r.error->offset, n) << "a cut stream can only be missing bytes at its end, cut at " << n;
      EXPECT_LE(r.pages.size(), form_feeds) << n;
    }
  }
}

// --- Streaming: pages handed over one at a time ---

// Delivers a stream a few bytes at a time, as a pipe may, and counts what it has delivered.
class trickle_source : public byte_source {
 public:
  // Keeps a reference to the stream, which must outlive the source.
  trickle_source(const bytes& stream, std::size_t most) : stream_(stream), most_(most) {}
  std::size_t read(std::span<uint8_t> into) override {
    // The smallest of the room offered, the limit per read and what is left. Once nothing is left
    // this is 0, which tells the decoder that the stream has ended.
    std::size_t n = std::min({into.size(), most_, stream_.size() - delivered_});
    std::copy_n(stream_.begin() + static_cast<std::ptrdiff_t>(delivered_), n, into.begin());
    delivered_ += n;
    return n;
  }
  std::size_t delivered() const { return delivered_; }

 private:
  const bytes& stream_;
  std::size_t most_;
  std::size_t delivered_ = 0;
};

// The number of cells is an ASSERT because the loop indexes both lists. It leaves only this
// function, so the calling test goes on.
void expect_same_page(const view_page& a, const view_page& b) {
  EXPECT_EQ(a.number, b.number);
  EXPECT_EQ(a.columns, b.columns);
  ASSERT_EQ(a.text.size(), b.text.size());
  for (std::size_t i = 0; i < a.text.size(); ++i) EXPECT_EQ(fields(a.text[i]), fields(b.text[i]));
  EXPECT_EQ(a.commands, b.commands);
  EXPECT_EQ(a.grid_x, b.grid_x);
  EXPECT_EQ(a.grid_y, b.grid_y);
  EXPECT_EQ(a.first_offset, b.first_offset);
  EXPECT_EQ(a.end_offset, b.end_offset);
}

TEST(Streaming, APageIsHandedOverBeforeAByteOfTheNextIsRead) {
  const bytes first = page_start + esc_star(0, {0x80, 0x01}) + cr_lf + page_end;
  const bytes stream = first + esc_star(0, {0x80}) + bytes{0x07};
  // With one byte a read, delivered() is exactly how far the decoder has read. Larger reads could
  // fetch part of the next page along with the form feed and hide a decoder that waits for it.
  trickle_source source(stream, 1);
  stream_decoder decoder(source);
  auto page = decoder.next_page();
  ASSERT_TRUE(page);
  EXPECT_EQ(source.delivered(), first.size());
  EXPECT_EQ(page->number, 1);
  EXPECT_EQ(page->ink_count(), 2u);
  EXPECT_FALSE(decoder.error());
  EXPECT_EQ(decoder.finished_pages(), 1);
  // The second page is malformed: it is not handed over, and the fault is named.
  EXPECT_FALSE(decoder.next_page());
  ASSERT_TRUE(decoder.error());
  // The fault is the control code 0x07, the stream's last byte.
  EXPECT_EQ(decoder.error()->offset, stream.size() - 1);
  EXPECT_TRUE(decoder.unfinished_page());
  EXPECT_EQ(decoder.finished_pages(), 1);
  // After a fault the decoder hands over no more pages, however often it is asked.
  EXPECT_FALSE(decoder.next_page());
}

TEST(Streaming, APageNotKeptStillLeavesTheHeadAndTheSettingsToTheNext) {
  // The first page moves the margin, the line spacing and the tab stops; the second page's dots and text
  // depend on all three.
  const bytes stream = bytes{0x1B, 'l', 1, 0x1B, '3', 10, 0x1B, 'D', 2, 0} + text("ab") +
                       esc_star(0, {0xFF}) + form_feed + bytes{0x0A, 0x09} + esc_star(0, {0x80}) + text("c") +
                       form_feed;
  // Decoding the stream with both pages kept gives the reference for the run that skips the first.
  decode_result whole = decode(stream);
  ASSERT_FALSE(whole.error);
  ASSERT_EQ(whole.pages.size(), 2u);
  memory_source source(stream);
  stream_decoder decoder(source);
  auto skipped = decoder.next_page(page_content::range_only);
  ASSERT_TRUE(skipped);
  EXPECT_EQ(skipped->number, 1);
  EXPECT_EQ(skipped->first_offset, whole.pages[0].first_offset);
  EXPECT_EQ(skipped->end_offset, whole.pages[0].end_offset);
  EXPECT_TRUE(skipped->columns.empty());
  EXPECT_TRUE(skipped->text.empty());
  EXPECT_TRUE(skipped->commands.empty());
  auto kept = decoder.next_page();
  ASSERT_TRUE(kept);
  expect_same_page(*kept, whole.pages[1]);
  // The margin is 72 and the tab stop two columns beyond it, 144, so x is 216; the line feed moves
  // by the 10 units set on the skipped page.
  EXPECT_EQ(kept->dots(), (std::vector<dot>{{72 + 144, 10, 60}}));
  // Text on a page not kept still counts for the whole stream.
  EXPECT_EQ(decoder.text_characters(), 3u);
  // The three commands before "ab" take 3 + 3 + 4 = 10 bytes.
  EXPECT_EQ(decoder.first_text_offset(), 10u);
}

TEST(Streaming, BytesArrivingInPiecesDecodeAsTheWholeStream) {
  // Commands and graphics data split across reads at every place, cut at every length so that faults are met
  // at every place too.
  bytes full = bytes{0x1B, '@', 0x1B, 'D', 4, 8, 0, 0x1B, 'l', 1, 0x1B, 'Q', 80, 0x1B, 'A', 4} + page_start +
               esc_star(6, {0x80, 0x40}) + bytes{0x09} + graphics({0x1B, 'K'}, {0xFF, 0, 3}) + text("ok") +
               bytes{0x1B, 'J', 9, 0x20} + cr_lf + form_feed + esc_star(4, {0x81}) + page_end;
  for (std::size_t n = 0; n <= full.size(); ++n) {
    bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    decode_result whole = decode(cut);
    // Reads this short split the longer commands, with the split falling at different places for
    // each size.
    for (std::size_t most : {1u, 2u, 3u, 5u}) {
      SCOPED_TRACE("cut at " + std::to_string(n) + ", " + std::to_string(most) + " bytes a read");
      trickle_source source(cut, most);
      stream_decoder decoder(source);
      std::size_t page = 0;
      while (auto p = decoder.next_page()) {
        // Stops at an extra page before the reference list is indexed past its end.
        ASSERT_LT(page, whole.pages.size());
        expect_same_page(*p, whole.pages[page++]);
      }
      EXPECT_EQ(page, whole.pages.size());
      // The two must agree on whether there is a fault before both faults are read below.
      ASSERT_EQ(decoder.error().has_value(), whole.error.has_value());
      if (whole.error) {
        EXPECT_EQ(decoder.error()->offset, whole.error->offset);
        EXPECT_EQ(decoder.error()->message, whole.error->message);
      }
      EXPECT_EQ(decoder.unfinished_page(), whole.unfinished_page);
      EXPECT_EQ(decoder.text_characters(), whole.text_characters);
    }
  }
}

// --- A page that never ends ---

// The same piece of stream over and over, as a stream with no form feed may go on: up to `limit` bytes.
class repeating_source : public byte_source {
 public:
  // The piece must not be empty, since read() takes positions modulo its size.
  repeating_source(bytes piece, std::size_t limit) : piece_(std::move(piece)), limit_(limit) {}
  std::size_t read(std::span<uint8_t> into) override {
    std::size_t n = std::min(into.size(), limit_ - delivered_);
    // Counts on from what was already delivered, so the pieces join without a gap however the
    // reads are cut.
    for (std::size_t i = 0; i < n; ++i) into[i] = piece_[(delivered_ + i) % piece_.size()];
    delivered_ += n;
    return n;
  }
  std::size_t delivered() const { return delivered_; }

 private:
  bytes piece_;
  std::size_t limit_;
  std::size_t delivered_ = 0;
};

// 50 MB of text or of graphics struck over and over, with no form feed, used to be held whole until the end
// of the page: gigabytes. The page now fails once it holds as many marks as a page may, reading only a
// little beyond them, and is not handed over.
TEST(Malformed, APageWithoutEndIsRefusedOnceItHoldsAsManyMarksAsAPageMay) {
  struct endless_case {
    const char* name;
    bytes piece;
    // A printable character and a graphics column are one mark each. The CR adds none; it returns
    // the head so that the same places are struck again.
    std::size_t marks_per_piece;
  };
  // Far more than is needed: text reaches the limit after about 2.4 million bytes and graphics
  // after about 2.1 million, so the limit stops the decoder and not the end of the stream.
  const std::size_t fifty_megabytes = 50u << 20;
  for (const endless_case& c :
       {endless_case{"text", text("abcdefgh") + bytes{0x0D}, 8},
        endless_case{"overprinted graphics", graphics({0x1B, 'K'}, bytes(255, 0xFF)) + bytes{0x0D}, 255}}) {
    repeating_source source(c.piece, fifty_megabytes);
    stream_decoder decoder(source);
    EXPECT_FALSE(decoder.next_page()) << c.name;
    ASSERT_TRUE(decoder.error()) << c.name;
    EXPECT_EQ(decoder.error()->message,
              "page 1 holds more than 2097152 dot columns and printable characters, "
              "more than any paper takes: expected a form feed")
        << c.name;
    // Whole pieces that fit under the limit: 2097152 / 8 = 262144 for text, and 2097152 / 255 =
    // 8224 for graphics with a few marks to spare. The mark that is one too many falls in the
    // piece after them, which gives the bounds on the offset.
    const std::size_t pieces = max_page_marks / c.marks_per_piece;
    EXPECT_GE(decoder.error()->offset, pieces * c.piece.size()) << c.name;
    EXPECT_LE(decoder.error()->offset, (pieces + 1) * c.piece.size()) << c.name;
    EXPECT_TRUE(decoder.unfinished_page()) << c.name;
    EXPECT_EQ(decoder.finished_pages(), 0) << c.name;
    // Allows the decoder to read up to 1 MiB ahead of the fault, but not to take in the whole
    // stream first.
    EXPECT_LT(source.delivered(), decoder.error()->offset + (1u << 20)) << c.name;
  }
}

// A page of exactly as many marks as a page may hold is a page; pages not kept hold none and have no bound.
TEST(Malformed, APageOfTheMostMarksIsKeptAndAPageNotKeptHasNoBound) {
  // Each x is one mark, so the page holds exactly the limit.
  const bytes full = bytes(max_page_marks, 'x') + form_feed;
  memory_source source(full);
  stream_decoder decoder(source);
  auto page = decoder.next_page();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->text.size(), max_page_marks);
  EXPECT_FALSE(decoder.error());

  const bytes over = bytes(max_page_marks + 1, 'x') + form_feed;
  memory_source skipped_source(over);
  stream_decoder skipping(skipped_source);
  // One mark over the limit passes here, because a page of which only the range is wanted keeps no
  // marks to count.
  EXPECT_TRUE(skipping.next_page(page_content::range_only));
  EXPECT_FALSE(skipping.error());
}

}  // namespace
}  // namespace ninepin_view
