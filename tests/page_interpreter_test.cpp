// The commands of a DVI page, end to end: what a page prints, what it warns about, and where it stops.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dvi_run_support.h"
#include "page_support.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

// The first of a page's ten counters is 1 and the rest are zero, so progress output shows such a
// page as "[1{1}]".
const page_counters page_one = {1};

struct fatal_case {
  const char* name;
  // This runs between the BOP and the EOP that the test body writes, so a case supplies only the
  // commands that fail.
  std::function<void(dvi_builder&)> page;  // the commands after the page's BOP
  std::string message;
};

class page_fatal_test : public ::testing::TestWithParam<fatal_case> {};

// The EOP after the failing command leaves the page complete, so only the command under test can
// end the run. The message must reach both the error text and the log, and no output may be left
// from the page that failed.
TEST_P(page_fatal_test, EndsTheRunWithItsMessage) {
  dvi_builder b;
  b.bop(page_one);
  GetParam().page(b);
  b.eop();
  dvi_run run = run_on_dvi(b.finish());
  EXPECT_EQ(run.result.status, 1);
  EXPECT_EQ(run.result.err, quiet_fatal(GetParam().message, "1"));
  EXPECT_EQ(run.log, fatal_entry(GetParam().message, "1"));
  EXPECT_EQ(run.output, "");
}

// The count is captured by value because the returned function is kept in the test parameters and
// called long after this one has returned.
std::function<void(dvi_builder&)> pushes(int n) {
  return [n](dvi_builder& b) {
    for (int i = 0; i < n; ++i) b.push();
  };
}

// Writes one bare command byte without operands. That is enough for commands that are refused as
// soon as their code is read.
std::function<void(dvi_builder&)> byte(int command) {
  return [command](dvi_builder& b) { b.op(static_cast<std::uint8_t>(command)); };
}

// The stack cases sit right at the limits: 101 pushes are one more than HundredNestedPushesWork
// gets through, and the second pop after a single push finds the stack empty. Font 4000000000 lies
// above 2147483647, the largest signed 32-bit number, so the message comes out right only if the
// number is handled as unsigned; as signed it would read -294967296.
INSTANTIATE_TEST_SUITE_P(
    commands, page_fatal_test,
    ::testing::Values(
        fatal_case{"StackOverflow", pushes(101), "prtpage():  stack overflow"},
        fatal_case{"StackUnderflow", [](dvi_builder& b) { b.push().pop().pop(); },
                   "prtpage():  stack underflow"},
        fatal_case{"PreInsideAPage", byte(247), "prtpage():  PRE occurs within file"},
        fatal_case{"PostPostInsideAPage", byte(249), "prtpage():  POST_POST with no preceding POST"},
        fatal_case{"Undefined250", byte(250), "prtpage():  250 is an undefined command"},
        fatal_case{"Undefined255", byte(255), "prtpage():  255 is an undefined command"},
        fatal_case{"UndefinedFont", [](dvi_builder& b) { b.fnt_num(7); }, "setfntnm():  font 7 undefined"},
        fatal_case{"UndefinedFont4", [](dvi_builder& b) { b.fnt(4, 4000000000u); },
                   "setfntnm():  font 4000000000 undefined"}),
    testing::case_name());

TEST(page_interpreter, HundredNestedPushesWork) {
  dvi_builder b;
  b.bop(page_one);
  for (int i = 0; i < 100; ++i) b.push();
  // Popping all hundred levels shows that the full depth can be unwound as well as reached.
  for (int i = 0; i < 100; ++i) b.pop();
  b.push().eop();  // a page may end with pushes still open
  dvi_run run = run_on_dvi(b.finish());
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.result.err, "");
  EXPECT_EQ(run.output, blank_page);
  EXPECT_FALSE(run.log_exists);
}

TEST(page_interpreter, SecondBopDropsThePage) {
  dvi_builder b;
  b.bop(page_one).set_rule(100000, 100000).op(139);  // a BOP inside the page, not in the back chain
  // A BOP carries ten counters and a back pointer of four bytes each, hence eleven zero words
  // after the command byte.
  for (int i = 0; i < 11; ++i) b.s(4, 0);
  b.eop();
  b.bop({2}).eop();
  dvi_run run = run_on_dvi(b.finish(), {});
  EXPECT_EQ(run.result.status, 0);
  // The dropped page still takes its place in the count, so the page after it is number 2. The
  // empty switch list leaves out -q, which would silence this progress line.
  EXPECT_NE(run.result.err.find("[1{1}] [2{2}]  [OK]\r\n"), std::string::npos);
  EXPECT_EQ(run.output, blank_page);  // page 2 only
}

