// The \special texts LaTeX writes for dvips: how they are read, the greys their colours print at, the
// halftone that prints a grey, painting in colour over what is there, and the warnings a DVI file's specials
// draw.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "dvi_builder.h"
#include "dvi_run_support.h"
#include "page/colour.h"
#include "page/shading.h"
#include "page/specials.h"
#include "page_support.h"
#include "view/escp_decoder.h"
#include "view/page_raster.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

// The expected reason defaults to empty, so a case that leaves it out also asserts that its text
// draws no complaint. A case of kind broken gives the exact wording instead.
struct parse_case {
  const char* text;
  special_kind kind;
  // What counts as the word depends on the form, as the cases show: it takes in the equals sign of
  // "PSfile=", stops after the colon in "ps: gsave", runs on to the next space in "src:12" and
  // "ps:SDict", and holds two words for "ps: plotfile".
  std::string word;
  std::string reason = {};
};

// The fixture holds no state; it ties the parameter type to the test body, so each row of the
// table below runs and fails as a test of its own.
class special_parse_test : public ::testing::TestWithParam<parse_case> {};

// All three fields are checked with EXPECT rather than ASSERT, so one run shows each field a
// change has altered. The reason is compared for the well-formed texts too, which keeps the parser
// from leaving a stale or stray one there.
TEST_P(special_parse_test, ReadsItsKind) {
  const parse_case& c = GetParam();
  const parsed_special s = parse_special(c.text);
  EXPECT_EQ(s.kind, c.kind) << c.text;
  EXPECT_EQ(s.word, c.word) << c.text;
  EXPECT_EQ(s.reason, c.reason) << c.text;
}

