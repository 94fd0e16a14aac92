// The tone that lands on paper: patches of a ramp from white to black, printed at every density and drawn by
// ninepin-view's picture of the paper (each dot a disc of the head's dot), must each cover as much of the
// paper as the patch is dark, within 0.05, up to the darkest the density's dots can cover.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "dvi_builder.h"
#include "dvi_run_support.h"
#include "platform/subprocess.h"
#include "printer/device.h"
#include "test_support.h"
#include "view/escp_decoder.h"
#include "view/paper_view.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

constexpr double sp_per_inch = 72.27 * 65536;
constexpr int patches = 21;  // darkness 0, 0.05, ... 1
constexpr int per_row = 7;
constexpr double side_inches = 0.6, gap_inches = 0.3, margin_inches = 1.5;

std::int32_t sp(double inches) {
  return static_cast<std::int32_t>(inches * sp_per_inch);
}

double darkness_of(int patch) {
  return patch / static_cast<double>(patches - 1);
}

// A patch's corner on the paper, in inches from its top left corner.
double patch_left(int patch) {
  return margin_inches + (patch % per_row) * (side_inches + gap_inches);
}
double patch_top(int patch) {
  return margin_inches + (patch / per_row) * (side_inches + gap_inches);
}

// How much larger than the TeX page the device prints it: the original density paints it at 120.6 pixels
// per inch and prints a pixel as a dot of 1/60 inch across and 1/72 down; the others at their default
// magnification, the legal one nearest to true size.
struct print_scale {
  double across, down;
};
print_scale scale_of(const device_description& device) {
  if (device.painted_at_one_scale) return {120.6 / 60, 120.6 / 72};
  const double scale = device.magnification / (5 * device.dots_per_inch_across);
  return {scale, scale};
}

// The ramp, each patch where it lands on the paper at the device's scale (the TeX page's corner at 1 in, 1
// in).
std::vector<std::uint8_t> ramp_document(const print_scale& scale) {
  dvi_builder dvi;
  dvi.bop({1});
  for (int patch = 0; patch < patches; ++patch) {
    char colour[64];
    std::snprintf(colour, sizeof colour, "color push gray %.2f", 1 - darkness_of(patch));
    dvi.push().special(colour);
    dvi.right(sp((patch_left(patch) - 1) / scale.across))
        .down(sp((patch_top(patch) + side_inches - 1) / scale.down));
    dvi.put_rule(sp(side_inches / scale.down), sp(side_inches / scale.across)).special("color pop").pop();
  }
  dvi.eop();
  return dvi.finish();
}

class tone_test : public ::testing::TestWithParam<const device_description*> {};

TEST_P(tone_test, EachPatchCoversThePaperAsDarkAsItIs) {
  const device_description& device = *GetParam();
  const dvi_run run =
      run_on_dvi(ramp_document(scale_of(device)), {"-q", "-l", "-g" + std::string(device.switch_value)});
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const ninepin_view::decode_result decoded = ninepin_view::decode(run.output);
  ASSERT_FALSE(decoded.error) << decoded.error->message;
  ASSERT_EQ(decoded.pages.size(), 1u);
  const ninepin_view::grey_raster paper = ninepin_view::paper_view(decoded.pages[0]);
  // The page's cover, drawn only where its dots are, is the whole drawn paper's.
  EXPECT_DOUBLE_EQ(ninepin_view::paper_covered(decoded.pages[0]),
                   ninepin_view::covered_share(paper, 0, 0, paper.width - 1, paper.height - 1));
  std::vector<double> covered(patches);
  for (int patch = 0; patch < patches; ++patch) {
    // The middle of the patch, a tenth of an inch in from its edges.
    const auto at = [](double inches) { return static_cast<std::int64_t>(inches * ninepin_view::paper_dpi); };
    const double inset = 0.1;
    covered[static_cast<std::size_t>(patch)] = ninepin_view::covered_share(
        paper, at(patch_left(patch) + inset), at(patch_top(patch) + inset),
        at(patch_left(patch) + side_inches - inset), at(patch_top(patch) + side_inches - inset));
  }
  const double solid = covered.back();
  std::printf("%s: the darkest patch covers %.3f of the paper\n", std::string(device.switch_value).c_str(),
              solid);
  EXPECT_EQ(covered.front(), 0.0);
  for (int patch = 1; patch < patches; ++patch) {
    SCOPED_TRACE("darkness " + std::to_string(darkness_of(patch)));
    const double wanted = std::min(darkness_of(patch), solid);
    EXPECT_NEAR(covered[static_cast<std::size_t>(patch)], wanted, 0.05);
    EXPECT_GE(covered[static_cast<std::size_t>(patch)], covered[static_cast<std::size_t>(patch - 1)] - 0.01);
  }
}

// A figure's greys, as Ghostscript renders a photo's: eleven bars of `setgray` from white to black, each an
// inch tall and half an inch wide, the figure 5.5 in wide at 1.5 in, 1.5 in on the paper.
constexpr int bars = 11;
constexpr double bar_inches = 0.5, figure_left = 1.5, figure_top = 1.5, figure_height = 1.0;

std::string bars_figure() {
  std::string eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 396 72\n";
  for (int bar = 0; bar < bars; ++bar) {
    char line[96];
    std::snprintf(line, sizeof line, "%.2f setgray %d 0 36 72 rectfill\n", 1 - bar / 10.0, 36 * bar);
    eps += line;
  }
  return eps;
}