TEST(page_interpreter, PostInsideAPageClosesTheFileAndEndsTheRun) {
  dvi_builder b;
  b.bop(page_one).set_rule(100000, 100000);  // no EOP: the page runs into the postamble
  // Two input files are needed here to see whether the run goes on to the second, so the test sets
  // up its own directory.
  temp_dir dir;
  write_file(dir / "t.dvi", b.finish());
  write_file(dir / "u.dvi", dvi_builder().bop().eop().finish());
  run_result r = run_ninepin(dir.path(), {"t", "u"});
  EXPECT_EQ(r.status, 0);
  // The bracket opened for page 1 is not closed before "[OK]", because the page never came to its
  // EOP.
  EXPECT_EQ(r.err, banner +
                       crlf({"[Input from DVI file t.dvi]", "[Output on file t.e72]", "[1 pages]",
                             "[603 magnification]"}) +
                       "[1{1} [OK]\r\n");
  // The rule was already set when the postamble came, yet none of the page is printed. The missing
  // u.e72 shows that the second file was not started, although the status is 0.
  EXPECT_EQ(read_file(dir / "t.e72"), "");
  EXPECT_FALSE(fs::exists(dir / "u.e72"));
}

// The interpreter only tells its caller: the file stays open and the run goes on until the caller ends it.
TEST(interpret_page, TellsTheCallerOfPagesThatRunIntoThePostamble) {
  struct outcome_case {
    const char* name;
    std::vector<std::uint8_t> page;  // from the BOP on
    page_outcome outcome;
  };
  // The builders are read with bytes(), not finish(), so no postamble follows and each page ends
  // exactly with the command written last.
  dvi_builder ended, dropped, unended;
  // The builders begin with the preamble: each page starts where it ends.
  const auto bop_offset = static_cast<std::int32_t>(ended.bytes().size());
  // The offset must be taken before this line: once a BOP is added, the size no longer tells where
  // the page begins.
  ended.bop(page_one).eop();
  dropped.bop(page_one).op(139);
  // Code 248 is POST, written by hand.
  unended.bop(page_one).set_rule(100000, 100000).op(248);
  const outcome_case cases[] = {{"EndsAtItsEop", ended.bytes(), page_outcome::done},
                                {"DroppedAtASecondBop", dropped.bytes(), page_outcome::done},
                                {"RunsIntoPost", unended.bytes(), page_outcome::postamble_reached}};
  // Each case gets its own page_run, so no position, stack or exit status carries over from the
  // case before.
  for (const outcome_case& c : cases) {
    page_run page;
    page.doc.dvi_file = memory_stream(c.page);
    EXPECT_EQ(interpret_page(page.interpreter, bop_offset), c.outcome) << c.name;
    EXPECT_NE(page.doc.dvi_file, nullptr) << c.name;
    EXPECT_EQ(page.run.messages.exit_status, 0) << c.name;
  }
}

TEST(page_interpreter, SpecialsAreReportedAndLongOnesCut) {
  // The two texts lie on either side of the limit: 500 characters pass whole, while 501 bring the
  // truncation warning first and then the report with the last character gone. The "%s" in the
  // third special must come out as it stands, not be taken as a format directive.
  std::string exact(500, 'a');
  std::string longer = std::string(500, 'b') + "c";
  dvi_builder b;
  b.bop(page_one).special(exact, 2).special(longer, 2).special("hi %s", 1).eop();
  dvi_run run = run_on_dvi(b.finish());
  std::string expected =
      warning_entry("special():  TeX \\special{" + exact + "} not implemented in this driver", "1") +
      warning_entry(
          "prtpage():  \\special{} string of 501 characters longer than DVI driver limit of 500 -- "
          "truncated.",
          "1") +
      warning_entry("special():  TeX \\special{" + std::string(500, 'b') + "} not implemented in this driver",
                    "1") +
      warning_entry("special():  TeX \\special{hi %s} not implemented in this driver", "1");
  EXPECT_EQ(run.result.status, 0);
  // Warnings leave the status at 0, but the first one creates the log, which is announced ahead of
  // it.
  EXPECT_EQ(run.result.err, "[Log file [t.err] created]\r\n" + expected);
  EXPECT_EQ(run.log, expected);
  EXPECT_EQ(run.output, blank_page);
}