// Many rows pair near neighbours, to pin where one kind stops and another begins. The gsave text
// with "90 neg rotate" starts a turn, while the similar one with "2 2 scale" is plain PostScript;
// "color pop" is a colour but "colorful" is unknown; a figure with no bounding box is fine but one
// with three of its four corners is broken. A looser match in the parser tends to show up as one
// of these pairs falling together.
INSTANTIATE_TEST_SUITE_P(
    forms, special_parse_test,
    ::testing::Values(
        parse_case{"PSfile=\"plot.eps\" llx=71 lly=697 urx=222 ury=843 rwi=1440 ", special_kind::figure,
                   "PSfile="},
        parse_case{"psfile=logo.eps hoffset=10 voffset=-5 hscale=50 vscale=50 angle=30", special_kind::figure,
                   "psfile="},
        parse_case{"PSfile=\"a b.eps\" llx=0 lly=0 urx=10 ury=10 rhi=100 clip", special_kind::figure,
                   "PSfile="},
        parse_case{"color push  Black", special_kind::colour_push, "color"},
        parse_case{"color push rgb 1 0 0", special_kind::colour_push, "color"},
        parse_case{"color cmyk 0 0 1 0", special_kind::colour_set, "color"},
        parse_case{"color pop", special_kind::colour_pop, "color"},
        parse_case{"background gray 0.9", special_kind::background, "background"},
        parse_case{"papersize=614.295pt,794.96999pt", special_kind::paper_size, "papersize="},
        parse_case{"landscape", special_kind::landscape, "landscape"},
        parse_case{"ps: gsave currentpoint currentpoint translate 90 neg rotate neg exch neg exch translate",
                   special_kind::rotation_begin, "ps:"},
        parse_case{"ps: currentpoint grestore moveto", special_kind::rotation_end, "ps:"},
        parse_case{"header=l3backend-dvips.pro", special_kind::postscript_header, "header="},
        parse_case{"src:12 doc.tex", special_kind::accepted, "src:12"},
        parse_case{"html:<a href=\"#x\">", special_kind::accepted, "html:<a"},
        parse_case{"ps:SDict begin H.S end", special_kind::accepted, "ps:SDict"},
        parse_case{"pdf: docinfo", special_kind::accepted, "pdf:"},
        parse_case{"! /x 1 def", special_kind::postscript_definitions, "!"},
        parse_case{"ps: 1 0 0 setrgbcolor", special_kind::postscript, "ps:"},
        parse_case{"ps:  currentpoint currentpoint translate 2 2 scale neg exch neg exch translate",
                   special_kind::postscript, "ps:"},
        parse_case{"ps:tx@Dict begin PutEnd end", special_kind::postscript, "ps:"},
        parse_case{"ps:: pgfo", special_kind::postscript, "ps::"},
        parse_case{"ps::[begin]", special_kind::postscript, "ps::"},
        parse_case{"\"  tx@Dict begin STP newpath 1.0 SLW", special_kind::postscript, "\""},
        parse_case{"ps: plotfile data.ps", special_kind::unknown, "ps: plotfile"},
        parse_case{"pn 8", special_kind::tpic, "pn"}, parse_case{"pa -300 250", special_kind::tpic, "pa"},
        parse_case{"fp", special_kind::tpic, "fp"},
        parse_case{"ar 0 0 500 250 0 6.28319", special_kind::tpic, "ar"},
        parse_case{"sh", special_kind::tpic, "sh"}, parse_case{"sp -0.05", special_kind::tpic, "sp"},
        parse_case{"tx 0F0F", special_kind::tpic, "tx"},
        parse_case{"em: graph x.bmp", special_kind::unknown, "em:"},
        parse_case{"colorful", special_kind::unknown, "colorful"},
        // broken forms of kinds this driver knows
        parse_case{"PSfile=\"plot.eps llx=0 lly=0 urx=1 ury=1", special_kind::broken,
                   "PSfile=", "its file name has no closing quote"},
        parse_case{"header=", special_kind::broken, "header=", "it names no file"},
        parse_case{"pa 10", special_kind::broken, "pa", "it takes 2 numbers"},
        parse_case{"pn thick", special_kind::broken, "pn", "its numbers are not all numbers"},
        parse_case{"ar 0 0 5 5 0", special_kind::broken, "ar", "it takes 6 numbers"},
        parse_case{"sp 1 2", special_kind::broken, "sp", "it takes at most 1 number"},
        parse_case{"PSfile=\"\" llx=0 lly=0 urx=1 ury=1", special_kind::broken,
                   "PSfile=", "it names no file"},
        parse_case{"PSfile=\"p.eps\" llx=0 lly=0 urx=1 ury=1 rwi=0", special_kind::broken,
                   "PSfile=", "a zero or negative size"},
        parse_case{"PSfile=\"p.eps\" llx=0 lly=0 urx=1 ury=1 rhi=-20", special_kind::broken,
                   "PSfile=", "a zero or negative size"},
        parse_case{"PSfile=\"p.eps\" llx=5 lly=0 urx=5 ury=1 rwi=10", special_kind::broken,
                   "PSfile=", "an empty bounding box"},
        parse_case{"PSfile=\"p.eps\" llx=0 lly=0 urx=1 rwi=10", special_kind::broken,
                   "PSfile=", "its bounding box is not llx, lly, urx and ury"},
        parse_case{"PSfile=\"p.eps\" llx=0 lly=zero urx=1 ury=1", special_kind::broken,
                   "PSfile=", "the value of lly is not a number"},
        parse_case{"psfile=p.eps hscale=0", special_kind::broken, "psfile=", "a zero or negative scale"},
        parse_case{"color push rgb 1 0", special_kind::broken, "color",
                   "the colour is of no model this driver knows"},
        parse_case{"color push Chartreuse", special_kind::broken, "color",
                   "the colour is of no model this driver knows"},
        parse_case{"background \"newpath nothing", special_kind::broken, "background",
                   "the colour is of no model this driver knows"},
        parse_case{"papersize=8.5in", special_kind::broken,
                   "papersize=", "the paper size is not two positive dimensions"},
        parse_case{"papersize=0pt,-3pt", special_kind::broken,
                   "papersize=", "the paper size is not two positive dimensions"},
        parse_case{"ps: gsave currentpoint currentpoint translate x neg rotate neg exch neg exch translate",
                   special_kind::broken, "ps:", "the angle of the turn is not a number"}));

