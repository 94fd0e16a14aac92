// Making fonts: the names refused before anything runs, the check of a made file's completeness, and, where
// METAFONT is installed, fonts made equal in glyphs to the committed fixtures that mf and gftopk made.
#include <gtest/gtest.h>

#include "fontmaker/font_making.h"
#include "fontmaker/fonts_tool.h"
#include "fontmaker/process_runner.h"
#include "fontmaker/tests/support.h"
#include "platform/console.h"

namespace ninepin::fontmaker::testing {
namespace {

TEST(refused_name_reason, RefusesAllButPlainNames) {
  const std::pair<std::string, bool> cases[] = {
      {"cmr10", false}, {"ec-lmr10", false},   {"cmr10.2", false},    {"", true},          {"../cmr10", true},
      {"a..b", true},   {"fonts/cmr10", true}, {"/etc/passwd", true}, {"c:\\cmr10", true}, {"-cmr10", true},
      {"--help", true}, {"cm\nr10", true},     {"cm\x01r10", true},   {"cmr10\x7f", true}, {"cmr10 ", false}};
  for (const auto& [name, refused] : cases) EXPECT_EQ(!refused_name_reason(name).empty(), refused) << name;
}

// A refused name ends the request before any program runs: nothing appears where the file would go.
TEST(make_font, RefusedNamesMakeNothing) {
  scratch place;
  for (const std::string name : {"../evil", "-x", "a/b"}) {
    const make_outcome outcome =
        make_font({name, 603, (place.dir / "121/evil.pk").string(), made_format::pk, 10.0}, make_settings{});
    EXPECT_FALSE(outcome.made) << name;
    EXPECT_TRUE(outcome.reason.starts_with("refused: ")) << outcome.reason;
  }
  EXPECT_TRUE(fs::is_empty(place.dir));
}

// Every file cut short fails the check, however little is missing; the whole files pass. Only a cut through
// the padding at the end (GF: trailer bytes beyond the four needed; PK: no-ops after the postamble) keeps a
// file whole.
TEST(file_complete, OnlyWholeFilesPass) {
  struct format_case {
    const char* fixture;
    bool (*complete)(const std::vector<std::uint8_t>&);
    std::uint8_t padding;
    std::size_t padding_needed;
  };
  for (const format_case& c : {format_case{"fonts/121/cmr10.gf", gf_file_complete, 223, 4},
                               format_case{"fonts/145/cmr10.gf", gf_file_complete, 223, 4},
                               format_case{"fonts/121/cmr10.pk", pk_file_complete, 246, 0},
                               format_case{"fonts/121/cmmi7.pk", pk_file_complete, 246, 0}}) {
    const std::vector<std::uint8_t> whole = file_bytes(fixtures / c.fixture);
    ASSERT_FALSE(whole.empty()) << c.fixture;
    EXPECT_TRUE(c.complete(whole)) << c.fixture;
    std::size_t last_content = whole.size();
    while (last_content > 0 && whole[last_content - 1] == c.padding) --last_content;
    for (std::size_t length = 0; length < last_content + c.padding_needed; ++length) {
      const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(length));
      EXPECT_FALSE(c.complete(cut)) << c.fixture << " cut to " << length;
    }
  }
  EXPECT_FALSE(gf_file_complete(file_bytes(fixtures / "fonts/121/cmr10.pk")));
  EXPECT_FALSE(pk_file_complete(file_bytes(fixtures / "fonts/121/cmr10.gf")));
}

TEST(mf_command, AsksForTheExactResolutionInTheChosenMode) {
  EXPECT_EQ(mf_command(make_settings{}, "cmr10", 603),
            "\\mode:=ljfour; mag:=120.6/600; batchmode; input cmr10");
  EXPECT_EQ(mf_command(make_settings{"cx", "300"}, "cmbx10", 723),
            "\\mode:=cx; mag:=144.6/300; batchmode; input cmbx10");
}

bool metafont_installed() {
  return missing_programs().empty() && run_program({"kpsewhich", "cmr10.mf"}, ".", "/dev/null").status == 0;
}

// A PK or GF file after its preamble comment, which names the day it was made.
std::vector<std::uint8_t> after_comment(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 3) return bytes;
  const std::size_t start = 3 + bytes[2];
  return std::vector<std::uint8_t>(bytes.begin() + static_cast<long>(std::min(start, bytes.size())),
                                   bytes.end());
}

struct made_case {
  const char* name;
  std::int32_t mag;
  made_format format;
  const char* fixture;
};