// The kinds that are passed over whatever they hold are passed over at any length: hyperref's header special
// runs to a thousand characters.
TEST(page_interpreter, LongSpecialsOfTheSilentKindsAreNotSaidToBeCut) {
  // The specials are 991, 607 and 614 characters long, all over the limit of 500 that brings a
  // warning for other kinds. Empty error text also means that no log was created.
  dvi_builder b;
  b.bop(page_one)
      .special("!" + std::string(990, 'h'), 2)
      .special("header=" + std::string(600, 'p'), 2)
      .special("ps:SDict begin" + std::string(600, ' '), 2)
      .eop();
  dvi_run run = run_on_dvi(b.finish());
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.result.err, "");
  EXPECT_EQ(run.output, blank_page);
}

TEST(page_interpreter, SpecialLongerThanTheFileStopsAtItsEnd) {
  dvi_builder b;
  // Code 242 is the special with a four-byte length, here 4294967280, while only "xyz" and what
  // finish() adds follow it. The length must be kept unsigned and reading must stop at the end of
  // the file.
  b.bop(page_one).op(242).u(4, 0xfffffff0u).text("xyz");
  dvi_run run = run_on_dvi(b.finish());
  EXPECT_EQ(run.result.status, 1);
  std::string warning = warning_entry(
      "prtpage():  \\special{} string of 4294967280 characters longer than DVI driver limit of 500 -- "
      "truncated.",
      "1");
  // 28 is the length of the line announcing the log, its "\r\n" included. Only the start is
  // compared here; the fatal message is looked for separately in the text that follows.
  EXPECT_EQ(run.result.err.substr(0, 28 + warning.size()), "[Log file [t.err] created]\r\n" + warning);
  EXPECT_NE(run.result.err.find(fatal_entry("prtpage():  255 is an undefined command", "1")),
            std::string::npos);
}

// With the default 120.6 pixels per inch, 10pt = 655360 DVI units are 16.69 pixels.
constexpr std::int32_t ten_points = 655360;
constexpr std::int32_t one_point = 65536;

// The line that -d128 writes for a character set in cmr10 at pixel position (hh,vv). The font name
// is fixed, so tests with other fonts build their own.
std::string trace(char c, int hh, int vv) {
  return "setchar('" + std::string(1, c) + "'<" + std::to_string(static_cast<int>(c)) + ">) (hh,vv) = (" +
         std::to_string(hh) + "," + std::to_string(vv) + ") font name <cmr10>\r\n";
}

TEST(page_interpreter, MovementCommandsAndRegisters) {
  dvi_builder b;
  b.bop(page_one).fnt_num(0);
  b.set_char('a');                          // the origin: one inch in, 60 and 72 dots
  b.w(ten_points, 3).set_char('b');         // 17 pixels
  b.w0().set_char('c');                     // 33
  b.x(-ten_points, 3).set_char('d');        // back to 17
  b.x0().set_char('e');                     // 0
  b.right(one_point, 3).set_char('f');      // small: 1.67 rounds to 2
  b.push().y(ten_points).set_char('g');     // down 17
  b.y0().set_char('h');                     // down 33
  b.z(-ten_points, 3).z0().set_char('i');   // up to 0
  b.down(one_point, 3).set_char('j');       // small: 2
  b.pop().set_char('k');                    // back where the push was
  b.put(1, 'l').put(2, 'm').set(2, 0x141);  // put twice in place, then set2 with code 321 sets 65
  b.eop();
  dvi_run run = run_on_dvi(b.finish({font_def{}}), {"-q", "-l", "-d128"});
  EXPECT_EQ(run.result.status, 0);
  // The missing font is reported under page "0" because fonts are loaded before the first page;
  // the summary of missing fonts comes at the end.
  EXPECT_EQ(run.result.err, warning_entry(missing_font("cmr10"), "0") + trace('a', 60, 72) +
                                trace('b', 77, 72) + trace('c', 93, 72) + trace('d', 77, 72) +
                                trace('e', 60, 72) + trace('f', 62, 72) + trace('g', 62, 89) +
                                trace('h', 62, 105) + trace('i', 62, 72) + trace('j', 62, 74) +
                                trace('k', 62, 72) + trace('l', 62, 72) + trace('m', 62, 72) +
                                trace('A', 62, 72) + missing_fonts_entry(1, "t.dvi", "1"));
  // There was a warning, but -l keeps the log from being created.
  EXPECT_FALSE(run.log_exists);
}