// Covers the two ways of writing a figure: a quoted name with a bounding box and wanted sizes, and
// a bare name with offsets, scales and an angle. The quoted name holds a space, so it must be read
// up to the closing quote and not to the first blank.
TEST(special_parse, FigureKeywordsAreKept) {
  const parsed_special s =
      parse_special("PSfile=\"../fig dir/a.eps\" llx=-1.5 lly=2 urx=30 ury=40 rwi=1440 rhi=720 clip");
  ASSERT_EQ(s.kind, special_kind::figure);
  EXPECT_EQ(s.figure.file, "../fig dir/a.eps");
  // This must be an ASSERT, since the next line dereferences the optional and doing so on an empty
  // one is undefined.
  ASSERT_TRUE(s.figure.bounding_box);
  // The array order is llx, lly, urx, ury. Corners may be negative and fractional, as -1.5 is
  // here.
  EXPECT_EQ(*s.figure.bounding_box, (std::array<double, 4>{-1.5, 2, 30, 40}));
  // The sizes are kept as the special writes them: 1440 stays 1440, with no conversion at this
  // stage.
  EXPECT_EQ(s.figure.rwi, 1440);
  EXPECT_EQ(s.figure.rhi, 720);
  EXPECT_TRUE(s.figure.clip);

  const parsed_special old =
      parse_special("psfile=logo.eps hoffset=10 voffset=-5 hscale=50 vscale=25 angle=30");
  ASSERT_EQ(old.kind, special_kind::figure);
  EXPECT_EQ(old.figure.file, "logo.eps");
  // A missing bounding box leaves the optional empty rather than holding four zeros, so later code
  // can tell "not given" from a box at the origin.
  EXPECT_FALSE(old.figure.bounding_box);
  EXPECT_EQ(old.figure.hoffset, 10);
  EXPECT_EQ(old.figure.voffset, -5);
  // Scales stay as written too: 50 is stored as 50, not as 0.5, so whoever uses them has to do the
  // division.
  EXPECT_EQ(old.figure.hscale, 50);
  EXPECT_EQ(old.figure.vscale, 25);
  EXPECT_EQ(old.figure.angle, 30);
  EXPECT_FALSE(old.figure.clip);
}

// The angle is the number standing before "neg rotate", with its own sign and without the neg
// applied: "-22.5 neg" gives -22.5, not 22.5.
TEST(special_parse, TurnsAndPaperSizes) {
  EXPECT_EQ(parse_special("ps: gsave currentpoint currentpoint translate -22.5 neg rotate neg exch neg exch "
                          "translate")
                .angle,
            -22.5);
  const parsed_special paper = parse_special("papersize=210truemm,1in");
  ASSERT_EQ(paper.kind, special_kind::paper_size);
  // Paper sizes come out in inches, with 72.27 points to the inch. 210 mm is 210 / 25.4 = 8.26772
  // inches, or 597.50787 points; that figure is rounded to five decimals, hence the wider
  // tolerance here than for the height.
  EXPECT_NEAR(paper.paper_width, 597.50787 / 72.27, 1e-6);
  EXPECT_NEAR(paper.paper_height, 1, 1e-9);
}

struct colour_case {
  const char* text;
  // The grey runs from 0 for black to 1 for white, so a larger number means less ink.
  grey_level grey;
};

class colour_model_test : public ::testing::TestWithParam<colour_case> {};

// The optional is asserted before it is dereferenced. The comparison allows 1e-9 because the greys
// are weighted sums that need not be exact in binary.
TEST_P(colour_model_test, GivesTheGreyAMonochromeDevicePrints) {
  const std::optional<grey_level> grey = parse_colour(GetParam().text);
  ASSERT_TRUE(grey) << GetParam().text;
  EXPECT_NEAR(*grey, GetParam().grey, 1e-9) << GetParam().text;
}

