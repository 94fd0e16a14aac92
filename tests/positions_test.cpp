// Positions: exact DVI units and rounded pixels side by side, the drift limit, the page test and rules.
#include <gtest/gtest.h>

#include "page_support.h"

namespace ninepin {
namespace {

using testing::draw_character;

// Fixture whose wrappers pass this run's own position, selected font and geometry to the free
// functions, so a test states only distances. Its figures come out at 100 DVI units to a pixel in
// both directions: a move of 150 is 1.5 pixels. h and v hold the exact position, hh and vv the
// rounded one.
class positions_test : public ::testing::Test {
 protected:
  positions_test() {
    // Moves are judged small or large against this: 200 units is the first large move across, five
    // times that, 1000, the first large move down.
    font.font_space = 200;
    font.font_name = "cmr10";
  }
  // Selection is left to each test, because a run with no font takes other paths: every move
  // counts as large, and characters are ignored.
  void use_the_test_font() { page.interpreter.page.current_font = &font; }

  // The routines under test, on this page's position, selected font and geometry.
  void move_right(std::int32_t a) {
    ninepin::move_right(position, page.interpreter.page.current_font, geometry, a);
  }
  void move_down(std::int32_t a) {
    ninepin::move_down(position, page.interpreter.page.current_font, geometry, a);
  }
  std::int16_t limit_drift(std::int16_t p, std::int32_t d) {
    return ninepin::limit_drift(geometry.pixels_per_dvi_unit_across, p, d);
  }
  std::int16_t ceil_pixels(std::int32_t x) {
    return ninepin::ceil_pixels(geometry.pixels_per_dvi_unit_across, x);
  }
  void set_character(std::uint8_t code, bool advance) {
    ninepin::set_character(page.interpreter, code, advance);
  }
  // a is the height and b the width, both in DVI units.
  void paint_rule(std::int32_t a, std::int32_t b, bool advance) {
    ninepin::paint_rule(page.interpreter, a, b, advance);
  }
  int ink_count() const { return testing::ink_count(page.image()); }

