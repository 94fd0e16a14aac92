// Drawings: the PostScript program a page's specials make (its pieces in order, where each stands, what it
// reports), tpic's commands drawn at the page's pixels, and bad drawings that leave the rest of the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dvi_run_support.h"
#include "figures/figures.h"
#include "page/postscript_page.h"
#include "page/specials.h"
#include "page/tpic_drawing.h"
#include "page_support.h"
#include "picture_stand_in.h"
#include "platform/subprocess.h"
#include "printer/printing_sink.h"
#include "test_support.h"
#include "view/escp_decoder.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

postscript_page page_of(const std::vector<std::pair<std::string, special_position>>& specials) {
  postscript_page page;
  page.begin(black);
  for (const auto& [text, at] : specials) page.add(parse_special(text), at);
  return page;
}

std::size_t position_of(const std::string& program, const std::string& text) {
  const std::size_t at = program.find(text);
  EXPECT_NE(at, std::string::npos) << "no " << text;
  return at;
}

TEST(postscript_program, PiecesComeInOrderEachAsDvipsPlacesIt) {
  postscript_page page = page_of({{"ps: 1 2 moveto", {0, 0, 30, 40}},
                                  {"ps:: 0 setgray", {0, 0, 31, 41}},
                                  {"ps::[begin] (a\\b) pop", {0, 0, 32, 42}},
                                  {"\" 0 0 10 10 rectfill", {0, 0, 33, 43}}});
  page.add_colour(0.25);
  EXPECT_TRUE(page.draws());
  const postscript_setup setup{{"%tex.pro", "%special.pro"}, {"/defined 1 def"}, 240, 216, 64, 32, {}};
  const std::string program = page_program(page, setup, {false, false, true, false, false, true});
  const std::size_t first = position_of(program, "30 40 NinepinAt 0 ( 1 2 moveto) NinepinRun");
  const std::size_t second = position_of(program, "1 ( 0 setgray) NinepinRun");
  const std::size_t third = position_of(program, "32 42 NinepinAt 2 ( \\(a\\\\b\\) pop) NinepinRun");
  const std::size_t fourth = position_of(
      program,
      "33 43 NinepinAt 3 (@beginspecial @setspecial\n 0 0 10 10 rectfill\n@endspecial) NinepinRunDrawing");
  const std::size_t colour = position_of(program, "\n0.25 setgray\n");
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_LT(third, fourth);
  EXPECT_LT(fourth, colour);
  // "ps::" is run where the PostScript before it left the current point.
  EXPECT_EQ(program.find("31 41 NinepinAt"), std::string::npos);
  // Reports where asked: after the second piece, and after the last.
  EXPECT_LT(second, position_of(program, "2 NinepinReport"));
  EXPECT_LT(position_of(program, "2 NinepinReport"), third);
  EXPECT_LT(colour, position_of(program, "5 NinepinReport"));
  EXPECT_EQ(program.find("1 NinepinReport"), std::string::npos);
  // Prologues, then the definitions, then the page set up at its size in dvips's units and its resolution.
  const std::size_t prologues = position_of(program, "%tex.pro\n%special.pro\n");
  const std::size_t definitions = position_of(program, "@defspecial\n/defined 1 def\n@fedspecial");
  const std::size_t start = position_of(program, "(ninepin) @start");
  EXPECT_LT(prologues, definitions);
  EXPECT_LT(definitions, start);
  EXPECT_NE(program.find(" 1000 240 216 (ninepin) @start"), std::string::npos);
}

TEST(postscript_program, TurnsAreItsPiecesButDrawNothing) {
  const postscript_page page = page_of(
      {{"ps: gsave currentpoint currentpoint translate 30 neg rotate neg exch neg exch translate", {}},
       {"ps: currentpoint grestore moveto", {}}});
  EXPECT_EQ(page.pieces(), 2u);
  EXPECT_FALSE(page.draws());
}

