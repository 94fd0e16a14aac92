// ninepin-fonts' command line against ninepin's: the DVI file an argument names, and the switches.
#include <gtest/gtest.h>

#include "driver/translate.h"
#include "fontmaker/fonts_tool.h"
#include "fontmaker/tests/support.h"
#include "platform/console.h"

namespace ninepin::fontmaker::testing {
namespace {

// The current directory for the scope, as the programs are run from a shell; each test runs in a process of
// its own.
class working_directory {
 public:
  // The old directory is read in the initializer, before the body moves to the new one, so before_
  // holds the place to go back to.
  explicit working_directory(const fs::path& dir) : before_(fs::current_path()) { fs::current_path(dir); }
  working_directory(const working_directory&) = delete;
  working_directory& operator=(const working_directory&) = delete;
  ~working_directory() { fs::current_path(before_); }

 private:
  fs::path before_;
};

// file and shown differ where the argument has backslashes: d\text is read from d/text.dvi on disk
// but is still called d\text.dvi in messages.
struct dvi_name_case {
  const char* name;
  std::string argument;
  std::string file;   // where the DVI file lies
  std::string shown;  // the name both programs give the file
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the struct's
// namespace; a failing case is then reported by its name.
void PrintTo(const dvi_name_case& c, std::ostream* os) {
  *os << c.name;
}

class dvi_name_test : public ::testing::TestWithParam<dvi_name_case> {};

// Both programs read the same file for the same argument, and call it by the same name.
TEST_P(dvi_name_test, IsTheFileThatNinepinReads) {
  const dvi_name_case& c = GetParam();
  scratch place;
  // For a bare name the parent is the scratch directory itself, which create_directories accepts
  // as already there.
  fs::create_directories((place.dir / c.file).parent_path());
  // The same fixture goes under each name, so the count of 10 fonts below holds for all cases.
  fs::copy_file(fixtures / "dvi/text.dvi", place.dir / c.file);
  const std::string texfonts = "-eTEXFONTS=" + (fixtures / "fonts").string() + "/";
  // The arguments are relative, so both programs look them up from here. Declared after place,
  // this object is destroyed first: the process has left the directory before place's destructor
  // runs.
  working_directory inside(place.dir);

  captured_text ninepin_console;
  EXPECT_EQ(translate({"ninepin", "-l", texfonts, c.argument}, {&ninepin_console}), 0)
      << ninepin_console.error;
  // The closing bracket straight after the name makes the match exact at its end: a name shown
  // with an extra extension would not pass.
  EXPECT_NE(ninepin_console.error.find("[Input from DVI file " + c.shown + "]\r\n"), std::string::npos)
      << ninepin_console.error;

  captured_text console;
  EXPECT_EQ(run_fonts_tool({"ninepin-fonts", texfonts, c.argument}, console), 0) << console.error;
  // The listing has to open with the name, so nothing may be printed before it.
  EXPECT_TRUE(console.output.starts_with(c.shown + ": 10 fonts\n")) << console.output;
  EXPECT_EQ(console.error, "");
}

// An argument gets .dvi only when its last component has no dot. In x.y\text the dot belongs to
// the directory, so .dvi is added; text. and sub/.text count as having an extension and stay as
// they are. A backslash still separates directories after a slash: a/b\c\text.dvi lies in a/b/c.
// The lambda's result becomes part of the test's name, so each name must be unique and without
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    arguments, dvi_name_test,
    ::testing::Values(dvi_name_case{"Bare", "text", "text.dvi", "text.dvi"},
                      dvi_name_case{"OwnExtension", "text.tex", "text.tex", "text.tex"},
                      dvi_name_case{"BackslashDirectory", "d\\text", "d/text.dvi", "d\\text.dvi"},
                      dvi_name_case{"DotInABackslashDirectory", "x.y\\text", "x.y/text.dvi", "x.y\\text.dvi"},
                      dvi_name_case{"BackslashesAfterTheSlash", "a/b\\c\\text.dvi", "a/b/c/text.dvi",
                                    "a/b\\c\\text.dvi"},
                      dvi_name_case{"TrailingDot", "text.", "text.", "text."},
                      dvi_name_case{"NothingBeforeTheDot", "sub/.text", "sub/.text", "sub/.text"}),
    [](const ::testing::TestParamInfo<dvi_name_case>& param) { return std::string(param.param.name); });

// The paper changes no font: with -s the tool lists what it lists without.
TEST(fonts_tool, TakesThePaperAndListsTheSameFonts) {
  scratch place;
  fs::copy_file(fixtures / "dvi/text.dvi", place.dir / "text.dvi");
  const std::string texfonts = "-eTEXFONTS=" + (fixtures / "fonts").string() + "/";
  working_directory inside(place.dir);
  captured_text plain;
  EXPECT_EQ(run_fonts_tool({"ninepin-fonts", texfonts, "text"}, plain), 0) << plain.error;
  // Two named papers and one given by its size, whose width and length may be in different units.
  for (const char* paper : {"-sa4", "-sfanfold-wide", "-s240mmx12in"}) {
    captured_text console;
    EXPECT_EQ(run_fonts_tool({"ninepin-fonts", texfonts, paper, "text"}, console), 0) << console.error;
    EXPECT_EQ(console.output, plain.output) << paper;
    EXPECT_EQ(console.error, "") << paper;
  }
}

// The usage text as --help gives it.
std::string usage_of_the_tool() {
  // EXPECT, not ASSERT: a fatal assertion returns without a value, which does not compile in a
  // function that returns a string.
  captured_text console;
  EXPECT_EQ(run_fonts_tool({"ninepin-fonts", "--help"}, console), 0);
  EXPECT_TRUE(console.output.starts_with("Usage: ninepin-fonts [--make]")) << console.output;
  return console.output;
}

// switches is a list because some cases need several words: good switches before the bad one, or
// --mode with its value in the next word. reason carries its own newline, since the usage text
// follows it directly.
struct refused_case {
  const char* name;
  std::vector<std::string> switches;
  std::string reason;  // after "ninepin-fonts: "
};

void PrintTo(const refused_case& c, std::ostream* os) {
  *os << c.name;
}

class refused_switch_test : public ::testing::TestWithParam<refused_case> {};

// The tool's own usage after the reason, on standard error, and nothing read or listed; ninepin itself shows
// its banner and usage, then ends with its fatal message.
TEST_P(refused_switch_test, GetsTheReasonAndTheToolsOwnUsage) {
  const refused_case& c = GetParam();
  std::vector<std::string> words = {"ninepin-fonts"};
  words.insert(words.end(), c.switches.begin(), c.switches.end());
  // No such file exists, so an attempt to read it could not pass unnoticed: the comparison below
  // takes the whole of the error text.
  words.push_back("nothere");
  captured_text console;
  EXPECT_EQ(run_fonts_tool(words, console), 1);
  // With --help the usage goes to standard output and the status is 0; after a refused switch the
  // same text follows the reason on standard error.
  EXPECT_EQ(console.error, "ninepin-fonts: " + c.reason + usage_of_the_tool());
  EXPECT_EQ(console.output, "");
}

// The device is checked ahead of the other switches: with -z before -g9, it is -g9 that is
// reported. Some messages quote only the part at fault: -eFOO=1 is shown without its value, and
// -o5x leaves x once the 5 has been read. The 23 in length is just over the 22 in limit, so that
// case fails on length and not on its form.
INSTANTIATE_TEST_SUITE_P(
    switches, refused_switch_test,
    ::testing::Values(
        refused_case{"Letter", {"-z"}, "-z is not a legal switch\n"},
        refused_case{"LetterAfterGoodOnes", {"-g240x216", "-m1", "-k"}, "-k is not a legal switch\n"},
        refused_case{"Device",
                     {"-g100x100"},
                     "Bad switch [-g100x100]--expected one of: -g60x72 -g72x72 -g120x72 -g240x72 -g120x216 "
                     "-g240x216 -g180x180 -g360x180 -g360x360\n"},
        refused_case{"DeviceBeforeOtherBadOnes",
                     {"-z", "-g9"},
                     "Bad switch [-g9]--expected one of: -g60x72 -g72x72 -g120x72 -g240x72 -g120x216 "
                     "-g240x216 -g180x180 -g360x180 -g360x360\n"},
        refused_case{"EnvironmentName",
                     {"-eFOO=1"},
                     "Bad switch [-eFOO]--expected one of: DVIHELP FONTLIST TEXFONTS TEXINPUTS\n"},
        refused_case{
            "EnvironmentWithoutValue", {"-eTEXFONTS"}, "Bad switch [-eTEXFONTS]--expected -eENVNAME=value\n"},
        refused_case{"PageRange", {"-o5x"}, "x is not a legal page number switch\n"},
        refused_case{
            "Dimension",
            {"-x1"},
            "Unrecognized dimension string [1];\nexpected one of bp, cc, cm, dd, in, mm, pc, pt or sp\n"},
        refused_case{"Paper",
                     {"-sa5"},
                     "Bad switch [-sa5]--expected one of: letter a4 legal fanfold fanfold-wide edp or "
                     "WIDTHxLENGTH\n"},
        refused_case{
            "PaperTooLong",
            {"-s8.5inx23in"},
            "Bad switch [-s8.5inx23in]--the paper is longer than the 22 in form a printer can be set to\n"},
        refused_case{"LongSwitch", {"--makes"}, "--makes is not a legal switch\n"},
        refused_case{"ModeDpi", {"--mode-dpi=6;00"}, "--mode-dpi wants a resolution, not [6;00]\n"},
        refused_case{"ModeName", {"--mode", "../x"}, "--mode wants a mode name, not [../x]\n"}),
    [](const ::testing::TestParamInfo<refused_case>& param) { return std::string(param.param.name); });

// No DVI file is named here, and the good switch before --version does not keep the version from
// being printed. The expected text is joined from adjacent literals, so NINEPIN_VERSION_TEXT must
// expand to a string literal.
TEST(fonts_tool, GivesItsVersion) {
  captured_text console;
  EXPECT_EQ(run_fonts_tool({"ninepin-fonts", "-g240x216", "--version"}, console), 0);
  EXPECT_EQ(console.output, "ninepin-fonts " NINEPIN_VERSION_TEXT "\n");
  EXPECT_EQ(console.error, "");
}

}  // namespace
}  // namespace ninepin::fontmaker::testing