  font_entry font;  // outlives the run's font library, which may still point at it
  testing::page_run page;
  // These references reach into page, so they must stay declared after it: members are initialised
  // in order of declaration.
  position_state& position = page.position();
  page_geometry& geometry = page.doc.geometry;
  run_settings& settings = page.settings;
};

// Adding one half before truncating makes negative values round unevenly: -1.7 becomes -1.2 and
// then -1, where rounding to nearest would give -2.
TEST(rounding, ToPixelsAddsOneHalfAndTruncatesTowardZero) {
  EXPECT_EQ(to_pixels(2.5), 3);
  EXPECT_EQ(to_pixels(-1.7), -1);
  EXPECT_EQ(to_pixels(-2.5), -2);
  EXPECT_EQ(to_pixels(1.49), 1);
  EXPECT_EQ(to_pixels(32768.0), -32768);  // held in 16 bits
}

TEST_F(positions_test, SmallMovesAreRoundedOneByOneWithinTwoPixelsOfTheExactPosition) {
  use_the_test_font();
  // Each 1.5 pixel step rounds to 2, so twenty steps would reach 40 while the exact position is
  // 30; the drift limit holds hh at 32.
  for (int i = 0; i < 20; ++i) move_right(150);
  EXPECT_EQ(position.h, 3000);
  EXPECT_EQ(position.hh, 32);
}

TEST_F(positions_test, DriftIsMeasuredWithoutTheOffset) {
  geometry.x_offset_pixels = 60;
  position.hh = 60;
  use_the_test_font();
  // hh ends at 92, which is 32 past the offset. If the offset counted as drift, hh would be pulled
  // back to 32 itself.
  for (int i = 0; i < 20; ++i) move_right(150);
  EXPECT_EQ(position.hh - geometry.x_offset_pixels, 32);
}

TEST_F(positions_test, SmallNegativeMoveRoundsTowardZero) {
  use_the_test_font();
  position.hh = 10;
  position.h = 1000;
  // -1.5 plus one half truncates to -1, so hh goes from 10 to 9. The exact position is then 8.5,
  // near enough for the drift limit to leave 9 alone.
  move_right(-150);
  EXPECT_EQ(position.hh, 9);
}

TEST_F(positions_test, MoveOfFontSpaceOrMoreSetsThePixelPositionFromTheExactOne) {
  use_the_test_font();
  position.hh = 50;  // far from h = 0
  // Exactly font_space is already large. A small move would give 50 + 2 = 52, limited to 4, so the
  // 2 shows that the old hh was dropped.
  move_right(200);
  EXPECT_EQ(position.hh, 2);
}

TEST_F(positions_test, WithoutAFontEveryMoveIsLarge) {
  position.hh = 50;
  move_right(150);
  EXPECT_EQ(position.hh, 2);  // to_pixels(1.5)
  position.vv = 50;
  // Even one unit is large without a font: vv becomes to_pixels(0.01) = 0, where a small move from
  // 50 would have stopped at 2.
  move_down(1);
  EXPECT_EQ(position.vv, 0);
}

TEST_F(positions_test, VerticalThresholdIsFiveFontSpaces) {
  use_the_test_font();
  position.vv = 40;
  move_down(999);  // small: 40 + to_pixels(9.99) = 50, limited to within 2 of 10
  EXPECT_EQ(position.vv, 12);
  // Assigning through the reference resets the run's own position. Without it the second move
  // would start from v = 999 and end near 20 instead of 10.
  position = position_state{};
  position.vv = 40;
  move_down(1000);  // large
  EXPECT_EQ(position.vv, 10);
}

// With an exact position of 10 pixels, 8 to 12 pass unchanged and anything outside is moved to the
// nearer end, not to 10.
TEST_F(positions_test, LimitDriftKeepsTwoPixels) {
  EXPECT_EQ(limit_drift(10, 1000), 10);  // exact 10
  EXPECT_EQ(limit_drift(13, 1000), 12);
  EXPECT_EQ(limit_drift(7, 1000), 8);
  EXPECT_EQ(limit_drift(12, 1000), 12);
  EXPECT_EQ(limit_drift(8, 1000), 8);
}

TEST_F(positions_test, CeilPixelsRoundsUp) {
  EXPECT_EQ(ceil_pixels(20), 1);   // 0.2 pixel
  EXPECT_EQ(ceil_pixels(100), 1);  // exactly 1
  EXPECT_EQ(ceil_pixels(101), 2);
  EXPECT_EQ(ceil_pixels(-150), -1);  // -1.5 truncated is -1, not above it
  EXPECT_EQ(ceil_pixels(0), 0);
}

struct page_test_case {
  const char* name;
  int hh, vv, xoffp, pixel_width;
  bool painted;
  int raster_width = 1;  // the character's pixels: one row this wide
};

// Adds the table of cases to the fixture, so every case starts with a fresh page, font and
// position.
class page_limits_test : public positions_test, public ::testing::WithParamInterface<page_test_case> {};

TEST_P(page_limits_test, CharacterIsPlacedOnlyInsideThePage) {
  const auto& c = GetParam();
  use_the_test_font();
  draw_character(font, 'x', {std::string(static_cast<std::size_t>(c.raster_width), 'X')},
                 static_cast<std::int16_t>(c.xoffp), 0);
  // Set after drawing so that the advance can differ from the raster's width; several cases depend
  // on the two disagreeing.
  font.chars.writable('x').pixel_width = static_cast<std::int16_t>(c.pixel_width);
  position.hh = static_cast<std::int16_t>(c.hh);
  position.vv = static_cast<std::int16_t>(c.vv);
  page.settings.debug_flags |= debug_off_page;  // the sink's refusal is said
  set_character('x', false);
  // Painting is inferred from the absence of the off-page notice, so the debug bit above must be
  // on or every case would seem painted.
  EXPECT_EQ(page.console.error.find("off page") == std::string::npos, c.painted) << page.console.error;
}

// The raster starts at hh - xoffp and must end by column 512: 500 + 12 just fits, 501 + 12 does
// not. The circle quarter covers 442 to 479 and is painted, though its advance from there would
// pass 512. NegativeHh is refused although its raster would start at column 4, so hh itself must
// not be below zero. Rows 0 to 792 are accepted.
INSTANTIATE_TEST_SUITE_P(
    limits, page_limits_test,
    ::testing::Values(page_test_case{"LeftEdgeBelowZeroWrapsUnsigned", 0, 100, 2, 1, false},
                      page_test_case{"AtTheOrigin", 0, 100, 0, 1, true},
                      page_test_case{"RightEdgeAt512", 511, 100, 0, 1, true},
                      page_test_case{"RightEdgePast512", 512, 100, 0, 1, false},
                      page_test_case{"NegativeHh", -1, 100, -5, 0, false},
                      page_test_case{"BottomRow792", 10, 792, 0, 1, true},
                      page_test_case{"Below792", 10, 793, 0, 1, false},
                      page_test_case{"TopRow0", 10, 0, 0, 1, true},
                      page_test_case{"AboveTheTop", 10, -1, 0, 1, false},
                      // The raster decides, not the advance after it.
                      page_test_case{"AdvancePastTheEdgePixelsInside", 500, 100, 0, 20, true, 12},
                      page_test_case{"PixelsPastTheEdgeAdvanceInside", 501, 100, 0, 5, false, 12},
                      // A quarter of \\circle{12} from lcircle10 at 145 dpi.
                      page_test_case{"CircleQuarterNearTheEdge", 478, 100, 36, 72, true, 37}),
    testing::case_name());

// Setting moves h by tfm_width and hh by pixel_width whether or not the character could be
// painted, so the text after it keeps its place. Putting leaves both alone.
TEST_F(positions_test, SetAdvancesEvenOffThePageAndPutNeverMoves) {
  use_the_test_font();
  draw_character(font, 'x', {"X"}, 0, 0);
  font.chars.writable('x').tfm_width = 1000;
  font.chars.writable('x').pixel_width = 10;
  page.settings.debug_flags |= debug_off_page;  // the sink's refusal is said
  position.vv = 900;                            // off the page
  set_character('x', true);
  EXPECT_EQ(position.h, 1000);
  EXPECT_EQ(position.hh, 10);
  position.vv = 100;
  set_character('x', false);
  EXPECT_EQ(position.h, 1000);
  EXPECT_EQ(position.hh, 10);
  // Refused once, off the page, and painted once.
  EXPECT_EQ(page.console.error, "setchar(): Char x [10#120 8#170 16#78] off page.\r\n");
}

// The notice gives the code in decimal, octal and hexadecimal, with ? in place of a character for
// code 200. Quiet suppresses it even with the debug bit set.
TEST_F(positions_test, OffPageNoticeWithDebugBit) {
  use_the_test_font();
  settings.debug_flags = debug_off_page;
  position.vv = 900;
  page.console.error.clear();
  set_character('A', true);
  set_character(200, true);
  EXPECT_EQ(page.console.error,
            "setchar(): Char A [10# 65 8#101 16#41] off page.\r\n"
            "setchar(): Char ? [10#200 8#310 16#c8] off page.\r\n");
  settings.quiet = true;
  page.console.error.clear();
  set_character('A', true);
  EXPECT_EQ(page.console.error, "");
}

TEST_F(positions_test, SetCharTraceShowsEveryCharacterEvenWhenQuiet) {
  use_the_test_font();
  settings.debug_flags = debug_set_char;
  settings.quiet = true;
  position.hh = 61;
  position.vv = 73;
  page.console.error.clear();
  // Both characters are put, not set, so the two trace lines show the same position. Code 7 is
  // shown as a three-digit octal escape.
  set_character('g', false);
  set_character(7, false);
  EXPECT_EQ(page.console.error,
            "setchar('g'<103>) (hh,vv) = (61,73) font name <cmr10>\r\n"
            "setchar('\\007'<7>) (hh,vv) = (61,73) font name <cmr10>\r\n");
}

// The rule grows upward from vv and rightward from hh: rows 98 to 100, columns 10 to 14. The
// picture takes in a one-pixel margin, so a rule too large or shifted shows up.
TEST_F(positions_test, RuleBottomEdgeIsOnTheReferenceRow) {
  position.hh = 10;
  position.vv = 100;
  paint_rule(300, 500, false);  // 3 rows high, 5 columns wide
  EXPECT_EQ(testing::page_picture(page.image(), 9, 16, 97, 102),
            (std::vector<std::string>{".......", ".XXXXX.", ".XXXXX.", ".XXXXX.", "......."}));
  EXPECT_EQ(position.hh, 10);
}

// Rule sizes round up, so 0.2 by 0.2 pixel still leaves a dot. hh advances by that painted width,
// 1, although the exact position would round to 0.
TEST_F(positions_test, TinyRuleIsOnePixel) {
  position.vv = 100;
  paint_rule(20, 20, true);
  EXPECT_EQ(ink_count(), 1);
  EXPECT_EQ(position.h, 20);
  EXPECT_EQ(position.hh, 1);
}

// A height of zero or a negative width paints nothing, but the width still moves the position: 500
// - 200 leaves h at 300 and hh at 3.
TEST_F(positions_test, EmptyRulePaintsNothingButStillAdvances) {
  position.vv = 100;
  paint_rule(0, 500, true);
  EXPECT_EQ(ink_count(), 0);
  EXPECT_EQ(position.h, 500);
  EXPECT_EQ(position.hh, 5);
  paint_rule(300, -200, true);
  EXPECT_EQ(ink_count(), 0);
  EXPECT_EQ(position.h, 300);
  EXPECT_EQ(position.hh, 3);
}

// Without a font there is no width to advance by, so neither call moves the position, and the
// second adds no further warning.
TEST_F(positions_test, CharacterWithoutAFontIsIgnoredWithOneWarningPerPage) {
  page.console.error.clear();
  set_character('A', true);
  set_character('B', true);
  std::string err = page.console.error;
  EXPECT_EQ(err, "\r\nsetchar():  Characters set with no font selected are ignored on this page\r\n");
  EXPECT_EQ(position.h, 0);
  EXPECT_EQ(position.hh, 0);
}

}  // namespace
}  // namespace ninepin
