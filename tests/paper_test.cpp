// The paper: -s and the papersize special choose it, the page image covers it, the form length goes to the
// printer; and at 240 dots per inch across the head prints one way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "driver/translate.h"
#include "dvi_run_support.h"
#include "platform/console.h"
#include "platform/stream.h"
#include "printer/device.h"
#include "printer/epson.h"
#include "switches/paper.h"
#include "view/escp_decoder.h"
#include "view/page_raster.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

TEST(paper_switch, NamesAndMeasuresGiveThePaper) {
  struct paper_case {
    const char* value;
    const char* name;  // "" for a paper without a name
    double width;
    double length;
  };
  const paper_case cases[] = {
      {"letter", "letter", 8.5, 11.0},
      {"A4", "a4", 210 / 25.4, 297 / 25.4},
      {"legal", "legal", 8.5, 14.0},
      {"FanFold", "fanfold", 8.5, 12.0},
      {"fanfold-wide", "fanfold-wide", 14.875, 11.0},
      {"edp", "edp", 12.0, 14.0},
      {"240mmx12in", "", 240 / 25.4, 12.0},
      {"9.5inX11in", "", 9.5, 11.0},
      {"210mmx297mm", "a4", 210 / 25.4, 297 / 25.4},    // the measures of a named paper name it
      {"614.295ptx794.97pt", "letter", 8.5, 11.0},      // as TeX writes letter paper's size
      {"14.875inx11in", "fanfold-wide", 14.875, 11.0},  // a named paper may be wider than the carriage
      {"13.6inx22in", "", 13.6, 22.0},                  // the widest line and the longest form
      {"345.44mmx558.8mm", "", 13.6, 22.0},             // the same in millimetres
      {".5inx1in", "", 0.5, 1.0},
  };
  for (const paper_case& c : cases) {
    const paper_reading reading = read_paper_switch(c.value);
    ASSERT_TRUE(reading.paper) << c.value << ": " << reading.fault;
    EXPECT_EQ(reading.paper->name, c.name) << c.value;
    EXPECT_NEAR(reading.paper->width_inches, c.width, 1e-9) << c.value;
    EXPECT_NEAR(reading.paper->length_inches, c.length, 1e-9) << c.value;
  }
}

// ESC C 0 n for whole inches, nothing for the usual 11.
TEST(form_length, WholeInchesGoAsInches) {
  struct form_case {
    double length;
    std::string bytes;
  };
  const form_case cases[] = {
      {11.0, ""},
      {12.0, std::string("\x1b\x43\x00\x0c", 4)},
      {14.0, std::string("\x1b\x43\x00\x0e", 4)},
      {22.0, std::string("\x1b\x43\x00\x16", 4)},
      {1.0, std::string("\x1b\x43\x00\x01", 4)},
      {794.96999 / 72.27, ""},  // letter as TeX writes it
  };
  for (const form_case& c : cases) EXPECT_EQ(form_length_command({"", 8.5, c.length}), c.bytes) << c.length;
}

// Otherwise ESC 3 s, then ESC C n: n lines of s 216ths of an inch, as near the length as the two bytes come.
TEST(form_length, OtherLengthsGoAsLinesOfTheNearestSpacing) {
  struct form_case {
    double length;
    long nearest;  // s x n, in 216ths of an inch
  };
  const form_case cases[] = {
      {297 / 25.4, 2525},  // 2525.67: 25 x 101
      {11.5, 2484},        // 23 x 108
      {8.25, 1782},       {0.5, 108}, {21.99, 4750}, {14.0 + 1.0 / 216, 3025},
  };
  for (const form_case& c : cases) {
    const std::string bytes = form_length_command({"", 8.5, c.length});
    ASSERT_EQ(bytes.size(), 6u) << c.length;
    EXPECT_EQ(bytes.substr(0, 2), "\x1b\x33") << c.length;
    EXPECT_EQ(bytes.substr(3, 2), "\x1b\x43") << c.length;
    const long spacing = static_cast<unsigned char>(bytes[2]);
    const long lines = static_cast<unsigned char>(bytes[5]);
    EXPECT_GE(lines, 1) << c.length;
    EXPECT_LE(lines, 127) << c.length;
    EXPECT_EQ(spacing * lines, c.nearest) << c.length;
  }
  EXPECT_EQ(form_length_command({"a4", 210 / 25.4, 297 / 25.4}), "\x1b\x33\x19\x1b\x43\x65");
}

