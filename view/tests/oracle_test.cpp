// Printer streams written by Ghostscript's Epson 9-pin drivers, decoded and compared pixel for pixel with
// Ghostscript's own monochrome rendering of the same pages (see fixtures/make_fixtures.sh).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "view/escp_decoder.h"
#include "view/page_raster.h"
#include "view/tests/test_png.h"

namespace ninepin_view {
namespace {

using ninepin_view::testing::png_contents;
using ninepin_view::testing::read_png;

// A file that cannot be opened gives an empty vector rather than an error, so a caller has to rule
// out the empty result itself.
std::vector<uint8_t> fixture_bytes(const std::string& name) {
  std::ifstream in(std::string(NINEPIN_VIEW_FIXTURES) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct oracle_case {
  const char* name;
  int dpi_x, dpi_y;
};

void PrintTo(const oracle_case& c, std::ostream* out) {
  *out << c.name;
}

// GoogleTest wants parameter names made of letters, digits and underscores, so epson-60x72 is
// listed as epson_60x72.
std::string case_name(const ::testing::TestParamInfo<oracle_case>& test_info) {
  std::string name = test_info.param.name;
  for (char& ch : name)
    if (ch == '-') ch = '_';
  return name;
}

class GhostscriptOracle : public ::testing::TestWithParam<oracle_case> {};
// The drivers that print whole 1/72 inch pin rows, where a dot is exactly one pixel of the image.
class GhostscriptOracleImage : public ::testing::TestWithParam<oracle_case> {};

TEST_P(GhostscriptOracle, EveryDotLandsOnTheReferencePixel) {
  const oracle_case& c = GetParam();
  std::vector<uint8_t> stream = fixture_bytes(std::string("gs-") + c.name + ".prn");
  ASSERT_FALSE(stream.empty());
  decode_result r = decode(stream);
  // The streamed text is evaluated only when the assertion fails, so r.error is dereferenced only
  // when it holds a value.
  ASSERT_FALSE(r.error) << r.error->offset << ": " << r.error->message;
  EXPECT_EQ(r.text_characters, 0u);
  // The driver ends with a reset after the last form feed: a command after the last form feed makes a page.
  ASSERT_EQ(r.pages.size(), 3u);
  EXPECT_EQ(r.pages[2].ink_count(), 0u);
  EXPECT_EQ(r.pages[2].commands, (std::map<std::string, long>{{"ESC @", 1}}));
  for (int p = 0; p < 2; ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const view_page& page = r.pages[static_cast<std::size_t>(p)];
    std::optional<png_contents> reference =
        read_png(std::string(NINEPIN_VIEW_FIXTURES) + "/gs-" + c.name + "-" + std::to_string(p + 1) + ".png");
    ASSERT_TRUE(reference);
    // Page and reference must share one grid, because the loop below uses the same x and y for
    // both without scaling.
    EXPECT_EQ(page.grid_x, c.dpi_x);
    EXPECT_EQ(page.grid_y, c.dpi_y);
    // A nearly blank reference would let the comparison pass without showing anything.
    ASSERT_GT(reference->black_count(), 1000u);
    EXPECT_EQ(page.ink_count(), reference->black_count());
    // Looking only for missing dots is enough once the totals agree: an extra dot would have to be
    // balanced by a missing one. The counter takes in every miss, but only the first ten are
    // printed, so a shifted page does not flood the log.
    std::size_t misses = 0;
    for (unsigned y = 0; y < reference->height; ++y)
      for (unsigned x = 0; x < reference->width; ++x)
        if (reference->at(x, y) && !page.ink_at(x, y) && misses++ < 10)
          ADD_FAILURE() << "no dot at " << x << "," << y;
    EXPECT_EQ(misses, 0u);
  }
}

TEST_P(GhostscriptOracleImage, IsTheReferenceImage) {
  const oracle_case& c = GetParam();
  decode_result r = decode(fixture_bytes(std::string("gs-") + c.name + ".prn"));
  ASSERT_GE(r.pages.size(), 2u);
  for (int p = 0; p < 2; ++p) {
    raster image = render(r.pages[static_cast<std::size_t>(p)]);
    auto reference =
        read_png(std::string(NINEPIN_VIEW_FIXTURES) + "/gs-" + c.name + "-" + std::to_string(p + 1) + ".png");
    ASSERT_TRUE(reference);
    ASSERT_GE(image.width, reference->width);
    ASSERT_GE(image.height, reference->height);
    std::size_t differ = 0;
    for (int64_t y = 0; y < image.height; ++y)
      for (int64_t x = 0; x < image.width; ++x) {
        // The rendered page may be larger than the reference. Beyond the reference's edge the
        // expected pixel is white, and the test of inside comes first so that at() is not asked
        // for a pixel the reference lacks.
        bool inside = x < reference->width && y < reference->height;
        bool expected = inside && reference->at(static_cast<unsigned>(x), static_cast<unsigned>(y));
        differ += image.at(x, y) != expected;
      }
    EXPECT_EQ(differ, 0u) << "page " << p + 1;
  }
}

const oracle_case pin_row_drivers[] = {
    {"epson-60x72", 60, 72}, {"epson-120x72", 120, 72}, {"epson-240x72", 240, 72}};

// The 240 x 216 driver joins only the dot comparison. On a 216 grid render() draws each dot three
// rows tall, so its image cannot equal a reference with one pixel per dot.
INSTANTIATE_TEST_SUITE_P(Drivers, GhostscriptOracle,
                         ::testing::Values(pin_row_drivers[0], pin_row_drivers[1], pin_row_drivers[2],
                                           oracle_case{"eps9high-240x216", 240, 216}),
                         case_name);
INSTANTIATE_TEST_SUITE_P(Drivers, GhostscriptOracleImage, ::testing::ValuesIn(pin_row_drivers), case_name);

}  // namespace
}  // namespace ninepin_view
