// Characters at the right edge of the page image, from a real TeX page: a character is painted when its
// pixels fit, whatever its advance, and skipped whole when they do not.
#include <gtest/gtest.h>

#include "dot_grid.h"
#include "test_support.h"
#include "view/escp_decoder.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

struct edge_page {
  run_result run;
  ninepin_view::view_page page;
};

edge_page print_edge_page(const std::vector<std::string>& switches) {
  temp_dir dir;
  fs::copy_file(fixtures_dir / "dvi/edge.dvi", dir / "edge.dvi");
  std::vector<std::string> args = {"-l", "-eTEXFONTS=" + (fixtures_dir / "fonts").string() + "/"};
  args.insert(args.end(), switches.begin(), switches.end());
  args.push_back("edge");
  edge_page result;
  result.run = run_ninepin(dir.path(), args);
  ninepin_view::decode_result decoded = ninepin_view::decode(read_file(dir / "edge.e72"));
  EXPECT_FALSE(decoded.error.has_value());
  EXPECT_EQ(decoded.pages.size(), 1u);
  if (!decoded.pages.empty()) result.page = decoded.pages[0];
  return result;
}

// Printed dots within columns [x0, x1) and rows [y0, y1).
int ink_in(const ninepin_view::view_page& page, int x0, int x1, int y0, int y1) {
  const dot_grid dots(page);
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += dots(x, y);
  return n;
}

// The two right quarters of \circle{12} (lcircle10 at 145 dpi, characters 32 and 33: 37 pixels wide, their
// reference points at column 478 and 36 pixels right of their left edges, advancing 72) cover columns 442
// to 478 of rows 108 to 182; the full stop at column 508 (2 pixels, one right of its reference point,
// advancing 5) covers columns 509 and 510; the one at column 510 would need column 512.
TEST(page_edge, CharactersWhosePixelsFitArePrinted) {
  edge_page edge = print_edge_page({"-q"});
  ASSERT_EQ(edge.run.status, 0);
  const auto& page = edge.page;
  EXPECT_GT(ink_in(page, 442, 479, 104, 186), 100);  // both quarters, not one
  EXPECT_GT(ink_in(page, 442, 479, 104, 144), 30);
  EXPECT_GT(ink_in(page, 442, 479, 146, 186), 30);
  EXPECT_EQ(ink_in(page, 479, 512, 100, 190), 0);
  EXPECT_EQ(ink_in(page, 509, 511, 216, 224), 4);
  EXPECT_EQ(ink_in(page, 0, 512, 240, 792), 0);  // the full stop whose pixels reach past the edge
  EXPECT_EQ(page.ink_count(), static_cast<std::size_t>(ink_in(page, 0, 512, 0, 792)));
}

TEST(page_edge, ACharacterWhosePixelsDoNotFitIsSkippedWithTheNotice) {
  edge_page edge = print_edge_page({"-d32"});
  ASSERT_EQ(edge.run.status, 0);
  const std::string notice = "setchar(): Char . [10# 46 8#056 16#2e] off page.\r\n";
  const std::size_t at = edge.run.err.find(notice);
  EXPECT_NE(at, std::string::npos) << edge.run.err;
  EXPECT_EQ(edge.run.err.find(notice, at + 1), std::string::npos);
  EXPECT_EQ(edge.run.err.find("Char   [10# 32"), std::string::npos);
  EXPECT_EQ(edge.run.err.find("Char ! [10# 33"), std::string::npos);
}

}  // namespace
}  // namespace ninepin