// A 24-pin printer is told every form's length in 360ths of an inch, the nearest whole number of them: A4's
// 4209.4 are 4209, within a 360th; its 11 inches too, which mark the printout as one for a 24-pin head.
TEST(form_length, TwentyFourPinPrintersAreToldItIn360ths) {
  struct case_360ths {
    paper_description paper;
    int units;
  };
  const case_360ths cases[] = {{{"letter", 8.5, 11.0}, 3960},
                               {{"a4", 210 / 25.4, 297 / 25.4}, 4209},
                               {{"legal", 8.5, 14.0}, 5040},
                               {{"", 8.5, 22.5}, 8100}};
  for (const device_description* device : {&epson_24pin_180x180, &epson_24pin_360x180, &epson_24pin_360x360})
    for (const case_360ths& c : cases)
      EXPECT_EQ(form_length_command(*device, c.paper), std::string("\x1b(C\x02\x00", 5) +
                                                           static_cast<char>(c.units % 256) +
                                                           static_cast<char>(c.units / 256))
          << device->switch_value << " " << c.paper.length_inches;
  // A 9-pin printer as before.
  EXPECT_EQ(form_length_command(epson_9pin_240x216, {"a4", 210 / 25.4, 297 / 25.4}),
            "\x1b\x33\x19\x1b\x43\x65");
  EXPECT_EQ(form_length_command(epson_9pin_240x216, letter_paper), "");
}

constexpr double sp_per_inch = 72.27 * 65536;

std::int32_t sp(double inches) {
  return static_cast<std::int32_t>(inches * sp_per_inch);
}

// One page with a tenth of an inch square of ink whose bottom left corner is `across` and `down` inches from
// the paper's corner (the TeX page's corner being at 1in, 1in), after the given specials.
std::vector<std::uint8_t> square_at(double across, double down,
                                    const std::vector<std::string>& specials = {}) {
  dvi_builder dvi;
  dvi.bop({1});
  for (const std::string& special : specials) dvi.special(special);
  dvi.right(sp(across - 1)).down(sp(down - 1)).put_rule(sp(0.1), sp(0.1)).eop();
  return dvi.finish();
}

// The printout's one page, or a failure.
ninepin_view::view_page only_page(const std::string& printout) {
  const ninepin_view::decode_result decoded = ninepin_view::decode(printout);
  EXPECT_FALSE(decoded.error) << decoded.error->message;
  EXPECT_EQ(decoded.pages.size(), 1u);
  return decoded.pages.empty() ? ninepin_view::view_page{} : decoded.pages[0];
}

struct placed_case {
  const char* name;
  std::vector<std::string> switches;
  double across, down;  // the square's corner, inches on the paper
  bool printed;
  std::string start;  // the printout's first bytes before the first page's
  long form_length;   // 216ths of an inch, as the printer is told
  std::string lost;   // where the warning says the ink that is left out runs, if it is
};

class paper_print_test : public ::testing::TestWithParam<placed_case> {};

