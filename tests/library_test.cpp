// ninepin as a library: translate() with its input from memory or a stream and its output and messages in
// sinks says and writes exactly what the program does, and every run starts clean, whatever ran before it.
#include <gtest/gtest.h>

#include <sstream>

#include "driver/translate.h"
#include "dvi_run_support.h"
#include "platform/console.h"
#include "platform/stream.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

struct library_run {
  int status = -1;
  std::string err;
  std::string out;
  std::string printout;
};

library_run translate_bytes(const std::vector<std::string>& switches, const std::vector<std::uint8_t>& dvi) {
  std::vector<std::string> words = {"ninepin"};
  words.insert(words.end(), switches.begin(), switches.end());
  words.push_back("t.dvi");  // the name that run_on_dvi gives the program
  captured_text console;
  memory_sink printer;
  library_run result;
  result.status = translate(words, {&console, &dvi, nullptr, &printer});
  result.err = console.error;
  result.out = console.output;
  result.printout.assign(printer.bytes().begin(), printer.bytes().end());
  return result;
}

// The program on the same file, in a directory of its own; -l keeps both from writing a log.
library_run run_binary(const std::vector<std::string>& switches, const fs::path& dvi) {
  dvi_run run = run_on_dvi(file_bytes(dvi), switches);
  return {run.result.status, run.result.err, run.result.out, run.output};
}

struct library_case {
  std::string name;
  fs::path dvi;
  std::vector<std::string> switches;
};

class library_test : public ::testing::TestWithParam<library_case> {};

TEST_P(library_test, BytesInMemoryGiveWhatTheProgramGivesForTheFile) {
  const library_case& c = GetParam();
  library_run expected = run_binary(c.switches, c.dvi);
  library_run got = translate_bytes(c.switches, file_bytes(c.dvi));
  EXPECT_EQ(got.status, expected.status);
  EXPECT_EQ(got.err, expected.err);
  EXPECT_EQ(got.out, expected.out);
  EXPECT_EQ(got.printout, expected.printout);
}

INSTANTIATE_TEST_SUITE_P(
    runs, library_test,
    ::testing::Values(
        library_case{"Text", fixtures_dir / "dvi/text.dvi", {"-l", fixture_fonts_switch}},
        library_case{
            "PagesBackwardsQuiet", fixtures_dir / "dvi/pages.dvi", {"-l", "-q", "-b", fixture_fonts_switch}},
        library_case{
            "RulesRunLength", fixtures_dir / "dvi/rules.dvi", {"-l", "-r", "-d32", fixture_fonts_switch}},
        library_case{"NoFonts", fixtures_dir / "dvi/text.dvi", {"-l", "-eTEXFONTS=/nonexistent/"}},
        library_case{"BadSwitch", fixtures_dir / "dvi/text.dvi", {"-l", "-xbad", fixture_fonts_switch}},
        library_case{"NotADviFile", fixtures_dir / "fonts/121/cmr10.pk", {"-l", fixture_fonts_switch}}),
    case_name());

TEST(library, AStreamIsReadAsTheFileItHolds) {
  const fs::path dvi = fixtures_dir / "dvi/text.dvi";
  std::istringstream in(read_file(dvi));
  captured_text console;
  memory_sink printer;
  int status =
      translate({"ninepin", "-q", "-l", fixture_fonts_switch, "t.dvi"}, {&console, nullptr, &in, &printer});
  library_run expected = run_binary({"-q", "-l", fixture_fonts_switch}, dvi);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(console.error, expected.err);
  EXPECT_EQ(std::string(printer.bytes().begin(), printer.bytes().end()), expected.printout);
}

// A run that ended in a fatal error, or one with other switches and fonts, leaves nothing behind for the
// next.
TEST(library, EveryRunStartsClean) {
  const std::vector<std::uint8_t> text = file_bytes(fixtures_dir / "dvi/text.dvi");
  const library_run first = translate_bytes({"-l", fixture_fonts_switch}, text);
  ASSERT_EQ(first.status, 0);
  ASSERT_FALSE(first.printout.empty());

  std::vector<std::uint8_t> truncated(text.begin(),
                                      text.begin() + static_cast<std::ptrdiff_t>(text.size() / 2));
  EXPECT_EQ(translate_bytes({"-l", fixture_fonts_switch}, truncated).status, 1);
  EXPECT_EQ(translate_bytes({"-l", "-m2", "-a", "-b", "-eFONTLIST=GF", fixture_fonts_switch},
                            file_bytes(fixtures_dir / "dvi/pages.dvi"))
                .status,
            0);

  const library_run again = translate_bytes({"-l", fixture_fonts_switch}, text);
  EXPECT_EQ(again.status, first.status);
  EXPECT_EQ(again.err, first.err);
  EXPECT_EQ(again.printout, first.printout);
}

}  // namespace
}  // namespace ninepin