TEST(postscript_program, ReportIsReadLineByLine) {
  const program_report report = read_program_report(
      "GPL Ghostscript said something\n%%ninepin-matrix 1 1.0 0.0 0.0 1.0 12.5 -3\n"
      "%%ninepin-failed 4 undefined\n%%ninepin-matrix 9 1 0 0 1 0 0\n%%ninepin-matrix 2 1 0\n"
      "%%ninepin-matrix 0 0.866 -0.45 0.5556 0.866 11.5 268",
      3);
  ASSERT_EQ(report.stretches.size(), 3u);
  EXPECT_EQ(report.stretches[0], (page_matrix{0.866, -0.45, 0.5556, 0.866, 11.5, 268}));
  EXPECT_EQ(report.stretches[1], (page_matrix{1, 0, 0, 1, 12.5, -3}));
  EXPECT_FALSE(report.stretches[2]);  // cut short
  ASSERT_EQ(report.failures.size(), 1u);
  EXPECT_EQ(report.failures[0].piece, 4u);
  EXPECT_EQ(report.failures[0].error, "undefined");
}

std::string fixture_prologue(const char* name) {
  return read_file(fixtures_dir / "drawings" / name);
}

// The program run by Ghostscript as the translator runs it: what each stretch's matrix is, and a piece that
// fails said and passed over.
TEST(postscript_program, GhostscriptReportsWhereThePostScriptMovedEachStretch) {
  if (!program_installed("gs")) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  const std::string tex = fixture_prologue("tex.pro"), special = fixture_prologue("special.pro");
  const postscript_page page =
      page_of({{"ps: 10 20 translate", {0, 0, 5, 5}},
               {"ps: nosuchoperator", {0, 0, 5, 5}},
               {"ps:: 90 rotate", {0, 0, 5, 5}},
               {"ps: 0 0 moveto 40 0 rlineto 0 8 rlineto -40 0 rlineto fill", {0, 0, 0, 0}}});
  const postscript_setup setup{{tex, special}, {}, 72, 72, 200, 200, {}};
  const std::string program = page_program(page, setup, {true, true, true, true, false});
  const captured_output run =
      run_captured({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pgmraw", "-sstdout=%stderr",
                    "-r72x72", "-g200x200", "-sOutputFile=-", "-"},
                   {20, 1 << 20, 0, false, 1 << 16}, program);
  ASSERT_EQ(run.status, 0) << run.errors;
  const program_report report = read_program_report(run.errors, 5);
  ASSERT_TRUE(report.stretches[0] && report.stretches[1] && report.stretches[3]);
  EXPECT_NEAR(report.stretches[0]->e, 0, 1e-4);
  EXPECT_NEAR(report.stretches[1]->e, 10, 1e-4);  // dvips's units are the page's pixels, y down
  EXPECT_NEAR(report.stretches[1]->f, 20, 1e-4);
  EXPECT_NEAR(report.stretches[3]->b, 1, 1e-4);  // a quarter turn, clockwise as the page is seen
  EXPECT_NEAR(report.stretches[3]->c, -1, 1e-4);
  ASSERT_EQ(report.failures.size(), 1u);
  EXPECT_EQ(report.failures[0].piece, 1u);
  EXPECT_EQ(report.failures[0].error, "undefined");
  // The last piece still draws: a bar 40 x 8 pixels, turned and moved with the rest.
  EXPECT_GT(std::count(run.output.begin(), run.output.end(), 0), 300);
}

// tpic on a page of 200 x 200 pixels at 100 per inch: what each command leaves.
struct tpic_page {
  tpic_drawing drawing;
  tpic_page() { drawing.begin_page(200, 200); }
  tpic_drawing::outcome run(const std::string& text, special_position at = {0, 0, 20, 50}) {
    const parsed_special s = parse_special(text);
    EXPECT_EQ(s.kind, special_kind::tpic) << text;
    return drawing.carry_out(s.tpic, at, 100, 100);
  }
  int level(int x, int y) const {
    const auto picture = drawing.drawing();
    return picture ? picture->levels[static_cast<std::size_t>(y) * 200 + x] : 255;
  }
  int inked_in_row(int y, int from, int to) const {
    int n = 0;
    for (int x = from; x < to; ++x) n += level(x, y) == 0;
    return n;
  }
};