// The greys follow the weights 0.3 red, 0.59 green and 0.11 blue. Yellow ink takes away the blue:
// 1 - 0.11 = 0.89. Cyan is green and blue together: 0.59 + 0.11 = 0.7. The row "rgb 2 -1 0" is
// held to 1 0 0 before weighting and gives 0.3; weighted as it stands it would give 0.6 - 0.59 =
// 0.01. With no saturation, an hsb colour is just its brightness, 0.4 in the row here.
INSTANTIATE_TEST_SUITE_P(models, colour_model_test,
                         ::testing::Values(colour_case{"rgb 1 0 0", 0.3}, colour_case{"rgb 0 1 0", 0.59},
                                           colour_case{"rgb 0 0 1", 0.11}, colour_case{"rgb 1 1 1", 1.0},
                                           colour_case{"rgb 2 -1 0", 0.3},  // held to 0..1
                                           colour_case{"cmyk 0 0 1 0", 0.89},
                                           colour_case{"cmyk 0 0 0 1", 0.0}, colour_case{"cmyk 1 1 1 0", 0.0},
                                           colour_case{"gray 0.25", 0.25}, colour_case{"gray 0", 0.0},
                                           colour_case{"hsb 0 1 1", 0.3},
                                           colour_case{"hsb 0.5 1 1", 0.7},  // cyan
                                           colour_case{"hsb 0.3333333333333333 1 1", 0.59},
                                           colour_case{"hsb 0.2 0 0.4", 0.4}, colour_case{"Black", 0.0},
                                           colour_case{"White", 1.0}, colour_case{"Yellow", 0.89},
                                           colour_case{"Red", 0.3}, colour_case{"Gray", 0.5},
                                           colour_case{"  rgb   0.5 0.5 0.5 ", 0.5}));

// Too few numbers, too many, and a word in place of a number all give an empty result. Names are
// matched by case, so "yellow" fails where "Yellow" is read. The nan row matters because a NaN
// compares false with both ends of a range, and std::clamp would hand it on unchanged.
TEST(colour_model, UnreadableForms) {
  for (const char* text : {"", "rgb", "rgb 1 0 0 0", "cmyk 1 1 1", "gray", "gray x", "hsb 1 1", "yellow",
                           "Black White", "rgb 1 0 nan"})
    EXPECT_FALSE(parse_colour(text)) << text;
}

// How many of the device's places a disc of its dot covers.
double tone_places_a_dot_spans(const device_description& d) {
  // covered(1) is the share of the paper inked when one place out of halftone::places is struck,
  // so multiplying by that count gives the dot's area in places. The result can be well above 1,
  // because a disc may spread over its neighbours.
  return halftone_for(d).covered(1) * halftone::places;
}

// The greys of every device: white strikes nothing and black every place; a darker grey strikes every place
// of a lighter one; and the paper a patch covers, by the model of a disc on each struck place, is the grey's
// darkness within 0.05 for every step of a ramp, up to the darkest the device's dots reach.
TEST(halftone, EachGreyCoversThePaperAsDarkAsItIs) {
  for (const device_description* device : epson_devices) {
    // Puts the device's switch value into each failure message from this pass of the loop, since
    // the messages below name only the darkness.
    SCOPED_TRACE(device->switch_value);
    const halftone tone = halftone_for(*device);
    EXPECT_EQ(tone.struck_for(white), 0);
    EXPECT_EQ(tone.struck_for(black), halftone::places);
    EXPECT_EQ(tone.covered(0), 0.0);
    // Carries the last count from step to step: as darkness climbs from 0 to 1, the number of
    // places struck may stay level but must not fall.
    int before = 0;
    for (int step = 0; step <= 100; ++step) {
      const double darkness = step / 100.0;
      const int struck = tone.struck_for(1.0 - darkness);
      EXPECT_GE(struck, before) << darkness;
      before = struck;
      // A device whose dots leave gaps cannot get as dark as black, so beyond its solid coverage
      // only the order of the counts is checked. For 60 x 72, where solid covers at most 0.72, a
      // darkness of 0.9 could not come within 0.05.
      if (darkness <= tone.covered(halftone::places)) {
        EXPECT_NEAR(tone.covered(struck), darkness, 0.05) << darkness;
      }
    }
    // Compares neighbouring counts, and stops one short of halftone::places because the body also
    // looks at struck + 1.
    for (int struck = 1; struck < halftone::places; ++struck)
      for (int r = 0; r < halftone::tile; ++r)
        for (int x = 0; x < halftone::tile; ++x) {
          // Turns a coverage back into the grey that asks for it: a coverage of 0.25 is the grey
          // 0.75.
          const double lighter = 1 - tone.covered(struck), darker = 1 - tone.covered(struck + 1);
          // Where dots overlap heavily, one more place may add no coverage, and both greys then
          // lead to the same count. Such pairs are passed over, as are places the lighter grey
          // does not strike, about which the nesting rule says nothing.
          if (tone.struck_for(lighter) < tone.struck_for(darker) && tone.strikes(lighter, x, r)) {
            EXPECT_TRUE(tone.strikes(darker, x, r));
          }
        }
  }
}