// Ink beyond letter paper prints where the paper is longer or wider, and only there; the form length comes
// first, and the dots land where they were put.
TEST_P(paper_print_test, TheSquareLandsOnThePaper) {
  const placed_case& c = GetParam();
  std::vector<std::string> switches = c.switches;
  switches.push_back("-q");
  // The original density paints the TeX page at 120.6 pixels per inch, and prints a pixel as a dot of 1/60
  // inch across and 1/72 inch down.
  const bool original = std::none_of(c.switches.begin(), c.switches.end(),
                                     [](const std::string& s) { return s.starts_with("-g"); });
  const double across_scale = original ? 120.6 / 60 : 1, down_scale = original ? 120.6 / 72 : 1;
  const dvi_run run =
      run_on_dvi(square_at(1 + (c.across - 1) / across_scale, 1 + (c.down - 1) / down_scale), switches);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const std::string warning = "prtpage():  Ink of this page runs " + c.lost + ": that ink is left out\r\n";
  EXPECT_EQ(run.result.err, c.lost.empty() ? ""
                                           : "[Log file [t.err] created]\r\n\r\n" + warning +
                                                 "Current TeX page counters: [1]\r\n");
  ASSERT_EQ(run.output.rfind(c.start + "\x1b\x33\x18", 0), 0u);
  const ninepin_view::view_page page = only_page(run.output);
  EXPECT_EQ(page.form_length, c.form_length);
  EXPECT_EQ(page.ink_count() > 0, c.printed);
  if (!c.printed || page.ink_count() == 0) return;
  const std::vector<ninepin_view::dot> dots = page.dots();
  // The square's bottom row is within a dot row of its place, its left column within a dot.
  const double lowest =
      static_cast<double>(dots.back().y + ninepin_view::pin_pitch) / ninepin_view::units_per_inch_down;
  const double leftmost =
      static_cast<double>(
          std::min_element(dots.begin(), dots.end(), [](auto& a, auto& b) { return a.x < b.x; })->x) /
      ninepin_view::units_per_inch_across;
  EXPECT_NEAR(lowest, c.down, 1.0 / 72) << c.name;
  EXPECT_NEAR(leftmost, c.across, 1.0 / 60) << c.name;
}

const std::string fanfold_form("\x1b\x43\x00\x0c", 4);
const std::string a4_form = "\x1b\x33\x19\x1b\x43\x65";
const std::string one_way("\x1b\x55\x01", 3);

INSTANTIATE_TEST_SUITE_P(
    papers, paper_print_test,
    ::testing::Values(
        placed_case{"LetterCutsTheFoot",
                    {"-g120x72"},
                    2,
                    11.5,
                    false,
                    "",
                    2376,
                    "0.50 in below the foot of the 8.50 x 11.00 in the printer prints on"},
        placed_case{"FanfoldKeepsIt", {"-g120x72", "-sfanfold"}, 2, 11.5, true, fanfold_form, 2592, ""},
        placed_case{"FanfoldEndsAt12",
                    {"-g120x72", "-sfanfold"},
                    2,
                    12.3,
                    false,
                    fanfold_form,
                    2592,
                    "0.31 in below the foot of the 8.50 x 12.00 in the printer prints on"},
        placed_case{"A4KeepsIt", {"-g120x72", "-sa4"}, 2, 11.5, true, a4_form, 2525, ""},
        placed_case{"A4At240x216", {"-g240x216", "-sa4"}, 2, 11.6, true, a4_form + one_way, 2525, ""},
        placed_case{"A4AtTheOriginalDensity", {"-sa4"}, 2, 11.5, true, a4_form, 2525, ""},
        placed_case{"LetterCutsTheRight",
                    {"-g120x72"},
                    10,
                    3,
                    false,
                    "",
                    2376,
                    "1.60 in past the right edge of the 8.50 x 11.00 in the printer prints on"},
        placed_case{"WideCarriage", {"-g120x72", "-sfanfold-wide"}, 10, 3, true, "", 2376, ""},
        placed_case{"WideCarriageEndsAt13.6",
                    {"-g120x72", "-sfanfold-wide"},
                    13.7,
                    3,
                    false,
                    "",
                    2376,
                    "0.20 in past the right edge of the 13.60 x 11.00 in the printer prints on"},
        placed_case{"EdpIsWideAndLong",
                    {"-g120x72", "-sedp"},
                    11.5,
                    13.5,
                    true,
                    std::string("\x1b\x43\x00\x0e", 4),
                    3024,
                    ""},
        placed_case{"MeasuredPaper", {"-g120x216", "-s240mmx12in"}, 9, 11.8, true, fanfold_form, 2592, ""},
        placed_case{"OneWayAt240x72", {"-g240x72", "-sletter"}, 2, 10.5, true, one_way, 2376, ""}),
    [](const ::testing::TestParamInfo<placed_case>& param) {
      std::string name = param.param.name;
      std::replace(name.begin(), name.end(), '.', '_');
      return name;
    });

