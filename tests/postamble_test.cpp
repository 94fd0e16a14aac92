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
  EXPECT_EQ(run.result.err, warning_entry(missing_font("one"), "0") +
                                warning_entry(missing_font("two"), "0") +
                                missing_fonts_entry(2, "t.dvi", "1"));
  dvi_run not_preloaded = run_on_dvi(pages(1).finish({font_def{1}}), {"-q", "-l", "-p"});
  EXPECT_EQ(not_preloaded.result.err, "");
}

std::string counters_of_pages(int from, int to) {
  std::string text;
  for (int p = from; p <= to; ++p) {
    // Appended piece by piece: g++ 12 at -O2 sees overlapping copies in a chain of temporaries (-Wrestrict).
    text += '[';
    text += std::to_string(p - from + 1);
    text += '{';
    text += std::to_string(p);
    text += "}] ";
  }
  return text;
}

// The page table grows with the file: around the old limit of 999 pages nothing is lost and nothing is said.
struct long_file_case {
  const char* name;
  int pages;
};

class long_file_test : public ::testing::TestWithParam<long_file_case> {};

TEST_P(long_file_test, EveryPageIsPrintedWithoutAWarning) {
  const int n = GetParam().pages;
  dvi_run run = run_on_dvi(pages(n).finish(), {});
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.result.err, progress(counters_of_pages(1, n) + " [OK]\r\n", std::to_string(n)));
  EXPECT_FALSE(run.log_exists);
  std::string all;
  for (int p = 0; p < n; ++p) all += blank_page;
  EXPECT_EQ(run.output, all);
}

INSTANTIATE_TEST_SUITE_P(page_table, long_file_test,
                         ::testing::Values(long_file_case{"NineHundredNinetyNine", 999},
                                           long_file_case{"OneThousand", 1000},
                                           long_file_case{"TwelveHundred", 1200}),
                         testing::case_name());

// Pages past 32767 cannot be named by a 16-bit page number, but negative numbers count from the end and reach
// 32768 pages back (a number beyond is held at -32768), so every page of a file of up to 65535 pages can be
// chosen; without -o, and with -b, every page of a file of any length prints.
TEST(page_table, FortyThousandPagesAreReachedFromTheEnd) {
  const std::vector<std::uint8_t> file = pages(40000).finish();
  dvi_run last = run_on_dvi(file, {"-o1", "-o-1", "-o-32768", "-o-40000"});
  EXPECT_EQ(last.result.status, 0);
  EXPECT_EQ(last.result.err, progress("[1{1}] [7233{7233}] [40000{40000}]  [OK]\r\n", "40000"));

  dvi_run range = run_on_dvi(file, {"-o-3:-2"});
  EXPECT_EQ(range.result.err, progress("[39998{39998}] [39999{39999}]  [OK]\r\n", "40000"));

  dvi_run all_backwards = run_on_dvi(file, {"-q", "-b"});
  EXPECT_EQ(all_backwards.result.status, 0);
  EXPECT_EQ(all_backwards.output.size(), 40000 * blank_page.size());
  dvi_run first_backwards = run_on_dvi(file, {"-b", "-o32767:-1"});
  const std::string tail = "[32768{32768}] [32767{32767}]  [OK]\r\n";
  const std::string& err = first_backwards.result.err;
  EXPECT_TRUE(err.starts_with(progress("[40000{40000}] [39999{39999}] ", "40000"))) << err.substr(0, 300);
  EXPECT_TRUE(err.ends_with(tail)) << err.substr(err.size() - std::min<std::size_t>(err.size(), 300));
  EXPECT_EQ(err.find("{32766}"), std::string::npos);
}

// A back pointer must lead to an earlier place in the file than the BOP that holds it: a chain that points to
// its own page, or forward to a later one, would loop.
struct bad_chain_case {
  const char* name;
  int pages;
  int page_to_patch;  // 1 = the first page of the file
  int points_to;      // the page whose BOP it is made to point at
};

class bad_chain_test : public ::testing::TestWithParam<bad_chain_case> {};

TEST_P(bad_chain_test, IsAnInvalidBackChain) {
  const bad_chain_case& c = GetParam();
  dvi_builder b;
  std::vector<std::int32_t> bops;
  for (int i = 1; i <= c.pages; ++i) {
    bops.push_back(static_cast<std::int32_t>(b.bytes().size()));
    b.bop({i}).eop();
  }
  auto& bytes = b.bytes();
  const std::size_t pointer =
      static_cast<std::size_t>(bops[static_cast<std::size_t>(c.page_to_patch - 1)]) + 41;
  const std::int32_t target = bops[static_cast<std::size_t>(c.points_to - 1)];
  for (int i = 0; i < 4; ++i)
    bytes[pointer + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(target >> (24 - 8 * i));
  dvi_run run = run_on_dvi(b.finish(), {"-q"});
  EXPECT_EQ(run.result.status, 1);
  EXPECT_EQ(run.result.err, quiet_fatal("getpgtab():  Invalid BOP (beginning-of-page) back chain", "0"));
  EXPECT_EQ(run.output, "");
}

INSTANTIATE_TEST_SUITE_P(page_table, bad_chain_test,
                         ::testing::Values(bad_chain_case{"PointsToItself", 1, 1, 1},
                                           bad_chain_case{"PointsToTheLastPage", 3, 2, 3},
                                           bad_chain_case{"PointsToTheNextPage", 3, 1, 2}),
                         testing::case_name());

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