// The model against the discs' area: a place struck alone covers a disc of the device's dot, however many
// places that spans. At 240 x 216 a 9-pin dot spans about eight places; at 60 x 72 its discs leave gaps, and
// solid covers about two thirds of the paper.
TEST(halftone, ALonePlaceCoversItsDiscAndSolidCoversWhatTheDotsReach) {
  // The two bounds bracket the coverage with all places struck. They are ranges because the
  // outcome depends on how far neighbouring discs overlap, which has no simple formula here,
  // unlike the area of a single disc.
  struct cover_case {
    const device_description* device;
    double solid_low, solid_high;
  };
  const cover_case cases[] = {{&epson_9pin_60x72, 0.6, 0.72},
                              {&epson_9pin_240x216, 0.99, 1.0},
                              {&epson_9pin_120x72, 0.9, 1.0},
                              {&epson_24pin_360x360, 0.99, 1.0}};
  constexpr double pi = 3.14159265358979323846;
  for (const cover_case& c : cases) {
    const device_description& d = *c.device;
    const halftone tone = halftone_for(d);
    // Disc area in square inches times places per square inch gives the places the disc spans;
    // dividing by halftone::places gives its share of a tile. At 240 x 216 there are 51840 places
    // to the square inch, so a span of 7.9 places is a dot of about 0.00015 square inch.
    const double disc = pi * d.dot_diameter_inches * d.dot_diameter_inches / 4 * d.dots_per_inch_across *
                        d.dots_per_inch_down / halftone::places;
    // The tolerance is 5% of the disc itself, so devices with small shares are held as strictly as
    // those with large ones.
    EXPECT_NEAR(tone.covered(1), disc, disc * 0.05) << d.switch_value;
    EXPECT_GE(tone.covered(halftone::places), c.solid_low) << d.switch_value;
    EXPECT_LE(tone.covered(halftone::places), c.solid_high) << d.switch_value;
  }
  EXPECT_NEAR(tone_places_a_dot_spans(epson_9pin_240x216), 7.9, 0.1);
}

bool dot(const page_image& image, int x, int r) {
  return bitmap_pixel(image, x, r);
}

// Both shaded boxes lie wholly on the black one, which fills columns 10 to 49 and rows 20 to 49.
// Starting from ink is the point: shading that only added dots would leave everything black and
// fail both loops.
TEST(shading, WhiteClearsAndGreyCoversWhatIsUnder) {
  image_run t;
  fill_rectangle(t.image, 10, 20, 40, 30);
  const halftone tone = halftone_for(t.device);
  shade_rectangle(t.image, 20, 25, 10, 10, white, tone);  // the inside of a white box on black
  for (int r = 20; r < 50; ++r)
    for (int x = 10; x < 50; ++x) EXPECT_EQ(dot(t.image, x, r), !(x >= 20 && x < 30 && r >= 25 && r < 35));
  // This box, columns 32 to 47 and rows 22 to 37, stays clear of the whitened one. The pattern is
  // looked up by page position, not by distance from the box's corner, so greys side by side join
  // without a seam.
  shade_rectangle(t.image, 32, 22, 16, 16, 0.75, tone);  // a light box over black keeps only its halftone
  for (int r = 22; r < 38; ++r)
    for (int x = 32; x < 48; ++x) EXPECT_EQ(dot(t.image, x, r), tone.strikes(0.75, x, r));
}

