// The densities whose dots are not square, held against another printer driver: the same DVI file printed
// by dvips with the same PK fonts and Ghostscript's Epson 9-pin drivers (fixtures/oracle/density/README.md).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "dot_grid.h"
#include "gzip_support.h"
#include "ink_overlap.h"
#include "test_support.h"
#include "view/escp_decoder.h"
#include "view/page_raster.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

// The page of fixtures/tex/density.tex: a 6.5 inch wide text block one inch from the paper's left edge,
// with rules from margin to margin, on letter paper; tenths of an inch.
constexpr int text_left_tenths = 10;
constexpr int text_right_tenths = 75;
constexpr int text_top_tenths = 10;
constexpr int letter_width_tenths = 85;
constexpr int letter_height_tenths = 110;
constexpr std::size_t document_pages = 2;

struct density_case {
  const char* name;
  const char* density;  // as -g takes it, and as the oracle file is named
  int across, down;     // dots per inch
};

const density_case densities[] = {
    {"High", "240x216", 240, 216},
    {"Double", "120x72", 120, 72},
};

ninepin_view::decode_result ghostscript_printout(const density_case& c) {
  std::string bytes =
      gunzip(fixtures_dir / "oracle/density" / ("density-" + std::string(c.density) + ".prn.gz"));
  EXPECT_FALSE(bytes.empty());
  return ninepin_view::decode(bytes);
}

struct ninepin_printout {
  run_result result;
  ninepin_view::decode_result decoded;
};

ninepin_printout print_density_document(const density_case& c) {
  temp_dir dir;
  fs::copy_file(fixtures_dir / "dvi/density.dvi", dir / "density.dvi");
  ninepin_printout printout;
  printout.result =
      run_ninepin(dir.path(), {"-q", "-g" + std::string(c.density), fixture_fonts_switch, "density"});
  printout.decoded = ninepin_view::decode(read_file(dir / "density.e72"));
  return printout;
}

class density_oracle_test : public ::testing::TestWithParam<density_case> {};

// The oracle itself: letter pages at the density, the ink where the document puts it, and after the two pages
// only the driver's closing reset, which the decoder counts as a page of its own.
TEST_P(density_oracle_test, GhostscriptPrintsLetterPagesAtTheDensity) {
  const density_case& c = GetParam();
  ninepin_view::decode_result gs = ghostscript_printout(c);
  ASSERT_FALSE(gs.error) << gs.error->offset << ": " << gs.error->message;
  ASSERT_EQ(gs.pages.size(), document_pages + 1);
  EXPECT_EQ(gs.pages.back().ink_count(), 0u);
  EXPECT_EQ(gs.pages.back().commands, (std::map<std::string, long>{{"ESC @", 1}}));
  for (std::size_t p = 0; p < document_pages; ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const ninepin_view::view_page& page = gs.pages[p];
    EXPECT_EQ(page.grid_x, c.across);
    EXPECT_EQ(page.grid_y, c.down);
    for (const ninepin_view::dot& d : page.dots()) ASSERT_EQ(d.dpi, c.across);
    ninepin_view::raster_size size = ninepin_view::page_size(page);
    EXPECT_EQ(size.width, letter_width_tenths * c.across / 10);
    EXPECT_EQ(size.height, letter_height_tenths * c.down / 10);
    std::optional<ninepin_view::pixel_box> box = ninepin_view::ink_box(page);
    ASSERT_TRUE(box);
    // The rules run from margin to margin, within a dot of where the inches fall.
    EXPECT_LE(std::abs(box->left - text_left_tenths * c.across / 10), 1);
    EXPECT_LE(std::abs(box->right + 1 - text_right_tenths * c.across / 10), 1);
    EXPECT_GE(box->top, text_top_tenths * c.down / 10);
    EXPECT_LT(box->bottom, size.height);
  }
}

// Both draw the same PK rasters at positions each rounds in its own way, and fill rules by their own rules:
// at least 97% of the ink of each page must lie within one dot of the other's.
TEST_P(density_oracle_test, PrintoutOverlapsGhostscripts) {
  const density_case& c = GetParam();
  ninepin_view::decode_result gs = ghostscript_printout(c);
  ASSERT_FALSE(gs.error);
  ASSERT_GE(gs.pages.size(), document_pages);
  ninepin_printout printout = print_density_document(c);
  ASSERT_EQ(printout.result.status, 0) << printout.result.err;
  EXPECT_EQ(printout.result.err, "");
  const ninepin_view::decode_result& printed = printout.decoded;
  ASSERT_FALSE(printed.error) << printed.error->offset << ": " << printed.error->message;
  ASSERT_EQ(printed.pages.size(), document_pages);
  for (std::size_t p = 0; p < document_pages; ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const ninepin_view::view_page& page = printed.pages[p];
    EXPECT_EQ(page.grid_x, c.across);
    EXPECT_EQ(page.grid_y, c.down);
    dot_grid ours(page), theirs(gs.pages[p]);
    const int width = static_cast<int>(std::max(ours.image.width, theirs.image.width));
    const int height = static_cast<int>(std::max(ours.image.height, theirs.image.height));
    EXPECT_GT(ours.image.ink_count(), 10000u);
    const double ours_near = covered(width, height, ours, theirs);
    const double theirs_near = covered(width, height, theirs, ours);
    std::printf(
        "%s page %zu: %zu dots of ninepin, %.2f%% within one dot of Ghostscript's (%.2f%% at the same dot); "
        "%zu of Ghostscript, %.2f%% within one dot of ninepin's (%.2f%% at the same dot)\n",
        c.density, p + 1, ours.image.ink_count(), 100 * ours_near,
        100 * covered(width, height, ours, theirs, 0), theirs.image.ink_count(), 100 * theirs_near,
        100 * covered(width, height, theirs, ours, 0));
    RecordProperty("page_" + std::to_string(p + 1) + "_ninepin_near_ghostscript", std::to_string(ours_near));
    RecordProperty("page_" + std::to_string(p + 1) + "_ghostscript_near_ninepin",
                   std::to_string(theirs_near));
    EXPECT_GE(ours_near, 0.97);
    EXPECT_GE(theirs_near, 0.97);
  }
}

INSTANTIATE_TEST_SUITE_P(densities, density_oracle_test, ::testing::ValuesIn(densities), case_name());

}  // namespace
}  // namespace ninepin
