// The printer-time model: each of its terms worked out by hand on small streams, the direction of the head,
// and the least time of a page's dots, which no stream of those dots beats.
#include <gtest/gtest.h>

#include "test_streams.h"
#include "view/escp_decoder.h"
#include "view/print_time.h"

namespace ninepin_view {
namespace {

using namespace ninepin_view::testing;

constexpr double draft = 15.0;  // in/s
constexpr double feed_fixed = 0.024, feed_speed = 2.2;

double feed_of(double units) {
  return feed_fixed + units / 216 / feed_speed;
}

view_page only_page(const bytes& stream, bool one_way_printer = false) {
  memory_source source(stream);
  stream_decoder decoder(source, one_way_printer);
  std::optional<view_page> page = decoder.next_page();
  EXPECT_TRUE(page.has_value());
  EXPECT_FALSE(decoder.error().has_value());
  return page.value_or(view_page{});
}

TEST(PrintSpeed, IsThePinsRateAtTheDensityAndNoMoreThanDraft) {
  const struct {
    int dpi;
    double inches_per_second;
  } cases[] = {{60, 15.0}, {72, 12.5}, {80, 11.25}, {90, 10.0}, {120, 7.5}, {240, 7.5}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(print_speed(epson_9pin_draft, c.dpi), c.inches_per_second) << c.dpi;
}

// A line of graphics, a line of text and a form feed, each term worked out by hand.
TEST(PrintTime, EachTermIsWorkedOutAsTheModelSays) {
  const bytes stream =
      esc_star(1, zeros(119) + bytes{0x80}) + cr_lf + bytes{0x20, 0x20} + text("ab") + cr_lf + form_feed;
  const print_time t = only_page(stream).time;
  // An inch of 120 dots at 7.5 in/s; two text cells, 0.2 in at draft speed.
  EXPECT_NEAR(t.sweep_seconds, 1.0 / 7.5 + 0.2 / draft, 1e-9);
  // The text line, from 0.2 to 0.4 in, is begun at its right end, nearer the head at 1 in; the spaces before
  // it are not swept.
  EXPECT_NEAR(t.slew_seconds, 0.6 / draft, 1e-9);
  // Two line feeds of 1/6 inch, then the rest of the 11 inch form.
  EXPECT_NEAR(t.feed_seconds, 2 * feed_of(36) + feed_of(11 * 216 - 72), 1e-9);
  EXPECT_EQ(t.passes, 2);
  EXPECT_EQ(t.one_way_passes, 0);
  EXPECT_EQ(t.feeds, 3);
  EXPECT_EQ(t.bytes, stream.size());
}

// One way, the head goes back to each line's left end; both ways, it starts at the nearer end.
TEST(PrintTime, AHeadPrintingOneWayGoesBackForEachLine) {
  const bytes two_lines =
      esc_star(0, zeros(59) + bytes{0x80}) + cr_lf + esc_star(0, zeros(59) + bytes{0x80}) + cr_lf;
  const bytes one_way = bytes{0x1B, 'U', 1} + two_lines;
  const bytes back_to_both = bytes{0x1B, 'U', 1, 0x1B, '@'} + two_lines;
  const struct {
    const char* what;
    bytes stream;
    bool one_way_printer;
    double slew_inches;
    long one_way_passes;
  } cases[] = {
      {"both ways: the second line starts where the first ended", two_lines, false, 0.0, 0},
      {"ESC U 1: back an inch before the second line", one_way, false, 1.0, 2},
      {"ESC @ gives back printing both ways", back_to_both, false, 0.0, 0},
      {"a printer set to one way, whatever the stream", two_lines, true, 1.0, 2},
  };
  for (const auto& c : cases) {
    const print_time t = only_page(c.stream, c.one_way_printer).time;
    EXPECT_NEAR(t.slew_seconds, c.slew_inches / draft, 1e-9) << c.what;
    EXPECT_NEAR(t.sweep_seconds, 2.0 / draft, 1e-9) << c.what;
    EXPECT_EQ(t.one_way_passes, c.one_way_passes) << c.what;
  }
}

// What the head reaches by positioning is slewed over; a move back within a line sends it over again.
TEST(PrintTime, PositioningIsSlewedAndAMoveBackIsAnotherSweep) {
  const bytes positioned = esc_star(0, {0x80}) + bytes{0x1B, '$', 60, 0} + esc_star(0, {0x80}) + bytes{0x0D};
  print_time t = only_page(positioned).time;
  EXPECT_NEAR(t.sweep_seconds, 2.0 / 60 / draft, 1e-9);
  EXPECT_NEAR(t.slew_seconds, (1.0 - 1.0 / 60) / draft, 1e-9);
  EXPECT_EQ(t.passes, 1);
  const bytes back = bytes{0x1B, '$', 60, 0} + esc_star(0, {0x80}) + bytes{0x1B, '$', 0, 0} +
                     esc_star(0, {0x80}) + bytes{0x0D};
  t = only_page(back).time;
  EXPECT_EQ(t.passes, 2);
}

// The least passes: 8 pins 1/72 inch apart; rows a 216th apart need passes of their own; at 240 across,
// adjacent columns need two.
TEST(LeastTime, CountsTheFewestPassesThatStrikeTheDots) {
  const bytes j1 = bytes{0x1B, 'J', 1};
  const struct {
    const char* what;
    bytes stream;
    long passes;
  } cases[] = {
      {"one pass for 8 pins", esc_star(0, {0xFF}) + cr_lf + form_feed, 1},
      {"rows 7 pins apart, one pass", esc_star(0, {0x81}) + cr_lf + form_feed, 1},
      {"rows 8 pins apart, two passes",
       esc_star(0, {0x80}) + bytes{0x0D, 0x1B, 'J', 24} + esc_star(0, {0x80}) + cr_lf + form_feed, 2},
      {"interleaved rows, a pass each",
       esc_star(1, {0x80}) + bytes{0x0D} + j1 + esc_star(1, {0x80}) + bytes{0x0D} + j1 + esc_star(1, {0x80}) +
           cr_lf + form_feed,
       3},
      {"adjacent columns at 240: two passes", esc_star(3, {0x80, 0x80}) + cr_lf + form_feed, 2},
      {"alternate columns at 240: one pass", esc_star(3, {0x80, 0x00, 0x80}) + cr_lf + form_feed, 1},
      {"adjacent columns at 120: one pass", esc_star(1, {0x80, 0x80}) + cr_lf + form_feed, 1},
  };
  for (const auto& c : cases) {
    const view_page page = only_page(c.stream);
    EXPECT_EQ(least_time(page, epson_9pin_draft, false).passes, c.passes) << c.what;
  }
}

// A pass of two dots two inches apart at 120 across: the least puts the head at the first, slews over the
// white and sends each dot in a bit image of its own.
TEST(LeastTime, SlewsOverWhiteAndCountsTheFewestBytes) {
  const view_page page = only_page(esc_star(1, bytes{0x80} + zeros(239) + bytes{0x80}) + cr_lf + form_feed);
  const print_time least = least_time(page, epson_9pin_draft, false);
  EXPECT_NEAR(least.sweep_seconds, 2.0 / 120 / 7.5, 1e-9);
  EXPECT_NEAR(least.slew_seconds, 239.0 / 120 / draft, 1e-9);
  // ESC $ and ESC * for each dot, a byte of columns each, a CR; the form feed.
  EXPECT_EQ(least.bytes, 2 * (4 + 5 + 1) + 1 + 1u);
  EXPECT_NEAR(least.feed_seconds, feed_of(11 * 216), 1e-9);
  // The stream itself swept the white at printing speed.
  EXPECT_GT(page.time.seconds(), least.seconds());
}

}  // namespace
}  // namespace ninepin_view