// Two separate images are painted, one by each function, and compared as printer output. The
// rectangle hangs over the left edge and past the last row, 791, so the clipping of the two has to
// agree as well.
TEST(shading, BlackPaintsAsFillRectangleDoes) {
  image_run a, b;
  fill_rectangle(a.image, -5, 700, 100, 200);
  shade_rectangle(b.image, -5, 700, 100, 200, black, halftone_for(b.device));
  EXPECT_EQ(a.printed(), b.printed());
}

// The first square starts at -10 and is 30 wide, so columns and rows 0 to 19 remain; the second
// leaves the last 12 columns and 12 rows of a 512 x 792 page.
TEST(shading, RectanglesAreClippedToThePage) {
  image_run t;
  const halftone tone = halftone_for(t.device);
  shade_rectangle(t.image, -10, -10, 30, 30, 0.7, tone);
  shade_rectangle(t.image, 500, 780, 100, 100, 0.7, tone);
  int struck = 0;
  for (int r = 0; r < 20; ++r)
    for (int x = 0; x < 20; ++x) {
      EXPECT_EQ(dot(t.image, x, r), tone.strikes(0.7, x, r));
      struck += dot(t.image, x, r);
    }
  // Without this, the comparisons above would also hold if the halftone struck nothing at all at
  // this grey.
  EXPECT_GT(struck, 0);
  // Column 20 is the first one past the clipped square. It would be at risk if clipping moved the
  // left edge to 0 but kept the full width of 30.
  EXPECT_FALSE(dot(t.image, 20, 0));
  EXPECT_EQ(dot(t.image, 511, 791), tone.strikes(0.7, 511, 791));
}

TEST(shading, GreyPicturesInkOnlyTheirDarkDots) {
  image_run t;
  fill_rectangle(t.image, 0, 90, 4, 10);
  // Bytes run from 0 for black to 255 for white. The picture's first row lands on the row given to
  // the painter and its second on the row above: painted at column 2, row 100, the closing 0 falls
  // on column 5, row 99.
  grey_picture picture{4, 2, {0, 128, 255, 255, 255, 255, 255, 0}};
  const halftone tone = halftone_for(t.device);
  paint_grey_picture(t.image, picture, 2, 100, tone);
  EXPECT_TRUE(dot(t.image, 2, 100));
  // The middle byte is scaled to a grey before the halftone is asked: 128 / 255 is about 0.502.
  // The place is again taken from the page, column 3 and row 100, not from the picture.
  EXPECT_EQ(dot(t.image, 3, 100), tone.strikes(128 / 255.0, 3, 100));
  EXPECT_FALSE(dot(t.image, 4, 100));
  EXPECT_TRUE(dot(t.image, 3, 99));  // white in the picture leaves the page's ink
  EXPECT_TRUE(dot(t.image, 5, 99));
  paint_grey_picture(t.image, picture, 600, -1, tone);  // wholly off the page: nothing happens
}

// A page of rules in colours, end to end: what the printer gets.
std::vector<std::uint8_t> page_with(const std::vector<std::string>& specials, bool with_rules = true) {
  // The specials go in after the moves and before the rule, so a colour they push is in force when
  // the rule is painted, and the reference point is the same with or without them.
  dvi_builder b;
  b.bop({1}).down(3000000).right(1000000);
  for (const std::string& s : specials) b.special(s);
  if (with_rules) b.put_rule(1000000, 2000000);
  return b.eop().finish();
}

