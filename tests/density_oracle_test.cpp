// The densities whose dots are not square, and a 24-pin head's finest, held against another printer driver:
// the same DVI file printed by dvips with the same PK fonts and Ghostscript's Epson drivers
// (fixtures/oracle/density/README.md).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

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
    // A 24-pin head at its finest, against Ghostscript's lq850 driver.
    {"LetterQuality", "360x360", 360, 360},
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

// fixtures/tex/a4.tex: one A4 page whose footline and the rule under it lie below 11 inches, printed by dvips
// and Ghostscript on A4 at 240 x 216 (fixtures/oracle/paper/README.md).
constexpr double a4_length_inches = 297 / 25.4;

ninepin_view::decode_result print_a4_document(const std::vector<std::string>& switches, run_result& result,
                                              std::string& bytes) {
  temp_dir dir;
  fs::copy_file(fixtures_dir / "dvi/a4.dvi", dir / "a4.dvi");
  std::vector<std::string> words{"-q", fixture_fonts_switch};
  words.insert(words.end(), switches.begin(), switches.end());
  words.push_back("a4");
  result = run_ninepin(dir.path(), words);
  bytes = read_file(dir / "a4.e72");
  return ninepin_view::decode(bytes);
}

double lowest_ink_inches(const ninepin_view::view_page& page) {
  const std::optional<ninepin_view::pixel_box> box = ninepin_view::ink_box(page);
  return box ? static_cast<double>(box->bottom + 1) / page.grid_y : 0.0;
}

// The A4 page prints whole, on A4 as -s names it or as its papersize special does, where Ghostscript puts it;
// on letter paper its foot is lost, with a warning.
TEST(a4_oracle, PrintsWholeOnA4AndLosesItsFootOnLetter) {
  const ninepin_view::decode_result gs =
      ninepin_view::decode(gunzip(fixtures_dir / "oracle/paper/a4-240x216.prn.gz"));
  ASSERT_FALSE(gs.error);
  ASSERT_GE(gs.pages.size(), 1u);
  const double gs_foot = lowest_ink_inches(gs.pages[0]);
  EXPECT_GT(gs_foot, 11.2);
  EXPECT_LT(gs_foot, a4_length_inches);

  run_result named, special, letter;
  std::string named_bytes, special_bytes, letter_bytes;
  const ninepin_view::decode_result on_a4 = print_a4_document({"-g240x216", "-sa4"}, named, named_bytes);
  print_a4_document({"-g240x216"}, special, special_bytes);
  const ninepin_view::decode_result on_letter =
      print_a4_document({"-g240x216", "-sletter"}, letter, letter_bytes);
  for (const run_result* r : {&named, &special, &letter}) EXPECT_EQ(r->status, 0) << r->err;
  EXPECT_EQ(named.err, "");
  EXPECT_EQ(special.err, "");
  // On letter paper the foot is lost, and said to be.
  EXPECT_NE(
      letter.err.find("prtpage():  Ink of this page runs 0.59 in below the foot of the 8.50 x 11.00 in the "
                      "printer prints on: that ink is left out\r\nCurrent TeX page counters: [1]\r\n"),
      std::string::npos)
      << letter.err;
  EXPECT_EQ(special_bytes, named_bytes);
  ASSERT_FALSE(on_a4.error);
  ASSERT_EQ(on_a4.pages.size(), 1u);
  const ninepin_view::view_page& page = on_a4.pages[0];
  EXPECT_EQ(page.form_length, 2525);  // ESC 3 25, ESC C 101: within a 216th of an inch of A4
  EXPECT_NEAR(lowest_ink_inches(page), gs_foot, 1.0 / 72);
  dot_grid ours(page), theirs(gs.pages[0]);
  const int width = static_cast<int>(std::max(ours.image.width, theirs.image.width));
  const int height = static_cast<int>(std::max(ours.image.height, theirs.image.height));
  const double ours_near = covered(width, height, ours, theirs);
  const double theirs_near = covered(width, height, theirs, ours);
  std::printf(
      "a4 page: %zu dots of ninepin, %.2f%% within one dot of Ghostscript's; %zu of Ghostscript, %.2f%% "
      "within one dot of ninepin's\n",
      ours.image.ink_count(), 100 * ours_near, theirs.image.ink_count(), 100 * theirs_near);
  EXPECT_GE(ours_near, 0.97);
  EXPECT_GE(theirs_near, 0.97);

  ASSERT_FALSE(on_letter.error);
  ASSERT_EQ(on_letter.pages.size(), 1u);
  EXPECT_LT(lowest_ink_inches(on_letter.pages[0]), 11.0);
  EXPECT_LT(on_letter.pages[0].ink_count(), page.ink_count());
}

}  // namespace
}  // namespace ninepin
