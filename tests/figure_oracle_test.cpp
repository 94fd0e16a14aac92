// EPS figures, turned figures and colour boxes held against another printer driver: the same LaTeX document
// printed by dvips with the same PK font and Ghostscript's Epson 9-pin drivers
// (fixtures/oracle/figures/README.md). Ghostscript halftones with its own screen for the places struck, the
// translator for the paper its dots cover, so the two are held together where neither halftones: there they
// must agree in the darkness of blocks of 12 x 12 dots, and most of each one's ink must have the other's
// within two dots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dot_grid.h"
#include "figures/figures.h"
#include "gzip_support.h"
#include "ink_overlap.h"
#include "platform/subprocess.h"
#include "test_support.h"
#include "view/escp_decoder.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

constexpr int block_dots = 12;

struct figure_case {
  const char* name;
  const char* density;  // as -g takes it, and as the oracle file is named
};

const figure_case densities[] = {{"High", "240x216"}, {"Double", "120x72"}};

// The blocks where Ghostscript halftones: where its page differs from the same page with every colour black,
// and the blocks next to them.
struct halftoned_blocks {
  int across = 0, down = 0;
  std::vector<bool> blocks;
  halftoned_blocks(const dot_grid& page, const dot_grid& solid, int width, int height)
      : halftoned_blocks(width, height, [&](int x, int y) { return page(x, y) != solid(x, y); }) {}
  // Where Ghostscript's grey picture of the page is neither black nor white.
  halftoned_blocks(const grey_picture& grey, int width, int height)
      : halftoned_blocks(width, height, [&](int x, int y) {
          if (x >= grey.width || y >= grey.height) return false;
          const std::uint8_t level = grey.levels[static_cast<std::size_t>(y) * grey.width + x];
          return level != 0 && level != 255;
        }) {}
  template <typename halftoned_dot>
  halftoned_blocks(int width, int height, halftoned_dot halftoned)
      : across(width / block_dots + 1),
        down(height / block_dots + 1),
        blocks(static_cast<std::size_t>(across * down), false) {
    std::vector<bool> differs(blocks.size(), false);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (halftoned(x, y))
          differs[static_cast<std::size_t>(y / block_dots * across + x / block_dots)] = true;
    for (int by = 0; by < down; ++by)
      for (int bx = 0; bx < across; ++bx)
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = bx + dx, ny = by + dy;
            if (nx >= 0 && ny >= 0 && nx < across && ny < down &&
                differs[static_cast<std::size_t>(ny * across + nx)])
              blocks[static_cast<std::size_t>(by * across + bx)] = true;
          }
  }
  bool at(int x, int y) const {
    return blocks[static_cast<std::size_t>(y / block_dots * across + x / block_dots)];
  }
};

// 1 - sum |a - b| / sum (a + b) over the blocks of the page that are not halftoned, a and b the dots each has
// in a block.
double block_darkness_agreement(const dot_grid& a, const dot_grid& b, int width, int height,
                                const halftoned_blocks& halftoned) {
  long difference = 0, total = 0;
  for (int y0 = 0; y0 < height; y0 += block_dots)
    for (int x0 = 0; x0 < width; x0 += block_dots) {
      if (halftoned.at(x0, y0)) continue;
      long in_a = 0, in_b = 0;
      for (int y = y0; y < y0 + block_dots; ++y)
        for (int x = x0; x < x0 + block_dots; ++x) {
          in_a += a(x, y);
          in_b += b(x, y);
        }
      difference += std::labs(in_a - in_b);
      total += in_a + in_b;
    }
  return total == 0 ? 0.0 : 1.0 - static_cast<double>(difference) / static_cast<double>(total);
}

class figure_oracle_test : public ::testing::TestWithParam<figure_case> {};

