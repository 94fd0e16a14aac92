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
  explicit working_directory(const fs::path& dir) : before_(fs::current_path()) { fs::current_path(dir); }
  working_directory(const working_directory&) = delete;
  working_directory& operator=(const working_directory&) = delete;
  ~working_directory() { fs::current_path(before_); }

 private:
  fs::path before_;
};

struct dvi_name_case {
  const char* name;
  std::string argument;
  std::string file;   // where the DVI file lies
  std::string shown;  // the name both programs give the file
};

void PrintTo(const dvi_name_case& c, std::ostream* os) {
  *os << c.name;
}

class dvi_name_test : public ::testing::TestWithParam<dvi_name_case> {};

// Both programs read the same file for the same argument, and call it by the same name.
TEST_P(dvi_name_test, IsTheFileThatNinepinReads) {
  const dvi_name_case& c = GetParam();
  scratch place;
  fs::create_directories((place.dir / c.file).parent_path());
  fs::copy_file(fixtures / "dvi/text.dvi", place.dir / c.file);
  const std::string texfonts = "-eTEXFONTS=" + (fixtures / "fonts").string() + "/";
  working_directory inside(place.dir);

  captured_text ninepin_console;
  EXPECT_EQ(translate({"ninepin", "-l", texfonts, c.argument}, {&ninepin_console}), 0)
      << ninepin_console.error;
  EXPECT_NE(ninepin_console.error.find("[Input from DVI file " + c.shown + "]\r\n"), std::string::npos)
      << ninepin_console.error;

  captured_text console;
  EXPECT_EQ(run_fonts_tool({"ninepin-fonts", texfonts, c.argument}, console), 0) << console.error;
  EXPECT_TRUE(console.output.starts_with(c.shown + ": 10 fonts\n")) << console.output;
  EXPECT_EQ(console.error, "");
}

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

}  // namespace
}  // namespace ninepin::fontmaker::testing