class made_font_test : public ::testing::TestWithParam<made_case> {};

TEST_P(made_font_test, EqualsTheFixtureInGlyphs) {
  if (!metafont_installed()) GTEST_SKIP() << "mf, gftopk or the METAFONT sources are not installed";
  const made_case& c = GetParam();
  scratch place;
  const fs::path target = place.dir / "fonts" / c.fixture;
  const make_outcome outcome = make_font({c.name, c.mag, target.string(), c.format, 10.0}, make_settings{});
  ASSERT_TRUE(outcome.made) << outcome.reason;
  EXPECT_EQ(after_comment(file_bytes(target)), after_comment(file_bytes(fixtures / "fonts" / c.fixture)));
  // Only the file itself is left: no partial copy beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(fixtures, made_font_test,
                         ::testing::Values(made_case{"cmr10", 603, made_format::pk, "121/cmr10.pk"},
                                           made_case{"cmr10", 723, made_format::pk, "145/cmr10.pk"},
                                           made_case{"cmmi7", 603, made_format::gf, "121/cmmi7.gf"}),
                         [](const ::testing::TestParamInfo<made_case>& param_info) {
                           return std::string(param_info.param.name) + "At" +
                                  std::to_string(param_info.param.mag) +
                                  (param_info.param.format == made_format::pk ? "Pk" : "Gf");
                         });

// At 33.4 dots per inch mf ends cmr7 with status 1 after "Strange path" errors, yet its GF file is whole: the
// font is made.
TEST(make_font, StrangePathsAtALowResolutionStillGiveTheFont) {
  if (!metafont_installed()) GTEST_SKIP() << "mf, gftopk or the METAFONT sources are not installed";
  scratch place;
  const fs::path target = place.dir / "33/cmr7.pk";
  const make_outcome outcome =
      make_font({"cmr7", 167, target.string(), made_format::pk, 7.0}, make_settings{});
  EXPECT_TRUE(outcome.made) << outcome.reason;
  EXPECT_TRUE(pk_file_complete(file_bytes(target)));
}

// The whole way: the tool makes every font of a document into an empty font directory, and a second run
// finds them all there.
TEST(fonts_tool, MakesEveryMissingFontThenFindsThemAll) {
  if (!metafont_installed()) GTEST_SKIP() << "mf, gftopk or the METAFONT sources are not installed";
  scratch place;
  fs::copy_file(fixtures / "dvi/rules.dvi", place.dir / "rules.dvi");
  const std::string texfonts = "-eTEXFONTS=" + (place.dir / "cache").string() + "/";
  const std::string dvi = (place.dir / "rules").string();
  captured_text made;
  EXPECT_EQ(run_fonts_tool({"ninepin-fonts", "--make", texfonts, dvi}, made), 0) << made.error;
  EXPECT_NE(made.error.find("0 failed"), std::string::npos) << made.error;
  captured_text again;
  EXPECT_EQ(run_fonts_tool({"ninepin-fonts", "--make", texfonts, dvi}, again), 0);
  EXPECT_NE(again.error.find("0 made"), std::string::npos) << again.error;
  EXPECT_EQ(again.output.find("missing"), std::string::npos) << again.output;
}

// Switches of the tool: --help and --version answer on standard output; other "--" words are refused.
TEST(fonts_tool, AnswersHelpAndVersionAndRefusesOtherLongSwitches) {
  struct switch_case {
    std::vector<std::string> words;
    int status;
    bool output;
  };
  for (const switch_case& c :
       {switch_case{{"ninepin-fonts", "--help"}, 0, true},
        switch_case{{"ninepin-fonts", "--version"}, 0, true},
        switch_case{{"ninepin-fonts", "--makes", "x"}, 1, false}, switch_case{{"ninepin-fonts"}, 1, false},
        switch_case{{"ninepin-fonts", "--mode", "../x", "x"}, 1, false},
        switch_case{{"ninepin-fonts", "x", "--mode"}, 1, false},
        switch_case{{"ninepin-fonts", "--mode-dpi=6;00", "x"}, 1, false},
        switch_case{{"ninepin-fonts", "--mode-dpi", "", "x"}, 1, false},
        switch_case{{"ninepin-fonts", "-z", "x"}, 1, false}}) {
    captured_text console;
    EXPECT_EQ(run_fonts_tool(c.words, console), c.status) << c.words.back();
    EXPECT_EQ(!console.output.empty(), c.output) << c.words.back();
  }
}

}  // namespace
}  // namespace ninepin::fontmaker::testing