// The paper size given, 614.295pt by 794.96999pt, is 8.5 by 11 inches at 72.27 points to the inch.
// Comparing whole outputs shows that none of these specials moves or alters the rule, and that
// pushing black takes the same path to the paper as no colour.
TEST(specials_end_to_end, LatexMarksAndBlackMakeNoLogAndPrintAsBefore) {
  const dvi_run plain = run_on_dvi(page_with({}));
  const dvi_run marked = run_on_dvi(page_with(
      {"header=l3backend-dvips.pro", "papersize=614.295pt,794.96999pt", "src:3doc.tex",
       "ps:SDict begin H.S end", "color push  Black", "html:<a name=\"x\">", "pdf: dest", "! /a 1 def"}));
  EXPECT_EQ(marked.result.status, 0);
  EXPECT_EQ(marked.result.err, "");
  EXPECT_FALSE(marked.log_exists);
  EXPECT_EQ(marked.output, plain.output);
}

// A white rule on empty paper clears dots that were never set, so its output must equal a blank
// page byte for byte. The grey one has to differ from both ends, which rules out rounding it to
// black or to white.
TEST(specials_end_to_end, WhiteRuleClearsAndAGreyRuleIsDithered) {
  const dvi_run black_rule = run_on_dvi(page_with({}));
  const dvi_run white_rule = run_on_dvi(page_with({"color push gray 1"}));
  const dvi_run grey_rule = run_on_dvi(page_with({"color push gray 0.5"}));
  EXPECT_EQ(white_rule.output, blank_page);
  EXPECT_NE(grey_rule.output, black_rule.output);
  EXPECT_NE(grey_rule.output, blank_page);
  EXPECT_FALSE(grey_rule.log_exists);
}

// Three specials begin with "em:", two of them different in the rest of their text, and they share
// one warning and one closing count. The lone "ps: plotfile" gets no count, and the repeated
// landscape draws nothing. The entries follow the order in the file, with the count last.
TEST(specials_end_to_end, EachKindIsWarnedOnceAndCountedAtTheEnd) {
  dvi_builder b;
  b.bop({1}).special("em: graph a.bmp").special("ps: plotfile a.ps").special("em: graph b.bmp").eop();
  b.bop({2}).special("em: moveto").special("landscape").special("landscape").special("color pop").eop();
  const dvi_run run = run_on_dvi(b.finish());
  const std::string expected =
      warning_entry("special():  TeX \\special{em: graph a.bmp} not implemented in this driver", "1") +
      warning_entry("special():  TeX \\special{ps: plotfile a.ps} not implemented in this driver", "1") +
      warning_entry("special():  TeX \\special{color pop} not carried out: no colour was pushed", "2") +
      warning_entry("special():  3 TeX \\special{em: ...} in this file, only the first reported", "2");
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.log, expected);
  // Standard error carries the same entries as the log, preceded by the notice that the log was
  // created.
  EXPECT_EQ(run.result.err, "[Log file [t.err] created]\r\n" + expected);
}

// \special{landscape} turns the pages onto the paper, silently; but a file whose first page names its paper
// is printed upright, as dvips prints it then, and said to be once.
TEST(specials_end_to_end, LandscapeIsRefusedOnceWhereTheFileNamesItsPaper) {
  dvi_builder plain;
  plain.bop({1}).special("landscape").down(1000000).right(1000000).put_rule(300000, 3000000).eop();
  const dvi_run turned = run_on_dvi(plain.finish(), {"-q", "-g120x72"});
  EXPECT_EQ(turned.result.status, 0);
  EXPECT_EQ(turned.result.err, "");
  dvi_builder named;
  // The papersize special stands on the first page, ahead of landscape. The second page asks for
  // landscape again to show that the refusal is not repeated.
  named.bop({1}).special("papersize=8.5in,11in").special("landscape");
  named.down(1000000).right(1000000).put_rule(300000, 3000000).eop();
  named.bop({2}).special("landscape").eop();
  const dvi_run upright = run_on_dvi(named.finish(), {"-q", "-g120x72"});
  EXPECT_EQ(upright.result.status, 0);
  const std::string refusal = warning_entry(
      "special():  TeX \\special{landscape} not carried out: the file names its paper in a papersize "
      "special, "
      "and is printed upright, as dvips prints it",
      "1");
  EXPECT_EQ(upright.log, refusal);
  // The rule lies along the page as it is read; in landscape it stands up the paper.
  const ninepin_view::decode_result lying = ninepin_view::decode(upright.output);
  const ninepin_view::decode_result standing = ninepin_view::decode(turned.output);
  ASSERT_FALSE(lying.error);
  ASSERT_FALSE(standing.error);
  // Uses at(0), which throws if no page was decoded instead of reading past the end. The box is an
  // optional, so it is asserted below before its edges are read.
  const auto box_of = [](const ninepin_view::decode_result& r) {
    return ninepin_view::ink_box(r.pages.at(0));
  };
  ASSERT_TRUE(box_of(lying) && box_of(standing));
  // The rule is 3000000 wide and 300000 high, ten to one. Even if the box is counted in dots of
  // 120 x 72, the ratio is about 16.7 lying and 6 standing, so a factor of 3 tells the two apart
  // with room for rounding.
  EXPECT_GT(box_of(lying)->right - box_of(lying)->left, 3 * (box_of(lying)->bottom - box_of(lying)->top));
  EXPECT_GT(box_of(standing)->bottom - box_of(standing)->top,
            3 * (box_of(standing)->right - box_of(standing)->left));
}

