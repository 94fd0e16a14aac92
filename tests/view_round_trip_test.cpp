// ninepin's printout of real documents, decoded by the previewer, shows exactly the page image that was
// painted.
#include <gtest/gtest.h>

#include "driver/run.h"
#include "page/bitmap.h"
#include "test_support.h"
#include "view/escp_decoder.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

struct document {
  const char* name;
  fs::path dvi;
  fs::path fonts;
};

class round_trip_test : public ::testing::TestWithParam<document> {};

// The page image keeps the last page after the run, so a one-page document can be held against its printout:
// printed row k is bitmap row 791 - k, and nothing below the page image is printed.
TEST_P(round_trip_test, DecodedPrintoutEqualsThePaintedPage) {
  const document& doc = GetParam();
  temp_dir dir;
  fs::copy_file(doc.dvi, dir / "doc.dvi");
  std::string fonts = "-eTEXFONTS=" + doc.fonts.string() + "/";
  std::string dvi = (dir / "doc").string();
  std::vector<std::string> words = {"ninepin", "-q", "-l", fonts, dvi};
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  ASSERT_EQ(run_ninepin(static_cast<int>(argv.size()), argv.data()), 0);

  ninepin_view::decode_result decoded = ninepin_view::decode(read_file(dir / "doc.e72"));
  ASSERT_FALSE(decoded.error.has_value()) << decoded.error->message;
  ASSERT_EQ(decoded.pages.size(), 1u);
  const ninepin_view::view_page& page = decoded.pages[0];
  EXPECT_EQ(page.grid_x, 60);
  EXPECT_EQ(page.grid_y, 72);
  std::size_t painted = 0, differing = 0;
  for (int row = 0; row < bitmap_rows; ++row)
    for (int column = 0; column < bitmap_columns; ++column) {
      bool ink = bitmap_pixel(column, bitmap_rows - 1 - row);
      painted += ink;
      differing += ink != page.ink_at(column, row);
    }
  EXPECT_GT(painted, 1000u);
  EXPECT_EQ(page.ink_count(), painted);
  EXPECT_EQ(differing, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    documents, round_trip_test,
    ::testing::Values(document{"Rules", fixtures_dir / "dvi/rules.dvi", fixtures_dir / "fonts"},
                      document{"Sample", examples_dir / "sample.dvi", examples_dir / "fonts"}),
    case_name());

}  // namespace
}  // namespace ninepin