// A rule 0.15 in wide from 8.2 in across, its foot at 11.75 in, runs past the right edge of A4 (8.27 in) and
// below its foot (11.69 in) at 240 x 216, yet inside the page image (whole words of columns, whole bands of
// rows): it prints up to the paper's last dot, and the page is said to have lost the rest.
TEST(paper_edge, InkBeyondThePaperIsLeftOutAndSaidToBe) {
  dvi_builder dvi;
  dvi.bop({1}).right(sp(8.2 - 1)).down(sp(11.75 - 1)).put_rule(sp(0.2), sp(0.15)).eop();
  const dvi_run run = run_on_dvi(dvi.finish(), {"-q", "-g240x216", "-sa4"});
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(run.result.err,
            "[Log file [t.err] created]\r\n\r\nprtpage():  Ink of this page runs 0.08 in past "
            "the right edge and 0.06 in below the foot of the 8.27 x 11.69 in the printer prints "
            "on: that ink is left out\r\nCurrent TeX page counters: [1]\r\n");
  const std::vector<ninepin_view::dot> dots = only_page(run.output).dots();
  ASSERT_FALSE(dots.empty());
  const auto [leftmost, rightmost] =
      std::minmax_element(dots.begin(), dots.end(), [](auto& a, auto& b) { return a.x < b.x; });
  constexpr int column_units = ninepin_view::units_per_inch_across / 240;
  EXPECT_EQ(leftmost->x / column_units, std::lround(8.2 * 240));
  EXPECT_EQ(rightmost->x / column_units, 1985 - 1);  // the last of A4's 1985 columns (8.27 in of 240ths)
  EXPECT_EQ(dots.back().y, 2526 - 1);                // the last of its 2526 rows (11.69 in of 216ths)
}

// Letter paper, however it is asked for, prints every byte as without it; only the densities that cannot fire
// a pin in adjacent columns (240 dots per inch across on a 9-pin head, 360 on a 24-pin one) ask for one-way
// printing, and give it back after the last page.
TEST(paper_print, LetterPrintsAsBeforeAndOnlyDoubleDensityPrintsOneWay) {
  for (const device_description* device : epson_devices) {
    const std::string density = "-g" + std::string(device->switch_value);
    const std::vector<std::uint8_t> dvi = square_at(2, 10);
    const dvi_run plain = run_on_dvi(dvi, {"-q", density});
    const dvi_run letter = run_on_dvi(dvi, {"-q", density, "-sLetter"});
    const dvi_run special = run_on_dvi(square_at(2, 10, {"papersize=8.5in,11in"}), {"-q", density, "-l"});
    EXPECT_EQ(letter.output, plain.output) << density;
    EXPECT_EQ(special.output, plain.output) << density;
    const bool one_way_device = device->dots_per_inch_across == 240 || device->dots_per_inch_across == 360;
    const std::string form = form_length_command(*device, letter_paper);
    EXPECT_EQ(plain.output.rfind(form + one_way + "\x1b\x33\x18", 0) == 0, one_way_device) << density;
    EXPECT_EQ(plain.output.ends_with("\x1b\x32\x0c" + std::string("\x1b\x55\x00", 3)), one_way_device)
        << density;
    EXPECT_EQ(plain.output.rfind(form + "\x1b\x33\x18", 0) == 0, !one_way_device) << density;
  }
}