// The cover of each bar of a page whose specials, at the bars' lower left corner, draw them.
std::vector<double> bars_covered(const device_description& device,
                                 const std::function<void(dvi_builder&)>& draw) {
  const print_scale scale = scale_of(device);
  dvi_builder dvi;
  dvi.bop({1})
      .right(sp((figure_left - 1) / scale.across))
      .down(sp((figure_top + figure_height * scale.down / scale.across - 1) / scale.down));
  draw(dvi);
  dvi.eop();
  temp_dir dir;
  write_file(dir / "t.dvi", dvi.finish());
  write_file(dir / "bars.eps", bars_figure());
  for (const char* prologue : {"tex.pro", "special.pro"})
    fs::copy_file(fixtures_dir / "drawings" / prologue, dir / prologue);
  const run_result result =
      run_ninepin(dir.path(), {"-q", "-l", "-g" + std::string(device.switch_value), "t"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const ninepin_view::decode_result decoded = ninepin_view::decode(read_file(dir / "t.e72"));
  EXPECT_FALSE(decoded.error);
  if (decoded.error || decoded.pages.size() != 1) return {};
  const ninepin_view::grey_raster paper = ninepin_view::paper_view(decoded.pages[0]);
  const auto at = [](double inches) { return static_cast<std::int64_t>(inches * ninepin_view::paper_dpi); };
  // The bars' height on the paper: an inch, but where the device prints the two axes at other scales.
  const double height = figure_height * scale.down / scale.across;
  std::vector<double> covered(bars);
  for (int bar = 0; bar < bars; ++bar) {
    const double left = figure_left + bar * bar_inches;
    covered[static_cast<std::size_t>(bar)] =
        ninepin_view::covered_share(paper, at(left + 0.1), at(figure_top + 0.15), at(left + bar_inches - 0.1),
                                    at(figure_top + height - 0.15));
  }
  return covered;
}

void expect_bars_as_dark_as_they_are(const std::vector<double>& covered) {
  ASSERT_EQ(covered.size(), static_cast<std::size_t>(bars));
  const double solid = covered.back();
  EXPECT_EQ(covered.front(), 0.0);
  EXPECT_GT(solid, 0.6);
  for (int bar = 1; bar < bars; ++bar) {
    SCOPED_TRACE("bar " + std::to_string(bar));
    EXPECT_NEAR(covered[static_cast<std::size_t>(bar)], std::min(bar / 10.0, solid), 0.05);
  }
}

TEST_P(tone_test, AFiguresGreysCoverThePaperAsDarkAsTheyAre) {
  if (!program_installed("gs"))
    GTEST_SKIP() << "Ghostscript (gs) is not installed: figures cannot be rendered";
  const device_description& device = *GetParam();
  // rwi is the width in tenths of a point: 5.5 in on the paper.
  char special[128];
  std::snprintf(special, sizeof special, "PSfile=\"bars.eps\" llx=0 lly=0 urx=396 ury=72 rwi=%d",
                static_cast<int>(5.5 / scale_of(device).across * 720));
  expect_bars_as_dark_as_they_are(bars_covered(device, [&](dvi_builder& dvi) { dvi.special(special); }));
}

// The same bars drawn by the page's own PostScript, as TikZ and PSTricks fill in grey: in a "\"" special,
// whose units are points of the TeX page, scaled to 5.5 in on the paper; and by tpic shades.
TEST_P(tone_test, APagesDrawingsGreysCoverThePaperAsDarkAsTheyAre) {
  if (!program_installed("gs")) GTEST_SKIP() << "Ghostscript (gs) is not installed: PostScript is not drawn";
  const device_description& device = *GetParam();
  const print_scale scale = scale_of(device);
  char scaling[64];
  std::snprintf(scaling, sizeof scaling, "\" %.6f dup scale\n", 1 / scale.across);
  expect_bars_as_dark_as_they_are(
      bars_covered(device, [&](dvi_builder& dvi) { dvi.special(scaling + bars_figure(), 4); }));
}

TEST_P(tone_test, TpicShadesCoverThePaperAsDarkAsTheyAre) {
  const device_description& device = *GetParam();
  const print_scale scale = scale_of(device);
  // Each bar an ip path in thousandths of an inch of the TeX page, y down from the bars' lower left corner.
  const double wide = bar_inches * 1000 / scale.across, tall = figure_height * 1000 / scale.across;
  const auto number = [](double x) { return std::to_string(std::lround(x)); };
  expect_bars_as_dark_as_they_are(bars_covered(device, [&](dvi_builder& dvi) {
    for (int bar = 0; bar < bars; ++bar) {
      dvi.special("sh " + std::to_string(bar / 10.0));
      const double left = bar * wide;
      for (const auto& [x, y] :
           {std::pair{left, 0.0}, {left + wide, 0.0}, {left + wide, -tall}, {left, -tall}})
        dvi.special("pa " + number(x) + " " + number(y));
      dvi.special("ip");
    }
  }));
}

INSTANTIATE_TEST_SUITE_P(every_device, tone_test, ::testing::ValuesIn(epson_devices),
                         [](const ::testing::TestParamInfo<const device_description*>& param) {
                           return "g" + std::string(param.param->switch_value);
                         });

}  // namespace
}  // namespace ninepin