TEST(tpic, APathIsDrawnWithThePenFromWhereItIsFlushed) {
  tpic_page page;
  page.run("pn 20");
  page.run("pa 0 0");
  page.run("pa 1000 0");
  EXPECT_FALSE(page.drawing.drawing());  // nothing until the path is drawn
  page.run("fp", {0, 0, 20, 50});
  // A pen of 0.02 in is two pixels: rows 49 and 50 (and the widening's neighbours) from column 20 to 120.
  EXPECT_EQ(page.inked_in_row(49, 21, 119), 98);
  EXPECT_EQ(page.inked_in_row(50, 21, 119), 98);
  EXPECT_EQ(page.level(20, 45), 255);
  EXPECT_EQ(page.level(20, 55), 255);
  EXPECT_EQ(page.level(140, 50), 255);
  // The path was used: a second flush draws nothing more.
  page.run("fp", {0, 0, 20, 100});
  EXPECT_EQ(page.inked_in_row(100, 0, 200), 0);
}

TEST(tpic, DashesAndDotsLeaveGaps) {
  for (const char* style : {"da 0.1", "dt 0.1"}) {
    SCOPED_TRACE(style);
    tpic_page page;
    page.run("pa 0 0");
    page.run("pa 1500 0");
    page.run(style);
    const int inked = page.inked_in_row(50, 20, 170);
    EXPECT_GT(inked, 10);
    EXPECT_LT(inked, 110);
  }
}

TEST(tpic, ShadedShapesAreFilledInTheirShadeAndInvisibleOnesHaveNoOutline) {
  tpic_page page;
  page.run("sh 0.5");
  for (const char* p : {"pa 0 0", "pa 500 0", "pa 500 500", "pa 0 500"}) page.run(p);
  page.run("ip", {0, 0, 100, 100});
  EXPECT_NEAR(page.level(125, 125), 128, 1);
  EXPECT_EQ(page.level(99, 125), 255);  // no outline
  EXPECT_EQ(page.level(155, 125), 255);
  // The shade lasts for one shape only.
  for (const char* p : {"pa 0 0", "pa 300 0", "pa 300 300", "pa 0 300"}) page.run(p);
  page.run("fp", {0, 0, 10, 10});
  EXPECT_EQ(page.level(25, 25), 255);
  EXPECT_EQ(page.level(40, 25), 0);
  EXPECT_EQ(page.level(10, 25), 255);  // a path is drawn as given: this one is not closed
  page.run("bk");
  page.run("ia 0 0 200 200 0 6.28319", {0, 0, 50, 150});
  EXPECT_EQ(page.level(50, 150), 0);
  EXPECT_EQ(page.level(50, 175), 255);
}

TEST(tpic, ArcsRunClockwiseFromTheirStartAndSplinesPassByTheirMiddles) {
  tpic_page page;
  page.run("pn 10");
  // A quarter of a circle of 0.5 in, from the right of its centre down to below it.
  page.run("ar 0 0 500 500 0 1.5708", {0, 0, 100, 100});
  EXPECT_LT(page.level(150, 100), 255);
  EXPECT_LT(page.level(135, 135), 255);
  EXPECT_LT(page.level(100, 149), 255);
  EXPECT_EQ(page.level(50, 100), 255);
  EXPECT_EQ(page.level(100, 50), 255);
  tpic_page spline;
  spline.run("pa 0 0");
  spline.run("pa 500 500");
  spline.run("pa 1000 0");
  spline.run("sp", {0, 0, 20, 20});
  // Through the middles of its sides at (45, 45) and (95, 45), and half way from them to the point between.
  EXPECT_EQ(spline.level(45, 45), 0);
  EXPECT_EQ(spline.level(95, 45), 0);
  EXPECT_GT(spline.inked_in_row(57, 68, 73), 0);
  EXPECT_EQ(spline.level(70, 70), 255);
  EXPECT_EQ(spline.level(70, 45), 255);
}

