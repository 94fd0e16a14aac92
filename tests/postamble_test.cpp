// The end of a DVI file: the trailer, the postamble, its font definitions and the back chain of pages.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dvi_run_support.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

dvi_builder pages(int n) {
  dvi_builder b;
  for (int i = 1; i <= n; ++i) b.bop({i}).eop();
  return b;
}

std::string progress(const std::string& pages, const std::string& total = "1") {
  return banner +
         crlf({"[Input from DVI file t.dvi]", "[Output on file t.e72]", "[" + total + " pages]",
               "[603 magnification]"}) +
         pages;
}

TEST(postamble, TrailerWithSevenFillerBytesIsAccepted) {
  dvi_builder b = pages(1);
  std::uint32_t post = b.postamble_head();
  dvi_run run = run_on_dvi(b.trailer(post, 7), {});
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.result.err, progress("[1{1}]  [OK]\r\n"));
  EXPECT_EQ(run.output, blank_page);
}

struct bad_file_case {
  const char* name;
  std::function<std::vector<std::uint8_t>()> make;
  std::string message;
};

class bad_end_test : public ::testing::TestWithParam<bad_file_case> {};

TEST_P(bad_end_test, EndsTheRunBeforeAnyPage) {
  dvi_run run = run_on_dvi(GetParam().make());
  EXPECT_EQ(run.result.status, 1);
  EXPECT_EQ(run.result.err, quiet_fatal(GetParam().message, "0"));
  EXPECT_EQ(run.output, "");
}

INSTANTIATE_TEST_SUITE_P(
    files, bad_end_test,
    ::testing::Values(bad_file_case{"IdentificationByteThree",
                                    [] {
                                      dvi_builder b = pages(1);
                                      return b.trailer(b.postamble_head(), 4, 3);
                                    },
                                    "findpost():  Bad end of DVI file"},
                      bad_file_case{"NoTrailerAtAll", [] { return pages(1).bytes(); },
                                    "findpost():  Bad end of DVI file"},
                      bad_file_case{"PointerMissesThePost",
                                    [] {
                                      dvi_builder b = pages(1);
                                      return b.trailer(b.postamble_head() + 1);
                                    },
                                    "readpost():  POST missing at head of postamble"},
                      bad_file_case{"StackDepthOfHundred", [] { return pages(1).finish({}, 100); },
                                    "readpost():  Stack size is too small"},
                      bad_file_case{"NopAmongFontDefinitions",
                                    [] {
                                      dvi_builder b = pages(1);
                                      std::uint32_t post = b.postamble_head();
                                      b.op(138).define(font_def{2});
                                      return b.trailer(post);
                                    },
                                    "getfntdf():  POST_POST missing after fontdefs"},
                      bad_file_case{"BackChainIntoNowhere",
                                    [] {
                                      dvi_builder b = pages(2);
                                      // the second page's pointer to the first now points at the preamble
                                      auto& bytes = b.bytes();
                                      std::size_t pointer = static_cast<std::size_t>(b.last_bop()) + 41;
                                      bytes[pointer] = bytes[pointer + 1] = bytes[pointer + 2] = 0;
                                      bytes[pointer + 3] = 1;
                                      return b.finish();
                                    },
                                    "getpgtab():  Invalid BOP (beginning-of-page) back chain"}),
    testing::case_name());

TEST(postamble, StackDepthOfNinetyNineIsAccepted) {
  dvi_run run = run_on_dvi(pages(1).finish({}, 99));
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.output, blank_page);
}

TEST(postamble, FileWithoutPagesPrintsNothing) {
  dvi_run run = run_on_dvi(dvi_builder().finish(), {});
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.result.err, progress(" [OK]\r\n", "0"));
  EXPECT_TRUE(run.output_exists);
  EXPECT_EQ(run.output, "");
}

TEST(postamble, PageCountLineShowsThePostamblesNumber) {
  dvi_run run = run_on_dvi(pages(2).finish({}, 10, 5), {});
  EXPECT_EQ(run.result.err, progress("[1{1}] [2{2}]  [OK]\r\n", "5"));
}

TEST(postamble, MagnificationLineShowsTheRunsMagnification) {
  dvi_run run = run_on_dvi(pages(1).finish({}, 10, -1, 2000), {"-m1200"});
  EXPECT_NE(run.result.err.find("[1200 magnification]\r\n"), std::string::npos);
}