// A page that runs into the postamble ends the file and the run: the printout still gives the printer back
// its two-way printing.
TEST(paper_print, APageIntoThePostambleStillEndsThePrintout) {
  dvi_builder dvi;
  dvi.bop({1}).right(sp(1)).put_rule(sp(0.1), sp(0.1)).eop().bop({2}).right(sp(1));
  const dvi_run run = run_on_dvi(dvi.finish(), {"-q", "-g240x216"});
  EXPECT_EQ(run.result.status, 0) << run.result.err;
  ASSERT_EQ(run.output.rfind(one_way + "\x1b\x33\x18", 0), 0u);
  const std::string bidirectional("\x1b\x55\x00", 3);
  ASSERT_TRUE(run.output.ends_with("\x1b\x32\x0c" + bidirectional)) << run.output.size();
  EXPECT_EQ(only_page(run.output).ink_count(), 24u * 22u);  // the first page: a tenth of an inch square
}

// The last papersize special of the first page chooses the paper at the true-size densities; -s overrides
// it; at the original density, which doubles the TeX page, it changes nothing.
TEST(papersize_special, ChoosesThePaperWhereTheSwitchDoesNot) {
  struct special_case {
    const char* name;
    std::vector<std::string> specials;
    std::vector<std::string> switches;
    std::string start;
  };
  const std::string a4 = "papersize=210mm,297mm";
  const special_case cases[] = {
      {"A4", {a4}, {"-g120x72"}, a4_form},
      {"LastCounts", {"papersize=8.5in,12in", a4}, {"-g120x72"}, a4_form},
      {"LastCountsFanfold", {a4, "papersize=8.5in,12in"}, {"-g120x216"}, fanfold_form},
      {"SwitchWins", {a4}, {"-g120x72", "-sfanfold"}, fanfold_form},
      {"SwitchForLetterWins", {a4}, {"-g240x72", "-sletter"}, one_way},
      {"NotAtTheOriginalDensity", {a4}, {}, ""},
      {"OtherSpecialsDoNotCount", {"landscape", "ps: papersize=8.5in,12in"}, {"-g120x72"}, ""},
  };
  for (const special_case& c : cases) {
    std::vector<std::string> switches = c.switches;
    switches.push_back("-q");
    const dvi_run run = run_on_dvi(square_at(2, 3, c.specials), switches);
    EXPECT_EQ(run.result.status, 0) << c.name;
    EXPECT_EQ(run.output.rfind(c.start + "\x1b\x33\x18", 0), 0u) << c.name;
  }
}

// Only the first page's specials count: a paper named on the second page is too late for the first.
TEST(papersize_special, OnTheSecondPageItIsTooLate) {
  dvi_builder dvi;
  dvi.bop({1}).eop().bop({2}).special("papersize=210mm,297mm").eop();
  const dvi_run run = run_on_dvi(dvi.finish(), {"-q", "-g120x72"});
  EXPECT_EQ(run.output.rfind("\x1b\x33\x18", 0), 0u);
}

