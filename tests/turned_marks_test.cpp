// Turned marks: quarter and half turns move each pixel onto a pixel, other angles resample, and the turns in
// force compose innermost first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <set>
#include <utility>
#include <vector>

#include "page/turned_marks.h"

namespace ninepin {
namespace {

using dot = std::pair<int, int>;  // page column, page row (down)

// A page large enough that nothing the tests turn is cut; marks may land at negative places on it, which are
// then cut: the tests keep them on it.
constexpr page_bounds whole_page{1000, 1000};

// A raster of 5 x 3 pixels with no symmetry: its rows top first.
const char* const pattern[] = {"##..#", "#....", "###.."};
constexpr int pattern_width = 5, pattern_height = 3;

std::vector<std::uint32_t> pattern_words() {
  std::vector<std::uint32_t> words;
  for (const char* row : pattern) {
    std::uint32_t word = 0;
    for (int x = 0; x < pattern_width; ++x)
      if (row[x] == '#') word |= 0x80000000u >> x;
    words.push_back(word);
  }
  return words;
}

std::set<dot> dots_of(const turned_mark& mark) {
  std::set<dot> dots;
  for (int k = 0; k < mark.picture.height; ++k)
    for (int j = 0; j < mark.picture.width; ++j)
      if (mark.picture.levels[static_cast<std::size_t>(k * mark.picture.width + j)] == 0)
        dots.insert({mark.left + j, mark.top + k});
  return dots;
}

// The pattern's dots where its top left pixel is at (left, top), unturned.
std::set<dot> pattern_dots(int left, int top) {
  std::set<dot> dots;
  for (int k = 0; k < pattern_height; ++k)
    for (int j = 0; j < pattern_width; ++j)
      if (pattern[k][j] == '#') dots.insert({left + j, top + k});
  return dots;
}

page_turn turn_about(double angle, int hh, int vv) {
  page_turn turn;
  turn.angle = angle;
  turn.about.hh = static_cast<std::int16_t>(hh);
  turn.about.vv = static_cast<std::int16_t>(vv);
  return turn;
}

// The pixel (x, y), as a square whose top left corner it names, turned counter-clockwise (as the page is
// looked at, y down) about (ax, ay) by quarter turns: the pixel it lands on.
dot quarter_turned(dot p, int quarters, int ax, int ay) {
  int x = p.first - ax, y = p.second - ay;  // the pixel covers [x, x + 1) x [y, y + 1)
  for (int q = 0; q < (quarters % 4 + 4) % 4; ++q) {
    // (x, y) -> (y, -x) for points; the square [x, x+1) x [y, y+1) goes to [y, y+1) x [-x-1, -x).
    const int nx = y, ny = -x - 1;
    x = nx;
    y = ny;
  }
  return {x + ax, y + ay};
}

TEST(turned_marks, QuarterAndHalfTurnsMoveEachPixelOntoAPixel) {
  const std::vector<std::uint32_t> words = pattern_words();
  const raster_view raster{words.data(), pattern_width, pattern_height};
  for (const auto& [angle, quarters] :
       {std::pair{0.0, 0}, {90.0, 1}, {180.0, 2}, {270.0, 3}, {-90.0, 3}, {450.0, 1}, {-180.0, 2}}) {
    SCOPED_TRACE(angle);
    const pixel_turn turn({turn_about(angle, 10, 20)});
    const turned_mark mark = turn_raster(raster, 12, 17, turn, 0, whole_page);
    std::set<dot> wanted;
    for (dot p : pattern_dots(12, 17)) wanted.insert(quarter_turned(p, quarters, 10, 20));
    EXPECT_EQ(dots_of(mark), wanted);
    // The picture is the turned mark's box, no larger.
    const bool upright = quarters % 2 == 0;
    EXPECT_EQ(mark.picture.width, upright ? pattern_width : pattern_height);
    EXPECT_EQ(mark.picture.height, upright ? pattern_height : pattern_width);
  }
}

// At other angles each pixel takes the mark's pixel under its centre: the same dots as turning each pixel's
// centre back with complex numbers.
TEST(turned_marks, OtherAnglesResampleAtThePixelsCentres) {
  const std::vector<std::uint32_t> words = pattern_words();
  const raster_view raster{words.data(), pattern_width, pattern_height};
  for (double angle : {30.0, 45.0, 135.0, -10.0, 1e6 + 0.5}) {
    SCOPED_TRACE(angle);
    const pixel_turn turn({turn_about(angle, 503, 504)});
    const turned_mark mark = turn_raster(raster, 506, 508, turn, 0, whole_page);
    // Counter-clockwise as looked at with y down is clockwise in (x, y): multiplying by exp(-i angle).
    const std::complex<double> back = std::polar(1.0, std::fmod(angle, 360.0) * std::acos(-1.0) / 180);
    std::set<dot> wanted;
    for (int y = 460; y < 540; ++y)
      for (int x = 460; x < 540; ++x) {
        const std::complex<double> centre(x + 0.5 - 503, y + 0.5 - 504);
        const std::complex<double> from = centre * back + std::complex<double>(503, 504);
        const int j = static_cast<int>(std::floor(from.real())) - 506,
                  k = static_cast<int>(std::floor(from.imag())) - 508;
        if (j >= 0 && k >= 0 && j < pattern_width && k < pattern_height && pattern[k][j] == '#')
          wanted.insert({x, y});
      }
    EXPECT_FALSE(wanted.empty());
    EXPECT_EQ(dots_of(mark), wanted);
  }
}

// A turn inside another: the inner acts first, then the outer, each about its own point; two quarter turns
// about one point are a half turn.
TEST(turned_marks, TurnsComposeInnermostFirst) {
  const std::vector<std::uint32_t> words = pattern_words();
  const raster_view raster{words.data(), pattern_width, pattern_height};
  const pixel_turn twice({turn_about(90, 10, 20), turn_about(90, 10, 20)});
  const pixel_turn half({turn_about(180, 10, 20)});
  EXPECT_EQ(dots_of(turn_raster(raster, 12, 17, twice, 0, whole_page)),
            dots_of(turn_raster(raster, 12, 17, half, 0, whole_page)));
  const pixel_turn nested({turn_about(90, 500, 500), turn_about(180, 530, 505)});
  std::set<dot> wanted;
  for (dot p : pattern_dots(512, 517))
    wanted.insert(quarter_turned(quarter_turned(p, 2, 530, 505), 1, 500, 500));
  EXPECT_FALSE(wanted.empty());
  EXPECT_EQ(dots_of(turn_raster(raster, 512, 517, nested, 0, whole_page)), wanted);
}

// However large a turned rule, only its part on the page is drawn, and how far it reaches is still told.
TEST(turned_marks, OnlyThePartOnThePageIsDrawn) {
  const pixel_turn turn({turn_about(45, 100, 100)});
  const turned_mark mark = turn_rectangle(30000, 30000, 100, 100 - 30000, turn, 0, {200, 300});
  EXPECT_LE(mark.picture.width, 200);
  EXPECT_LE(mark.picture.height, 300);
  EXPECT_GE(mark.left, 0);
  EXPECT_GE(mark.top, 0);
  EXPECT_GE(mark.rightmost, 200);  // it reaches past the page's right edge
  EXPECT_GT(std::count(mark.picture.levels.begin(), mark.picture.levels.end(), 0), 0);
}

TEST(turned_marks, ARuleTurnedAQuarterIsARuleOfTheOtherShape) {
  const pixel_turn turn({turn_about(90, 500, 500)});
  const turned_mark mark = turn_rectangle(40, 3, 500, 497, turn, 77, whole_page);
  EXPECT_EQ(mark.picture.width, 3);
  EXPECT_EQ(mark.picture.height, 40);
  // Rising from the turn's point: its foot at the point's row.
  EXPECT_EQ(mark.left, 497);
  EXPECT_EQ(mark.top + mark.picture.height, 500);
  for (std::uint8_t level : mark.picture.levels) EXPECT_EQ(level, 77);
}

}  // namespace
}  // namespace ninepin
