/*
 * Calls the parsing, naming and report functions directly, and sends small printer streams through
 * decode to check the page reports and paper names made from them. Error messages and most of the
 * report text are compared word for word, so new wording in the viewer has to be carried over
 * here. The expected byte ranges, dot counts and form lengths can be worked out by hand from the
 * bytes of the streams.
 */
#include "view/viewer.h"

#include <gtest/gtest.h>

#include "view/page_raster.h"
#include "view/tests/test_streams.h"

namespace ninepin_view {
namespace {

using namespace ninepin_view::testing;

// Takes the vector by value so that a case can pass a braced list; parse_arguments gets a span
// over it, which lasts until the call returns.
parsed_arguments parse(std::vector<std::string> arguments) {
  return parse_arguments(arguments);
}

TEST(Arguments, OptionsAreRecognisedInAnyOrder) {
  // `-o` and `--pages` take the argument after them, so the file name can stand between options.
  // `2,4-` becomes {2, 2} and {4, 0}, where 0 marks the open end.
  parsed_arguments p = parse({"--square", "-o", "out/p%d.png", "doc.e72", "--pages", "2,4-", "--info"});
  ASSERT_TRUE(p.result) << p.error;
  EXPECT_EQ(p.result->input, "doc.e72");
  EXPECT_EQ(p.result->pattern, "out/p%d.png");
  EXPECT_TRUE(p.result->square);
  EXPECT_TRUE(p.result->info);
  EXPECT_EQ(p.result->pages, (std::vector<page_span>{{2, 2}, {4, 0}}));

  // Values can also be attached to their option. The result is built afresh, so `square` is false
  // again.
  p = parse({"-opage%d.png", "--pages=3", "x.prn"});
  ASSERT_TRUE(p.result) << p.error;
  EXPECT_EQ(p.result->pattern, "page%d.png");
  EXPECT_EQ(p.result->pages, (std::vector<page_span>{{3, 3}}));
  EXPECT_FALSE(p.result->square);

  p = parse({"--", "-odd.e72"});
  ASSERT_TRUE(p.result) << p.error;
  EXPECT_EQ(p.result->input, "-odd.e72");
  EXPECT_EQ(p.result->pattern, "-odd-%d.png");

  // Help is accepted without an input file, as parse_arguments looks at it before it asks for one.
  p = parse({"--help"});
  ASSERT_TRUE(p.result);
  EXPECT_TRUE(p.result->help);
}

TEST(Arguments, UsageErrorsSayWhatIsWrong) {
  // `5-3` fails as its end lies before its start, `page.png` has no %d, `%d-%d.png` has two, and
  // `%s.png` has a wrong letter after the percent sign.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "no input file given"},
      {{"--square"}, "no input file given"},
      {{"a.e72", "b.e72"}, "only one input file can be given ('a.e72' and 'b.e72')"},
      {{"--colour", "a.e72"}, "unknown option '--colour'"},
      {{"-q", "a.e72"}, "unknown option '-q'"},
      {{"a.e72", "-o"}, "option '-o' needs a name pattern"},
      {{"a.e72", "--pages"}, "option '--pages' needs a page list"},
      {{"a.e72", "--pages", "0"},
       "bad page list '0': expected page numbers from 1 and ranges, as in 1,3-5,8-"},
      {{"a.e72", "--pages=5-3"},
       "bad page list '5-3': expected page numbers from 1 and ranges, as in 1,3-5,8-"},
      {{"a.e72", "-o", "page.png"},
       "output pattern 'page.png' must hold exactly one %d (and %% for a percent sign)"},
      {{"a.e72", "-o", "%d-%d.png"},
       "output pattern '%d-%d.png' must hold exactly one %d (and %% for a percent sign)"},
      {{"a.e72", "-o", "%s.png"},
       "output pattern '%s.png' must hold exactly one %d (and %% for a percent sign)"},
  };
  for (const auto& [arguments, message] : cases) {
    parsed_arguments p = parse(arguments);
    EXPECT_FALSE(p.result) << message;
    EXPECT_EQ(p.error, message);
  }
}

TEST(PageList, ParsesNumbersAndRanges) {
  EXPECT_EQ(parse_page_list("1,3-5"), (std::vector<page_span>{{1, 1}, {3, 5}}));
  EXPECT_EQ(parse_page_list("7-"), (std::vector<page_span>{{7, 0}}));
  EXPECT_EQ(parse_page_list("2-2,10"), (std::vector<page_span>{{2, 2}, {10, 10}}));
  // `-3` has nothing before the dash, `1,` leaves an empty item after the comma, `1 ,2` has a
  // blank after the number, `+1` has a sign that std::from_chars does not take, and 99999999999
  // does not fit an int.
  for (const char* bad : {"", "0", "-3", "1,", ",1", "1,,2", "a", "1-b", "3-1", "1 ,2", "+1", "99999999999"})
    EXPECT_FALSE(parse_page_list(bad)) << bad;
}

TEST(PageList, SelectsThePagesItNames) {
  auto spans = *parse_page_list("1,3-5,9-");
  std::vector<int> selected;
  for (int n = 1; n <= 12; ++n)
    if (page_selected(spans, n)) selected.push_back(n);
  EXPECT_EQ(selected, (std::vector<int>{1, 3, 4, 5, 9, 10, 11, 12}));
  EXPECT_TRUE(page_selected({}, 42));
}

TEST(Naming, DefaultIsTheBaseNameWithPageNumbersInTheCurrentFolder) {
  // The last dot ends the base name, so `a.b.e72` keeps `a.b`; a dot in a folder's name does not
  // count, and one at the start belongs to the name. A percent sign is doubled so that output_name
  // gives it back as one.
  const std::pair<const char*, const char*> cases[] = {
      {"doc.e72", "doc-%d.png"},       {"papers/doc.e72", "doc-%d.png"},
      {"/tmp/a.b.e72", "a.b-%d.png"},  {"noext", "noext-%d.png"},
      {"dir.d/noext", "noext-%d.png"}, {".hidden", ".hidden-%d.png"},
      {"50%.e72", "50%%-%d.png"},      {"-", "stdin-%d.png"},
  };
  for (const auto& [input, pattern] : cases) EXPECT_EQ(default_pattern(input), pattern) << input;
  EXPECT_EQ(output_name(default_pattern("50%.e72"), 3), "50%-3.png");
  EXPECT_EQ(output_name("out/p%d.png", 12), "out/p12.png");
  EXPECT_EQ(output_name("%d", 1), "1");
  EXPECT_EQ(output_name("100%%-%d", 2), "100%-2");
  EXPECT_TRUE(valid_pattern("100%%-%d"));
  EXPECT_FALSE(valid_pattern("trailing%d%"));
}

TEST(Report, NamesInkBoxAndCommandsOfThePage) {
  // The stream is 3 + 12 + 2 + 2 + 2 + 6 + 3 = 30 bytes. Lines are 8 dots apart: 0x80 and 0x01 put
  // one dot each in columns 5 and 6 of the first, the text takes the second, and 0xFF puts 8 dots
  // in column 0 of the third. That makes 10 dots in columns 0..6 and rows 0..23, and 2 lines with
  // dots against 3 printed.
  decode_result r = decode(page_start + esc_star(0, zeros(5) + bytes{0x80, 0x01}) + cr_lf + text("ok") +
                           cr_lf + esc_star(0, {0xFF}) + page_end);
  ASSERT_EQ(r.pages.size(), 1u);
  EXPECT_EQ(
      page_report(r.pages[0], false),
      "page 1 (bytes 0..30)\n"
      "  grid: 60 x 72 dots per inch\n"
      "  image: 510 x 792 pixels at 60 x 72 dots per inch\n"
      "  paper: letter (form of 11.000 in)\n"
      "  ink: 10 dots\n"
      "  bounding box: columns 0..6, rows 0..23 (dots); 0.000..0.117 in across, 0.000..0.333 in down\n"
      "  paper covered: 0.0% (each dot a disc 0.0139 in across)\n"
      "  text cells: 2\n"
      "  at the printer: 5.1 s (sweeps 0.0 s, slews 0.0 s, paper 5.1 s), 3 print lines (both ways), 3 paper "
      "moves, 30 bytes\n"
      "  least for the dots: 5.1 s (sweeps 0.0 s, slews 0.0 s, paper 5.0 s), 2 print lines (both ways), 2 "
      "paper moves, 27 bytes\n"
      "  commands:\n"
      "    CR         2\n"
      "    ESC * 0    2\n"
      "    ESC 2      1\n"
      "    ESC 3      1\n"
      "    FF         1\n"
      "    LF         2\n"
      "    text       2\n");
  // Square pixels take the finer of 60 and 72 dots per inch, so the width becomes 510 * 72 / 60 =
  // 612 and the height stays.
  EXPECT_NE(page_report(r.pages[0], true).find("\n  image: 612 x 792 pixels at 72 x 72 dots per inch\n"),
            std::string::npos);
}

TEST(Report, PageWithoutInkHasNoBox) {
  // A form feed by itself ends a page of one byte, which also brings out the singular `move` and
  // `byte`.
  decode_result r = decode(form_feed);
  EXPECT_EQ(
      page_report(r.pages[0], false),
      "page 1 (bytes 0..1)\n"
      "  grid: 60 x 72 dots per inch\n"
      "  image: 510 x 792 pixels at 60 x 72 dots per inch\n"
      "  paper: letter (form of 11.000 in)\n"
      "  ink: 0 dots\n"
      "  bounding box: none\n"
      "  paper covered: 0.0% (each dot a disc 0.0139 in across)\n"
      "  text cells: 0\n"
      "  at the printer: 5.0 s (sweeps 0.0 s, slews 0.0 s, paper 5.0 s), 0 print lines (both ways), 1 paper "
      "move, 1 byte\n"
      "  least for the dots: 5.0 s (sweeps 0.0 s, slews 0.0 s, paper 5.0 s), 0 print lines (both ways), 1 "
      "paper move, 1 byte\n"
      "  commands:\n"
      "    FF         1\n");
}

// The paper: the form length ESC C sets (in inches, or in lines of the spacing then in force) gives the
// page's length, and with the ink's reach the name ninepin's -s gives it.
TEST(Paper, FormLengthAndInkNameThePaper) {
  const bytes dot = esc_star(0, {0x80});
  const bytes far_dot = esc_star(0, zeros(600) + bytes{0x80});  // column 600 at 60 dpi: 10 inches in
  struct paper_case {
    const char* name;
    bytes stream;
    int64_t form_length;  // 1/216 inch
    int64_t height;       // rows of the image at 72 dots per inch
    std::string paper;
  };
  // Lengths are in 216ths: 12 inches are 2592, and 101 lines of 25 are 2525, or 11.690 inches,
  // close enough to a4. In `sixths` the 84 lines are counted at the spacing in force before
  // page_start, 36/216, which gives 3024. In `reset` the ESC @ after ESC C brings back 11 inches.
  const paper_case cases[] = {
      {"none", page_start + dot + cr_lf + page_end, 2376, 792, "letter"},
      {"inches", bytes{0x1B, 'C', 0, 12} + page_start + dot + cr_lf + page_end, 2592, 864, "fanfold"},
      {"lines", bytes{0x1B, '3', 25, 0x1B, 'C', 101} + page_start + dot + cr_lf + page_end, 2525, 842, "a4"},
      {"sixths", bytes{0x1B, 'C', 84} + page_start + dot + cr_lf + page_end, 3024, 1008, "legal"},
      {"wide", page_start + far_dot + cr_lf + page_end, 2376, 792, "fanfold-wide"},
      {"wide and long", bytes{0x1B, 'C', 0, 14} + page_start + far_dot + cr_lf + page_end, 3024, 1008, "edp"},
      {"unnamed", bytes{0x1B, 'C', 0, 9} + page_start + dot + cr_lf + page_end, 1944, 648, "9.000 in long"},
      {"reset", bytes{0x1B, 'C', 0, 12, 0x1B, '@'} + page_start + dot + cr_lf + page_end, 2376, 792,
       "letter"},
      {"one way", bytes{0x1B, 'U', 1} + page_start + dot + cr_lf + page_end + bytes{0x1B, 'U', 0}, 2376, 792,
       "letter"},
  };
  for (const paper_case& c : cases) {
    decode_result r = decode(c.stream);
    ASSERT_FALSE(r.error) << c.name << ": " << r.error->message;
    ASSERT_EQ(r.pages.size(), 1u) << c.name;  // settings after the last form feed make no page
    EXPECT_EQ(r.pages[0].form_length, c.form_length) << c.name;
    EXPECT_EQ(page_size(r.pages[0]).height, c.height) << c.name;
    EXPECT_EQ(paper_name(r.pages[0]), c.paper) << c.name;
    EXPECT_NE(page_report(r.pages[0], false).find("\n  paper: " + c.paper + " (form of "), std::string::npos)
        << c.name;
  }
}

// ESC C cut short is a malformed stream, named with its offset.
TEST(Paper, FormLengthCutShortIsMalformed) {
  // The first stream ends before the length; in the second the 0 says that a length in inches
  // follows, and that byte is lacking.
  for (const bytes& stream : {bytes{0x1B, 'C'}, bytes{0x1B, 'C', 0}}) {
    decode_result r = decode(stream);
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->message.find("ESC C"), std::string::npos) << r.error->message;
  }
}

}  // namespace
}  // namespace ninepin_view