TEST(page_interpreter, FontNumbersSelectTheirFonts) {
  dvi_builder b;
  // The font numbers 0 and 63 are the ends of the range that fits in a one-byte command. The fnt
  // calls give the same numbers as separate operands of one and three bytes and must select the
  // same fonts.
  b.bop(page_one)
      .fnt_num(0)
      .set_char('a')
      .fnt_num(63)
      .set_char('b')
      .fnt(1, 0)
      .set_char('c')
      .fnt(3, 63)
      .set_char('d');
  b.eop();
  font_def zero{0, 0, ten_points, ten_points, "", "zero"};
  font_def last{63, 0, ten_points, ten_points, "", "last"};
  dvi_run run = run_on_dvi(b.finish({zero, last}), {"-q", "-l", "-d128"});
  // Nothing on the page moves and missing fonts have no widths, so every character is traced at
  // the origin.
  auto shown = [](char c, const char* font) {
    return "setchar('" + std::string(1, c) + "'<" + std::to_string(static_cast<int>(c)) +
           ">) (hh,vv) = (60,72) font name <" + font + ">\r\n";
  };
  EXPECT_EQ(run.result.err, warning_entry(missing_font("zero"), "0") +
                                warning_entry(missing_font("last"), "0") + shown('a', "zero") +
                                shown('b', "last") + shown('c', "zero") + shown('d', "last") +
                                missing_fonts_entry(2, "t.dvi", "1"));
}

TEST(page_interpreter, FontDefinitionsInPagesWithoutPreloading) {
  // Font 3 is defined both inside page 1 and in the postamble, and page 1 never selects it by
  // number. The three runs below read the same bytes and differ only in their switches.
  dvi_builder b;
  b.bop(page_one).define(font_def{3}).set_char('a').eop();
  b.bop({2}).fnt_num(3).set_char('b').eop();
  std::vector<std::uint8_t> dvi = b.finish({font_def{3}});

  // With -p the definition in the page loads the font and also makes it current, so 'a' is set in
  // it. The warning therefore carries page "1", not "0".
  dvi_run loaded_in_page = run_on_dvi(dvi, {"-q", "-l", "-p", "-d128"});
  EXPECT_EQ(loaded_in_page.result.err, warning_entry(missing_font("cmr10"), "1") + trace('a', 60, 72) +
                                           trace('b', 60, 72) + missing_fonts_entry(1, "t.dvi", "2"));

  // With the fonts loaded beforehand, the definition in the page selects nothing and 'a' has no
  // font. Page 2 selects font 3 itself and is not affected.
  dvi_run preloaded = run_on_dvi(dvi, {"-q", "-l", "-d128"});
  EXPECT_EQ(
      preloaded.result.err,
      warning_entry(missing_font("cmr10"), "0") +
          warning_entry("setchar():  Characters set with no font selected are ignored on this page", "1") +
          trace('b', 60, 72) + missing_fonts_entry(1, "t.dvi", "2"));

  // With -b page 2 is interpreted before page 1, so its font 3 has not been defined yet and -p has
  // kept the postamble's definition from being loaded.
  dvi_run out_of_order = run_on_dvi(dvi, {"-q", "-l", "-p", "-b"});
  EXPECT_EQ(out_of_order.result.status, 1);
  EXPECT_EQ(out_of_order.result.err, fatal_entry("setfntnm():  font 3 undefined", "2") + "\r\n");
}

TEST(page_interpreter, LongFontDefinitionInAPageIsSkippedWhole) {
  dvi_builder b;
  // The two names take 300 bytes in all. Were too few of them skipped, the leftover letters would
  // be read as commands to set characters, and with no font selected those would bring a warning.
  b.bop(page_one).define(
      font_def{9, 0, ten_points, ten_points, std::string(200, 'a'), std::string(100, 'n')});
  b.set_rule(ten_points, ten_points).eop();
  dvi_run run = run_on_dvi(b.finish());
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.result.err, "");
  EXPECT_NE(run.output, blank_page);  // the rule after the definition was read as a rule
}

TEST(page_interpreter, CountersAreShownForEveryPrintedPage) {
  dvi_builder b;
  // Trailing zero counters are left out while zeros between others stay, so {1, 0, 3} shows as
  // 1.0.3; a page whose counters are all zero still shows one 0. The number before the brace is
  // the page's place in the file.
  b.bop({5}).eop().bop({1, 0, 3}).eop().bop({-2, 4}).eop().bop().eop();
  dvi_run run = run_on_dvi(b.finish(), {});
  EXPECT_NE(run.result.err.find("[1{5}] [2{1.0.3}] [3{-2.4}] [4{0}]  [OK]\r\n"), std::string::npos);
  EXPECT_EQ(run.output, blank_page + blank_page + blank_page + blank_page);
}

}  // namespace
}  // namespace ninepin