// A papersize special that cannot be read, or asks for a paper the printer cannot be set up for, is said
// once, and the paper is letter.
TEST(papersize_special, ThatCannotBeUsedIsSaidOnce) {
  struct unusable_case {
    const char* special;
    std::string said;
  };
  const unusable_case cases[] = {
      {"papersize=a4",
       "special():  TeX \\special{papersize=a4} not carried out: the paper size is not two "
       "positive dimensions"},
      {"papersize=8.5in,99in",
       "special():  TeX \\special{papersize=8.5in,99in} not carried out: the paper is "
       "longer than the 22 in form a printer can be set to; printing on letter paper"},
      {"papersize=20in,11in",
       "special():  TeX \\special{papersize=20in,11in} not carried out: the paper is "
       "wider than the 13.6 in line of a wide carriage; printing on letter paper"},
      {"papersize=0.0001pt,0.0001pt",
       "special():  TeX \\special{papersize=0.0001pt,0.0001pt} not carried out: the paper is narrower than "
       "a dot (1/60 in) or shorter than a line (1/216 in); printing on letter paper"},
  };
  const dvi_run plain = run_on_dvi(square_at(2, 3), {"-q", "-g120x72"});
  for (const unusable_case& c : cases) {
    const dvi_run run = run_on_dvi(square_at(2, 3, {c.special}), {"-q", "-g120x72"});
    EXPECT_EQ(run.result.status, 0) << c.special;
    EXPECT_EQ(run.output, plain.output) << c.special;
    EXPECT_NE(run.log.find(c.said + "\r\nCurrent TeX page counters:"), std::string::npos) << run.log;
    std::size_t entries = 0;
    for (std::size_t at = run.log.find("Current TeX page counters"); at != std::string::npos;
         at = run.log.find("Current TeX page counters", at + 1))
      ++entries;
    EXPECT_EQ(entries, 1u) << run.log;
  }
}

// The forms the papersize special comes in, as dvips reads it: every TeX unit, "true" ones, and the
// measures that TeX's rounding leaves of a named paper.
TEST(papersize_special, ComesInTheFormsDvipsReads) {
  struct form_case {
    const char* special;
    std::string start;
  };
  const form_case cases[] = {
      {"papersize=597.50787pt,845.04684pt", a4_form}, {"papersize=21cm,29.7truecm", a4_form},
      {"papersize=614.295pt,794.96999pt", ""},        {"papersize=8.5truein,12truein", fanfold_form},
      {"papersize=612bp,864bp", fanfold_form},        {"papersize=14.875in,11in", ""},
  };
  for (const form_case& c : cases) {
    const dvi_run run = run_on_dvi(square_at(2, 3, {c.special}), {"-q", "-g120x72"});
    EXPECT_EQ(run.result.status, 0) << c.special;
    EXPECT_EQ(run.result.err, "") << c.special;
    EXPECT_EQ(run.output.rfind(c.start + "\x1b\x33\x18", 0), 0u) << c.special;
  }
}

// The first page is read ahead for its specials: a damaged one ends that reading, never the run, and the run
// then goes as it goes without the reading (a status of 0 or 1, whatever the page interpreter makes of it).
TEST(papersize_special, DamagedFirstPagesEndTheReadingSafely) {
  dvi_builder builder;
  builder.bop({1}).special("papersize=210mm,297mm").define(font_def{3}).fnt_num(3).special("landscape", 4);
  builder.right(sp(1)).put_rule(sp(0.1), sp(0.1)).eop();
  const std::vector<std::uint8_t> whole = builder.finish();
  std::vector<std::vector<std::uint8_t>> damaged;
  for (std::size_t cut = 0; cut < whole.size(); ++cut)
    damaged.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
  for (std::size_t at = 15; at < whole.size(); ++at)
    for (int value : {0x00, 0xff, 0xef, 0xf2, 0xf3, 0xf6, 0x8b, 0x8c, 0xf7}) {
      damaged.push_back(whole);
      damaged.back()[at] = static_cast<std::uint8_t>(value);
    }
  int printed = 0;
  for (const std::vector<std::uint8_t>& dvi : damaged) {
    captured_text console;
    memory_sink printer;
    const int status = translate({"ninepin", "-q", "-l", "-g120x72", fixture_fonts_switch, "d.dvi"},
                                 {&console, &dvi, nullptr, &printer});
    ASSERT_TRUE(status == 0 || status == 1) << status;
    printed += status == 0;
  }
  EXPECT_GT(printed, 0);  // some damage (inside the specials' text) leaves a file that prints
}

}  // namespace
}  // namespace ninepin