// xcolor's \nopagecolor (background "newpath clip, as dvips.def writes it) ends the page colour silently,
// from its page on.
TEST(specials_end_to_end, NoPageColourEndsThePageColourSilently) {
  // The special reads as a white background, although its text names no colour model; the similar
  // "newpath nothing" in the table above is broken.
  EXPECT_EQ(parse_special("background \"newpath clip").kind, special_kind::background);
  EXPECT_EQ(parse_special("background \"newpath clip").grey, white);
  // The third page has no special of its own, so its lack of ink shows that the ended colour stays
  // ended and does not come back with the next page.
  dvi_builder b;
  b.bop({1}).special("background gray 0.5").eop();
  b.bop({2}).special("background \"newpath clip").eop();
  b.bop({3}).eop();
  const dvi_run run = run_on_dvi(b.finish());
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.result.err, "");
  const ninepin_view::decode_result pages = ninepin_view::decode(run.output);
  // The count is asserted before the pages are indexed, and it also shows that the two pages
  // without ink are still fed as pages.
  ASSERT_EQ(pages.pages.size(), 3u);
  EXPECT_GT(pages.pages[0].ink_count(), 10000u);
  EXPECT_EQ(pages.pages[1].ink_count(), 0u);
  EXPECT_EQ(pages.pages[2].ink_count(), 0u);
}

// Works on the interpreter's graphics state directly, with no DVI file, to follow the colour stack
// and the list of turns step by step.
TEST(specials_end_to_end, ColoursLastFromPageToPageAndTurnsEndWithTheirPage) {
  page_run t;
  carry_out_special(t.interpreter, "color push gray 0.5");
  carry_out_special(t.interpreter, "color push rgb 1 0 0");
  carry_out_special(t.interpreter,
                    "ps: gsave currentpoint currentpoint translate 90 neg rotate neg exch neg "
                    "exch translate");
  // The colour in force is the one pushed last: red, with the grey 0.3. The 0.5 waits beneath it.
  EXPECT_NEAR(t.interpreter.graphics.colour(), 0.3, 1e-12);
  ASSERT_EQ(t.interpreter.graphics.turns.size(), 1u);
  EXPECT_EQ(t.interpreter.graphics.turns[0].angle, 90);
  // Popping while a turn is open brings back 0.5 and leaves the turn alone; colours and turns are
  // kept apart.
  carry_out_special(t.interpreter, "color pop");
  EXPECT_EQ(t.interpreter.graphics.colour(), 0.5);
  // Without push, the colour on top is replaced rather than covered.
  carry_out_special(t.interpreter, "color gray 0.25");
  EXPECT_EQ(t.interpreter.graphics.colour(), 0.25);
  // The closing special takes away the turn opened above, so the list is empty again.
  carry_out_special(t.interpreter, "ps: currentpoint grestore moveto");
  EXPECT_TRUE(t.interpreter.graphics.turns.empty());
}

}  // namespace
}  // namespace ninepin