TEST(tpic, AHugePathIsCutAndFarPointsCostNothing) {
  tpic_page page;
  for (std::size_t i = 0; i < most_tpic_path_points; ++i)
    ASSERT_EQ(page.run("pa 0 0"), tpic_drawing::outcome::carried_out);
  EXPECT_EQ(page.run("pa 0 0"), tpic_drawing::outcome::points_left_out);
  page.run("fp");
  tpic_page far;
  far.run("pa -1e9 -1e9");
  far.run("pa 1e9 1e9");
  far.run("da 0.000001");
  far.run("ar 0 0 1e9 1e9 0 6.28319");
  far.run("pa -1e9 0");
  far.run("pa 1e9 0");
  far.run("fp", {0, 0, 0, 100});
  EXPECT_GT(far.inked_in_row(100, 0, 200), 190);
}

// A document's bad PostScript: the piece that fails is said once and passed over, the rest of the page is
// printed, and a prologue that cannot be found is said once.
TEST(drawings_end_to_end, BadPostScriptIsSaidOnceAndTheRestPrinted) {
  if (!program_installed("gs")) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  dvi_builder b;
  const std::string long_drawing =
      "ps: " + std::string(900, ' ') + "0 0 moveto 100 0 rlineto 0 100 rlineto fill";
  b.bop({1}).down(3000000).right(1000000);
  b.special("header=nowhere.pro").special("ps: nosuchoperator").special("ps: (/etc/passwd) (r) file pop");
  b.special(long_drawing, 2).put_rule(1000000, 2000000);
  b.eop();
  b.bop({2}).special("ps: nosuchoperator").eop();
  temp_dir dir;
  write_file(dir / "t.dvi", b.finish());
  for (const char* prologue : {"tex.pro", "special.pro"})
    fs::copy_file(fixtures_dir / "drawings" / prologue, dir / prologue);
  const run_result run = run_ninepin(dir.path(), {"-q", "t.dvi"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      run.err,
      "[Log file [t.err] created]\r\n" +
          warning_entry("special():  TeX \\special{header=nowhere.pro} not carried out: the file is "
                        "found neither beside the DVI file, nor here, nor by kpsewhich",
                        "1") +
          warning_entry("special():  TeX \\special{ps: nosuchoperator} not carried out: Ghostscript "
                        "stopped at the error undefined in it, and went on after it",
                        "1") +
          warning_entry("special():  TeX \\special{ps: (/etc/passwd) (r) file pop} not carried out: "
                        "Ghostscript stopped at the error invalidfileaccess in it, and went on after it",
                        "1"));
  // The drawing of 900 characters and more was kept whole and drawn: the page has more ink than its rule.
  dvi_builder plain;
  plain.bop({1}).down(3000000).right(1000000).put_rule(1000000, 2000000).eop();
  const dvi_run rule_only = run_on_dvi(plain.finish());
  const std::string printed = read_file(dir / "t.e72");
  EXPECT_GT(std::count(printed.begin(), printed.end(), '\xff'),
            std::count(rule_only.output.begin(), rule_only.output.end(), '\xff'));
}

// The sink asks for a drawing only of a page with PostScript that draws: turns and colours alone are carried
// out without it. The drawing is painted under the page's marks, and a mark the PostScript moved is moved.
TEST(drawings_sink, OnlyAPageThatDrawsIsDrawnAndItsTextMovesWithThePostScript) {
  fresh_run fresh;
  stand_in_pictures pictures;
  printing_sink sink(fresh.run, epson_9pin_240x216, pictures);
  memory_sink printout;
  sink.direct_output_to(printout);
  sink.begin_printout(epson_9pin_240x216.paper, 1);
  const std::vector<page_turn> no_turns;
  const auto special = [&](const std::string& text, std::int16_t hh, std::int16_t vv) {
    const parsed_special parsed = parse_special(text);
    sink.special({parsed, {0, 0, hh, vv}, black, no_turns, 240, 216, {}, false});
  };
  sink.begin_page({});
  special("ps: gsave currentpoint currentpoint translate 30 neg rotate neg exch neg exch translate", 100,
          100);
  special("ps: currentpoint grestore moveto", 100, 100);
  special("color push gray 0.5", 100, 100);
  sink.rule(100, 200, 40, 10);
  sink.end_page();
  EXPECT_TRUE(pictures.programs.empty());

  // The stand-in's drawing: a black 4 x 4 square at the page's top left; and its program's report that the
  // stretch after the first piece is moved 50 pixels right and 20 down.
  auto square = std::make_shared<grey_picture>();
  square->width = square->height = 4;
  square->levels.assign(16, 0);
  pictures.drawing = drawn_page{square, "%%ninepin-matrix 1 1 0 0 1 50 20\n"};
  sink.begin_page({});
  special("ps: 0 0 moveto", 300, 300);
  sink.rule(100, 200, 40, 10);
  sink.end_page();
  ASSERT_EQ(pictures.programs.size(), 1u);
  EXPECT_NE(pictures.programs[0].find("300 300 NinepinAt 0 ( 0 0 moveto) NinepinRun"), std::string::npos);
  EXPECT_NE(pictures.programs[0].find("1 NinepinReport"), std::string::npos);
  const page_image& image = sink.image();
  EXPECT_TRUE(bitmap_pixel(image, 0, image.rows - 1));
  EXPECT_TRUE(bitmap_pixel(image, 3, image.rows - 4));
  EXPECT_FALSE(bitmap_pixel(image, 4, image.rows - 1));
  // The rule's bottom left corner, moved from (100, 200) to (150, 220).
  EXPECT_TRUE(bitmap_pixel(image, 150, image.rows - 220));
  EXPECT_FALSE(bitmap_pixel(image, 149, image.rows - 220));
  EXPECT_FALSE(bitmap_pixel(image, 100, image.rows - 200));
  EXPECT_EQ(fresh.console.error, "");
}

// PostScript that never ends is ended at the time limit, said once, and the page is left without it.
TEST(drawings_sink, EndlessPostScriptEndsAtTheTimeLimit) {
  if (!program_installed("gs")) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  fresh_run fresh;
  figure_renderer figures{fresh.run, capture_limits{1, 1u << 24}};
  const std::string program = "%!PS\n{} loop\n";
  EXPECT_FALSE(figures.draw_page(program, 64, 64, 72, 72));
  EXPECT_FALSE(figures.draw_page(program, 64, 64, 72, 72));  // drawn once: the failure is kept
  EXPECT_EQ(
      fresh.console.error,
      "\r\nspecial():  PostScript of this page left out: Ghostscript took longer than 1 seconds over it\r\n");
  EXPECT_EQ(figures.renderings(), 1);
}

// Pages with drawings painted on the workers print as the interpreter's thread prints them alone.
TEST(drawings_end_to_end, PagesDrawnOnThreadsPrintAsOnOne) {
  if (!program_installed("gs")) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  dvi_builder b;
  for (int page = 1; page <= 5; ++page) {
    b.bop({page}).down(3000000).right(1000000);
    b.special("ps: gsave 0 0 moveto " + std::to_string(20 * page) + " 0 rlineto 0 40 rlineto fill grestore");
    b.special("ps: gsave currentpoint currentpoint translate 30 neg rotate neg exch neg exch translate");
    b.put_rule(1000000, 2000000).special("ps: currentpoint grestore moveto").eop();
  }
  const std::vector<std::uint8_t> dvi = b.finish();
  std::string printed[2];
  for (int i = 0; i < 2; ++i) {
    temp_dir dir;
    write_file(dir / "t.dvi", dvi);
    for (const char* prologue : {"tex.pro", "special.pro"})
      fs::copy_file(fixtures_dir / "drawings" / prologue, dir / prologue);
    const run_result run =
        run_ninepin(dir.path(), {"-q", "-g240x216", "t.dvi"}, {{"NINEPIN_THREADS", i == 0 ? "1" : "4"}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    printed[i] = read_file(dir / "t.e72");
  }
  const ninepin_view::decode_result decoded = ninepin_view::decode(printed[0]);
  ASSERT_FALSE(decoded.error);
  ASSERT_EQ(decoded.pages.size(), 5u);
  EXPECT_GT(decoded.pages[4].ink_count(), decoded.pages[0].ink_count());
  EXPECT_EQ(printed[0], printed[1]);
}

}  // namespace
}  // namespace ninepin