TEST(postamble, PreloadingReadsEveryFontBeforeThePages) {
  dvi_run run = run_on_dvi(pages(1).finish({font_def{1, 0, 655360, 655360, "", "one"},
                                            font_def{300, 0, 655360, 655360, "", "two"}}),
                           {"-q", "-l"});
  EXPECT_EQ(run.result.err,
            warning_entry(missing_font("one"), "0") + warning_entry(missing_font("two"), "0"));
  dvi_run not_preloaded = run_on_dvi(pages(1).finish({font_def{1}}), {"-q", "-l", "-p"});
  EXPECT_EQ(not_preloaded.result.err, "");
}

std::string counters_of_pages(int from, int to) {
  std::string text;
  for (int p = from; p <= to; ++p)
    text += "[" + std::to_string(p - from + 1) + "{" + std::to_string(p) + "}] ";
  return text;
}

TEST(page_table, NineHundredNinetyNinePagesAreAllKeptWithTheWarning) {
  dvi_run run = run_on_dvi(pages(999).finish(), {"-l"});
  const std::string warning =
      warning_entry("getpgtab():  Page table full...rebuild driver with larger MAXPAGE", "0");
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.result.err, progress(warning + counters_of_pages(1, 999) + " [OK]\r\n", "999"));
}

TEST(page_table, TwelveHundredPagesKeepTheLastNineHundredNinetyNine) {
  dvi_run run = run_on_dvi(pages(1200).finish(), {"-l"});
  const std::string warning =
      warning_entry("getpgtab():  Page table full...rebuild driver with larger MAXPAGE", "0");
  EXPECT_EQ(run.result.err, progress(warning + counters_of_pages(202, 1200) + " [OK]\r\n", "1200"));
}

TEST(page_table, LoopingBackChainEndsWithTheWarning) {
  dvi_builder b = pages(1);
  auto& bytes = b.bytes();
  std::size_t pointer = static_cast<std::size_t>(b.last_bop()) + 41;
  for (int i = 0; i < 4; ++i)
    bytes[pointer + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(b.last_bop() >> (24 - 8 * i));
  dvi_run run = run_on_dvi(b.finish(), {"-q", "-o3"});
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.log, warning_entry("getpgtab():  Page table full...rebuild driver with larger MAXPAGE", "0"));
  EXPECT_EQ(run.output, blank_page);  // page 3 of the table is the same page again
}

// A font definition in a page that runs into the end of the file is skipped forward: the next command read is
// the end of the file itself, whatever the last bytes of the file (which the trailer scan never looks at)
// are.
TEST(postamble, FontDefinitionAtTheEndOfTheFileEndsThePageInsteadOfLooping) {
  dvi_builder b;
  b.bop({1}).op(242).u(4, 0);  // a \special whose text runs up to the last two bytes
  const std::size_t length_at = b.bytes().size() - 4;
  b.eop();
  std::vector<std::uint8_t> dvi = b.trailer(b.postamble_head(), 2);
  dvi.insert(dvi.end(), {243, 0});  // fnt_def1, font 0, and then nothing
  const auto length = static_cast<std::uint32_t>(dvi.size() - 2 - (length_at + 4));
  for (int i = 0; i < 4; ++i)
    dvi[length_at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
  dvi_run run = run_on_dvi(dvi, {"-q", "-l"});
  EXPECT_EQ(run.result.status, 1);
  EXPECT_NE(run.result.err.find(fatal_entry("prtpage():  255 is an undefined command", "1")),
            std::string::npos)
      << run.result.err;
}

// The page count is shown as the byte reader gives it: a count that runs into the end of the file reads as
// all ones, -1. Here the postamble ends with the file, its l and u fields doubling as the trailer that the
// end scan reads.
TEST(postamble, PageCountPastTheEndOfTheFileShowsAsMinusOne) {
  dvi_builder b;
  b.bop({1}).eop();
  const auto post = static_cast<std::uint32_t>(b.bytes().size());
  b.op(248).s(4, b.last_bop()).u(4, tex_num).u(4, tex_den).u(4, 1000);
  b.op(0).op(static_cast<std::uint8_t>(post >> 24)).op(static_cast<std::uint8_t>(post >> 16));
  b.op(static_cast<std::uint8_t>(post >> 8));               // l
  b.op(static_cast<std::uint8_t>(post)).op(2).op(0).op(0);  // u
  b.u(2, 0);                                                // s, and no t
  dvi_run run = run_on_dvi(b.bytes(), {"-l", "-p"});
  EXPECT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_NE(run.result.err.find("[-1 pages]\r\n[603 magnification]\r\n[1{1}]  [OK]\r\n"), std::string::npos)
      << run.result.err;
}

}  // namespace
}  // namespace ninepin