TEST_P(figure_oracle_test, PrintoutAgreesWithDvipsAndGhostscript) {
  if (!program_installed("gs"))
    GTEST_SKIP() << "Ghostscript (gs) is not installed: figures cannot be rendered";
  const figure_case& c = GetParam();
  const ninepin_view::decode_result gs = ninepin_view::decode(
      gunzip(fixtures_dir / "oracle/figures" / ("figures-" + std::string(c.density) + ".prn.gz")));
  ASSERT_FALSE(gs.error);
  ASSERT_GE(gs.pages.size(), 1u);

  temp_dir dir;
  for (const char* file : {"figures.dvi", "plot.eps", "logo.eps"})
    fs::copy_file(fixtures_dir / "figures" / file, dir / file);
  const run_result result =
      run_ninepin(dir.path(), {"-q", "-g" + std::string(c.density), fixture_fonts_switch, "figures"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(fs::exists(dir / "figures.err"));
  const ninepin_view::decode_result printed = ninepin_view::decode(read_file(dir / "figures.e72"));
  ASSERT_FALSE(printed.error);
  ASSERT_EQ(printed.pages.size(), 1u);

  const ninepin_view::decode_result solid = ninepin_view::decode(
      gunzip(fixtures_dir / "oracle/figures" / ("solid-" + std::string(c.density) + ".prn.gz")));
  ASSERT_FALSE(solid.error);
  ASSERT_GE(solid.pages.size(), 1u);

  dot_grid ours(printed.pages[0]), theirs(gs.pages[0]), theirs_solid(solid.pages[0]);
  const int width = static_cast<int>(std::max(ours.image.width, theirs.image.width));
  const int height = static_cast<int>(std::max(ours.image.height, theirs.image.height));
  const halftoned_blocks halftoned(theirs, theirs_solid, width, height);
  // The mask leaves most of the page, text, rules and black shapes, to be held together.
  EXPECT_LT(std::count(halftoned.blocks.begin(), halftoned.blocks.end(), true),
            static_cast<long>(halftoned.blocks.size()) / 4);
  const auto unhalftoned = [&](const dot_grid& grid) {
    return [&](int x, int y) { return !halftoned.at(x, y) && grid(x, y); };
  };
  long held = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) held += unhalftoned(theirs)(x, y);
  // The figures are mostly grey fills; their outlines, the text, the frames and the black box are not, and
  // hold a good share of Ghostscript's ink.
  EXPECT_GT(static_cast<double>(held), 0.15 * static_cast<double>(theirs.image.ink_count()));
  const double darkness = block_darkness_agreement(ours, theirs, width, height, halftoned);
  const double ours_near = covered(width, height, unhalftoned(ours), theirs, 2);
  const double theirs_near = covered(width, height, unhalftoned(theirs), ours, 2);
  std::printf(
      "%s: %zu dots of ninepin, %zu of Ghostscript, %ld of them where it does not halftone; there, block "
      "darkness agreement %.3f; %.2f%% of ninepin's ink within two dots of Ghostscript's, %.2f%% of "
      "Ghostscript's within two dots of ninepin's\n",
      c.density, ours.image.ink_count(), theirs.image.ink_count(), held, darkness, 100 * ours_near,
      100 * theirs_near);
  RecordProperty("block_darkness_agreement", std::to_string(darkness));
  RecordProperty("ninepin_near_ghostscript", std::to_string(ours_near));
  RecordProperty("ghostscript_near_ninepin", std::to_string(theirs_near));
  EXPECT_GE(darkness, 0.85);
  EXPECT_GE(ours_near, 0.95);
  EXPECT_GE(theirs_near, 0.95);
}

// Text and rules turned by \rotatebox, at quarter, half and other turns and one turn inside another; and a
// plain TeX page in landscape with text, a rule and a figure: turned where dvips turns them, the same dots
// within two of each other both ways.
TEST_P(figure_oracle_test, TurnedTextAndRulesLandWhereDvipsTurnsThem) {
  const figure_case& c = GetParam();
  for (const char* name : {"turns", "landscape"}) {
    SCOPED_TRACE(name);
    if (std::string(name) == "landscape" && !program_installed("gs")) continue;
    const ninepin_view::decode_result gs = ninepin_view::decode(gunzip(
        fixtures_dir / "oracle/figures" / (std::string(name) + "-" + std::string(c.density) + ".prn.gz")));
    ASSERT_FALSE(gs.error);
    ASSERT_GE(gs.pages.size(), 1u);
    temp_dir dir;
    fs::copy_file(fixtures_dir / "dvi" / (std::string(name) + ".dvi"), dir / (std::string(name) + ".dvi"));
    fs::copy_file(fixtures_dir / "figures/plot.eps", dir / "plot.eps");
    const run_result result =
        run_ninepin(dir.path(), {"-q", "-g" + std::string(c.density), fixture_fonts_switch, name});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const ninepin_view::decode_result printed =
        ninepin_view::decode(read_file(dir / (std::string(name) + ".e72")));
    ASSERT_FALSE(printed.error);
    ASSERT_EQ(printed.pages.size(), 1u);
    dot_grid ours(printed.pages[0]), theirs(gs.pages[0]);
    const int width = static_cast<int>(std::max(ours.image.width, theirs.image.width));
    const int height = static_cast<int>(std::max(ours.image.height, theirs.image.height));
    const halftoned_blocks none(theirs, theirs, width, height);
    const double darkness = block_darkness_agreement(ours, theirs, width, height, none);
    const double ours_near = covered(width, height, ours, theirs, 2);
    const double theirs_near = covered(width, height, theirs, ours, 2);
    std::printf(
        "%s %s: %zu dots of ninepin, %zu of Ghostscript; block darkness agreement %.3f; %.2f%% and "
        "%.2f%% within two dots of the other's\n",
        c.density, name, ours.image.ink_count(), theirs.image.ink_count(), darkness, 100 * ours_near,
        100 * theirs_near);
    EXPECT_GE(darkness, 0.85);
    EXPECT_GE(ours_near, 0.95);
    EXPECT_GE(theirs_near, 0.95);
  }
}

// TikZ and PSTricks pictures (their PostScript drawn by Ghostscript, their text by ninepin where the
// PostScript puts it), eepic's and groff's tpic drawn by ninepin: where dvips and Ghostscript draw them, the
// same dots within two of each other both ways where Ghostscript does not halftone.
TEST_P(figure_oracle_test, DrawingsLandWhereDvipsAndGhostscriptDrawThem) {
  if (!program_installed("gs")) GTEST_SKIP() << "Ghostscript (gs) is not installed: PostScript is not drawn";
  const figure_case& c = GetParam();
  for (const std::string name : {"tikz", "pstricks", "eepic", "pic"}) {
    SCOPED_TRACE(name);
    const fs::path oracle = fixtures_dir / "oracle/drawings";
    const std::string page = name + "-" + std::string(c.density);
    const ninepin_view::decode_result gs = ninepin_view::decode(gunzip(oracle / (page + ".prn.gz")));
    const std::string grey_bytes = gunzip(oracle / ("grey-" + page + ".pgm.gz"));
    const std::optional<grey_picture> grey = read_pgm({grey_bytes.begin(), grey_bytes.end()});
    ASSERT_FALSE(gs.error);
    ASSERT_GE(gs.pages.size(), 1u);
    ASSERT_TRUE(grey);
    temp_dir dir;
    for (const auto& entry : fs::directory_iterator(fixtures_dir / "drawings"))
      fs::copy_file(entry.path(), dir / entry.path().filename());
    const run_result result =
        run_ninepin(dir.path(), {"-q", "-g" + std::string(c.density), fixture_fonts_switch, name});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const ninepin_view::decode_result printed = ninepin_view::decode(read_file(dir / (name + ".e72")));
    ASSERT_FALSE(printed.error);
    ASSERT_EQ(printed.pages.size(), 1u);
    dot_grid ours(printed.pages[0]), theirs(gs.pages[0]);
    const int width = static_cast<int>(std::max(ours.image.width, theirs.image.width));
    const int height = static_cast<int>(std::max(ours.image.height, theirs.image.height));
    const halftoned_blocks halftoned(*grey, width, height);
    const auto unhalftoned = [&](const dot_grid& grid) {
      return [&](int x, int y) { return !halftoned.at(x, y) && grid(x, y); };
    };
    const double darkness = block_darkness_agreement(ours, theirs, width, height, halftoned);
    const double ours_near = covered(width, height, unhalftoned(ours), theirs, 2);
    const double theirs_near = covered(width, height, unhalftoned(theirs), ours, 2);
    std::printf(
        "%s %s: %zu dots of ninepin, %zu of Ghostscript; where it does not halftone, block darkness "
        "agreement %.3f; %.2f%% and %.2f%% within two dots of the other's\n",
        c.density, name.c_str(), ours.image.ink_count(), theirs.image.ink_count(), darkness, 100 * ours_near,
        100 * theirs_near);
    EXPECT_GE(darkness, 0.85);
    EXPECT_GE(ours_near, 0.95);
    EXPECT_GE(theirs_near, 0.95);
  }
}

INSTANTIATE_TEST_SUITE_P(densities, figure_oracle_test, ::testing::ValuesIn(densities), case_name());

}  // namespace
}  // namespace ninepin
