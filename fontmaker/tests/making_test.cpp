// Making fonts: the names refused before anything runs, the check of a made file's completeness, and, where
// METAFONT is installed, fonts made equal in glyphs to the committed fixtures that mf and gftopk made, and
// fonts for every printer's dots, whose shape pktype and gftype read and which ninepin then takes.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "driver/translate.h"
#include "fontmaker/font_making.h"
#include "fontmaker/fonts_tool.h"
#include "fontmaker/process_runner.h"
#include "fontmaker/tests/support.h"
#include "platform/console.h"
#include "platform/process.h"
#include "printer/device.h"
#include "tests/this_process.h"

namespace ninepin::fontmaker::testing {
namespace {

TEST(refused_name_reason, RefusesAllButPlainNames) {
  const std::pair<std::string, bool> cases[] = {
      {"cmr10", false},    {"ec-lmr10", false}, {"cmr10.2", false},    {"", true},
      {"../cmr10", true},  {"a..b", true},      {"fonts/cmr10", true}, {"/etc/passwd", true},
      {"c:\\cmr10", true}, {"-cmr10", true},    {"--help", true},      {"cm\nr10", true},
      {"cm\x01r10", true}, {"cmr10\x7f", true}, {"cmr10 ", true},      {"ec_lmr10", false},
      {"cm+r10", false},   {"CMR10", false},    {"r10.", false}};
  for (const auto& [name, refused] : cases) EXPECT_EQ(!refused_name_reason(name).empty(), refused) << name;
}

// Names that a shell, kpsewhich or METAFONT would expand, or read as something else than a name, are refused
// with the character that refuses them.
TEST(refused_name_reason, NamesThatAProgramWouldExpandAreRefusedWithTheirCharacter) {
  const std::pair<std::string, std::string> cases[] = {{"$V", "\"$\""},
                                                       {"$HOME", "\"$\""},
                                                       {"${V}", "\"$\""},
                                                       {"~user", "\"~\""},
                                                       {"`id`", "\"`\""},
                                                       {"a;b", "\";\""},
                                                       {"a b", "byte \\x20"},
                                                       {"cm*", "\"*\""},
                                                       {"cm?", "\"?\""},
                                                       {"'x'", "\"'\""},
                                                       {"x|y", "\"|\""},
                                                       {"x>y", "\">\""},
                                                       {"x&y", "\"&\""},
                                                       {"a=b", "\"=\""},
                                                       {"a,b", "\",\""},
                                                       {"a%b", "\"%\""},
                                                       {"caf\xc3\xa9", "byte \\xc3"},
                                                       {"x{y}", "\"{\""}};
  for (const auto& [name, character] : cases)
    EXPECT_EQ(refused_name_reason(name),
              "a font name with " + character + " in it, where only letters, digits and - _ . + are taken")
        << name;
  EXPECT_EQ(refused_name_reason(".hidden"), "a font name that starts with \".\"");
  EXPECT_EQ(refused_name_reason("\x1b[2J"), "a font name with a control character in it");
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

make_settings named_mode(const std::string& mode, const std::string& dpi) {
  make_settings settings;
  settings.mode = mode;
  settings.mode_dpi = dpi;
  return settings;
}

TEST(mf_command, AsksForTheExactResolutionInTheChosenMode) {
  EXPECT_EQ(mf_command(make_settings{}, "cmr10", 603),
            "\\mode:=ljfour; mag:=120.6/600; batchmode; input cmr10");
  EXPECT_EQ(mf_command(named_mode("cx", "300"), "cmbx10", 723),
            "\\mode:=cx; mag:=144.6/300; batchmode; input cmbx10");
}

// For each printer, the mode that its dots get: METAFONT's own where it has one, one written for the dots
// where it has none, and a mode the user names with its aspect ratio replaced by the dots'.
TEST(mf_command, GivesThePixelsTheShapeOfThePrintersDots) {
  struct dots_case {
    const device_description* device;
    std::optional<std::pair<std::string, std::string>> named;  // --mode and --mode-dpi
    std::int32_t mag;
    std::string command;
  };
  const std::string written_120x72 =
      "\\mode_def ninepindots = mode_param(aspect_ratio, 72/120); mode_param(pixels_per_inch, 120); "
      "mode_param(blacker, 0); mode_param(fillin, 0); mode_param(o_correction, .2); mode_common_setup_; "
      "enddef; mode:=ninepindots; ";
  const dots_case cases[] = {
      {&epson_9pin_60x72, std::nullopt, 603, "\\mode:=ljfour; mag:=120.6/600; batchmode; input cmr10"},
      {&epson_9pin_60x72, {{"cx", "300"}}, 603, "\\mode:=cx; mag:=120.6/300; batchmode; input cmr10"},
      {&epson_9pin_240x216, std::nullopt, 1200, "\\mode:=epson; mag:=240/240; batchmode; input cmr10"},
      {&epson_9pin_240x216, std::nullopt, 1440, "\\mode:=epson; mag:=288/240; batchmode; input cmr10"},
      {&epson_9pin_120x216, std::nullopt, 603, "\\mode:=epsonlo; mag:=120.6/120; batchmode; input cmr10"},
      {&epson_9pin_120x72, std::nullopt, 603, written_120x72 + "mag:=120.6/120; batchmode; input cmr10"},
      {&epson_9pin_240x72, std::nullopt, 1200,
       "\\mode_def ninepindots = mode_param(aspect_ratio, 72/240); mode_param(pixels_per_inch, 240); "
       "mode_param(blacker, 0); mode_param(fillin, 0); mode_param(o_correction, .2); mode_common_setup_; "
       "enddef; mode:=ninepindots; mag:=240/240; batchmode; input cmr10"},
      {&epson_9pin_72x72, std::nullopt, 367, "\\mode:=ljfour; mag:=73.4/600; batchmode; input cmr10"},
      {&epson_9pin_72x72,
       {{"cx", "300"}},
       367,
       "\\mode_def ninepindots = mode_param(aspect_ratio, 72/72); scantokens mode_name[cx]; enddef; "
       "mode:=ninepindots; mag:=73.4/300; batchmode; input cmr10"},
      {&epson_9pin_240x216,
       {{"ljfour", "600"}},
       1200,
       "\\mode_def ninepindots = mode_param(aspect_ratio, 216/240); scantokens mode_name[ljfour]; enddef; "
       "mode:=ninepindots; mag:=240/600; batchmode; input cmr10"},
      // The 24-pin heads' modes, square ones too.
      {&epson_24pin_180x180, std::nullopt, 913, "\\mode:=lqlores; mag:=182.6/180; batchmode; input cmr10"},
      {&epson_24pin_360x180, std::nullopt, 1800, "\\mode:=lqmed; mag:=360/360; batchmode; input cmr10"},
      {&epson_24pin_360x360, std::nullopt, 1800, "\\mode:=nechi; mag:=360/360; batchmode; input cmr10"},
  };
  for (const dots_case& c : cases) {
    const make_settings given = c.named ? named_mode(c.named->first, c.named->second) : make_settings{};
    const make_settings settings =
        settings_for_dots(given, c.named.has_value(), painted_dot_shape(*c.device));
    EXPECT_EQ(mf_command(settings, "cmr10", c.mag), c.command) << c.device->switch_value;
  }
}

bool metafont_installed() {
  return missing_programs(ninepin::testing::places_of_this_process()).empty() &&
         run_program(ninepin::testing::places_of_this_process(), {"kpsewhich", "cmr10.mf"}, ".", "/dev/null",
                     default_program_seconds)
                 .status == 0;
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

bool programs_installed(std::initializer_list<const char*> programs) {
  return std::all_of(programs.begin(), programs.end(),
                     [](const char* p) { return ninepin::testing::program_installed(p); });
}

// What pktype or gftype says a font file's pixels per point are, across and down, scaled by 2^16.
std::optional<std::pair<double, double>> resolution_read_by_oracle(const fs::path& font,
                                                                   const fs::path& log) {
  const bool pk = font.extension() == ".pk";
  run_program(ninepin::testing::places_of_this_process(), {pk ? "pktype" : "gftype", font.string()},
              log.parent_path().string(), log.string(), default_program_seconds);
  const std::string text = file_text(log);
  fs::remove(log);
  const std::regex pk_line(R"(Resolution: horizontal = (\d+)  vertical = (\d+))");
  const std::regex gf_line(R"(hppp = (\d+) \([^)]*\)\s+vppp = (\d+))");
  std::smatch m;
  if (!std::regex_search(text, m, pk ? pk_line : gf_line)) return std::nullopt;
  return std::make_pair(std::stod(m[1]), std::stod(m[2]));
}

std::vector<fs::path> font_files_below(const fs::path& directory) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory))
    if (entry.is_regular_file()) files.push_back(entry.path());
  return files;
}

struct dots_making_case {
  const char* name;
  const char* dvi;                      // a fixture
  std::vector<std::string> switches;    // ninepin's
  std::vector<std::string> mode_words;  // the tool's own
  const device_description* device;
  std::size_t fonts;  // that the document needs
};

void PrintTo(const dots_making_case& c, std::ostream* os) {
  *os << c.name;
}

class dots_making_test : public ::testing::TestWithParam<dots_making_case> {};

// The whole way for a printer: the tool makes the document's fonts into an empty font directory; pktype or
// gftype finds each file's pixels in the proportion of the dots, across at the magnification's resolution;
// the tool then finds them all, and ninepin prints the document at those dots without a warning.
TEST_P(dots_making_test, MakesFontsThatNinepinTakesForTheDots) {
  if (!metafont_installed() || !programs_installed({"pktype", "gftype"}))
    GTEST_SKIP() << "mf, gftopk, pktype, gftype or the METAFONT sources are not installed";
  const dots_making_case& c = GetParam();
  scratch place;
  fs::copy_file(fixtures / "dvi" / (std::string(c.dvi) + ".dvi"), place.dir / (std::string(c.dvi) + ".dvi"));
  const fs::path cache = place.dir / "cache";
  const std::string texfonts = "-eTEXFONTS=" + cache.string() + "/";
  const std::string dvi = (place.dir / c.dvi).string();
  std::vector<std::string> words = {"ninepin-fonts", "--make", texfonts};
  words.insert(words.end(), c.mode_words.begin(), c.mode_words.end());
  words.insert(words.end(), c.switches.begin(), c.switches.end());
  words.push_back(dvi);
  captured_text made;
  ASSERT_EQ(run_fonts_tool(words, made), 0) << made.error;

  const std::vector<fs::path> files = font_files_below(cache);
  EXPECT_EQ(files.size(), c.fonts);
  const double wanted_ratio = c.device->dots_per_inch_down / c.device->dots_per_inch_across;
  for (const fs::path& file : files) {
    const auto resolution = resolution_read_by_oracle(file, place.dir / "oracle.log");
    ASSERT_TRUE(resolution) << file;
    // The directory's name begins with the resolution across, rounded.
    constexpr double points_per_inch = 72.27, fixed_point_one = 65536.0;
    const double across = resolution->first / fixed_point_one * points_per_inch;
    // METAFONT makes the proportion exactly; ps2pk (for a font TeX has only as an outline) takes whole dots
    // per inch, so that the resolution down may be a dot per inch off.
    EXPECT_NEAR(resolution->second / resolution->first, wanted_ratio, 1.0 / across) << file;
    EXPECT_EQ(std::lround(across), std::stol(file.parent_path().filename().string())) << file;
  }

  words.erase(words.begin() + 1);
  captured_text listed;
  EXPECT_EQ(run_fonts_tool(words, listed), 0) << listed.error;
  EXPECT_EQ(listed.output.find("missing"), std::string::npos) << listed.output;
  EXPECT_EQ(listed.output.find("refused"), std::string::npos) << listed.output;

  std::vector<std::string> printing = {"ninepin", "-q", "-l", texfonts};
  printing.insert(printing.end(), c.switches.begin(), c.switches.end());
  printing.push_back(dvi);
  captured_text printed;
  EXPECT_EQ(translate(printing, {&printed}), 0);
  EXPECT_EQ(printed.error, "");
}

INSTANTIATE_TEST_SUITE_P(
    printers, dots_making_test,
    ::testing::Values(
        dots_making_case{"Epson240x216", "edge", {"-g240x216"}, {}, &epson_9pin_240x216, 2},
        dots_making_case{
            "Epson240x216MagstepDown", "rules", {"-g240x216", "-m-2"}, {}, &epson_9pin_240x216, 1},
        dots_making_case{
            "Epsonlo120x216Gf", "rules", {"-g120x216", "-eFONTLIST=GF"}, {}, &epson_9pin_120x216, 1},
        dots_making_case{"Written120x72", "rules", {"-g120x72"}, {}, &epson_9pin_120x72, 1},
        dots_making_case{"Written240x72", "rules", {"-g240x72"}, {}, &epson_9pin_240x72, 1},
        dots_making_case{"Square72x72", "rules", {"-g72x72"}, {}, &epson_9pin_72x72, 1},
        dots_making_case{"Lqlores180x180", "rules", {"-g180x180"}, {}, &epson_24pin_180x180, 1},
        dots_making_case{"Lqmed360x180", "rules", {"-g360x180"}, {}, &epson_24pin_360x180, 1},
        dots_making_case{"Nechi360x360", "rules", {"-g360x360"}, {}, &epson_24pin_360x360, 1},
        dots_making_case{
            "NamedModeAt240x216", "rules", {"-g240x216"}, {"--mode", "ljfour"}, &epson_9pin_240x216, 1},
        dots_making_case{"NamedModeAt120x216",
                         "rules",
                         {"-g120x216"},
                         {"--mode", "epson", "--mode-dpi", "240"},
                         &epson_9pin_120x216,
                         1}),
    [](const ::testing::TestParamInfo<dots_making_case>& param_info) {
      return std::string(param_info.param.name);
    });

// A file where ninepin looks for the printer's fonts but made for other dots is of no use to it: making puts
// one made for the dots in its place, which ninepin then takes without a warning.
TEST(fonts_tool, ReplacesAFileMadeForOtherDots) {
  if (!metafont_installed()) GTEST_SKIP() << "mf, gftopk or the METAFONT sources are not installed";
  scratch place;
  fs::copy_file(fixtures / "dvi/rules.dvi", place.dir / "rules.dvi");
  const fs::path refused = place.dir / "fonts/240x216/cmr10.pk";
  fs::create_directories(refused.parent_path());
  fs::copy_file(fixtures / "fonts/121/cmr10.pk", refused);
  const std::string texfonts = "-eTEXFONTS=" + (place.dir / "fonts").string() + "/";
  const std::string dvi = (place.dir / "rules").string();
  captured_text made;
  EXPECT_EQ(run_fonts_tool({"ninepin-fonts", "--make", "-g240x216", texfonts, dvi}, made), 0) << made.error;
  EXPECT_NE(made.error.find("1 made"), std::string::npos) << made.error;
  EXPECT_NE(file_bytes(refused), file_bytes(fixtures / "fonts/121/cmr10.pk"));
  captured_text printed;
  EXPECT_EQ(translate({"ninepin", "-q", "-l", "-g240x216", texfonts, dvi}, {&printed}), 0);
  EXPECT_EQ(printed.error, "");
}

// The outlines of the font map are rendered at the two resolutions of the dots.
TEST(make_font, RendersOutlinesForThePrintersDots) {
  if (!programs_installed({"ps2pk", "kpsewhich", "pktype"}) ||
      run_program(ninepin::testing::places_of_this_process(), {"kpsewhich", "lmr10.pfb"}, ".", "/dev/null",
                  default_program_seconds)
              .status != 0)
    GTEST_SKIP() << "ps2pk, kpsewhich, pktype or the Latin Modern outlines are not installed";
  for (const device_description* device : epson_devices) {
    scratch place;
    const fs::path target = place.dir / "ec-lmr10.pk";
    const make_settings settings = settings_for_dots(make_settings{}, false, painted_dot_shape(*device));
    const make_outcome outcome =
        make_font({"ec-lmr10", device->magnification, target.string(), made_format::pk, 10.0}, settings);
    ASSERT_TRUE(outcome.made) << outcome.reason;
    const auto resolution = resolution_read_by_oracle(target, place.dir / "pktype.log");
    ASSERT_TRUE(resolution) << device->switch_value;
    const double wanted_ratio = static_cast<double>(settings.dots.down) / settings.dots.across;
    EXPECT_NEAR(resolution->second / resolution->first, wanted_ratio, 0.005) << device->switch_value;
  }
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
        switch_case{{"ninepin-fonts", "-z", "x"}, 1, false},
        switch_case{{"ninepin-fonts", "-g100x100", "x"}, 1, false},
        switch_case{{"ninepin-fonts", "-g240x216", "--help"}, 0, true}}) {
    captured_text console;
    EXPECT_EQ(run_fonts_tool(c.words, console), c.status) << c.words.back();
    EXPECT_EQ(!console.output.empty(), c.output) << c.words.back();
  }
}

}  // namespace
}  // namespace ninepin::fontmaker::testing

namespace ninepin::fontmaker::testing {
namespace {

// A virtual font is listed with the VF file ninepin reads and, a step further in, the fonts it is made of,
// down to the real ones; the files named are those ninepin opens (its -d8 trace).
TEST(fonts_tool, ListsEachVirtualFontWithTheFontsItIsMadeOf) {
  const std::string texfonts = "-eTEXFONTS=" + (fixtures / "vf-fonts").string() + "/";
  const std::string dvi = (fixtures / "vf-pages" / "nested.dvi").string();
  captured_text listed;
  ASSERT_EQ(run_fonts_tool({"ninepin-fonts", texfonts, dvi}, listed), 0) << listed.error;
  const std::string f = (fixtures / "vf-fonts").string() + "/";
  for (const std::string& line : std::vector<std::string>{
           "ninepinvt mag 603 (120.6 dpi)\n", "  virtual " + f + "vf\\ninepinvt.vf, made of:\n",
           "    ptmr8t mag 603 (120.6 dpi)\n", "      virtual " + f + "vf\\ptmr8t.vf, made of:\n",
           "        ptmr8r mag 603 (120.6 dpi)\n", "          found " + f + "121\\ptmr8r.pk\n",
           "    ptmr8t mag 723 (144.6 dpi)\n", "          found " + f + "145\\ptmr8r.pk\n"})
    EXPECT_NE(listed.output.find(line), std::string::npos) << line << listed.output;
  EXPECT_EQ(listed.output.find("missing"), std::string::npos) << listed.output;
  captured_text traced;
  ASSERT_EQ(translate({"ninepin", "-q", "-l", "-d8", texfonts, dvi}, {&traced}), 0);
  for (const std::string& opened :
       std::vector<std::string>{f + "vf\\ninepinvt.vf", f + "vf\\ptmr8t.vf", f + "121\\ptmr8r.pk"})
    EXPECT_NE(traced.error.find("%Open [" + opened + "] mode [rb]--[OK]"), std::string::npos) << opened;
}

// latex; ninepin-fonts --make; ninepin: a PSNFSS document whose fonts are all virtual prints with no step
// between, from VF files the tool copied and fonts it made.
TEST(fonts_tool, MakesWhatAVirtualFontDocumentNeedsAndNinepinPrintsIt) {
  if (!programs_installed({"ps2pk", "kpsewhich"}) ||
      run_program(ninepin::testing::places_of_this_process(), {"kpsewhich", "ptmr7t.vf"}, ".", "/dev/null",
                  default_program_seconds)
              .status != 0)
    GTEST_SKIP() << "ps2pk, kpsewhich or the PSNFSS fonts (texlive-fonts-recommended) are not installed";
  scratch place;
  fs::copy_file(fixtures / "vf-pages" / "psnfss.dvi", place.dir / "paper.dvi");
  const std::string texfonts = "-eTEXFONTS=" + (place.dir / "cache").string() + "/";
  const std::string dvi = (place.dir / "paper").string();
  captured_text made;
  EXPECT_EQ(run_fonts_tool({"ninepin-fonts", "--make", texfonts, dvi}, made), 0) << made.error;
  EXPECT_NE(made.error.find("ptmr7t at 120.6 dpi ... virtual, copied to " +
                            (place.dir / "cache/vf/ptmr7t.vf").string()),
            std::string::npos)
      << made.error;
  EXPECT_TRUE(fs::exists(place.dir / "cache/121/ptmr8r.pk"));
  captured_text printed;
  EXPECT_EQ(translate({"ninepin", "-q", "-l", texfonts, dvi}, {&printed}), 0);
  EXPECT_EQ(printed.error.find("could not be opened"), std::string::npos) << printed.error;
  EXPECT_EQ(printed.error.find("missing"), std::string::npos) << printed.error;
  // As dvicopy's copy prints with the fonts the fixture script made the same way.
  scratch oracle;
  fs::copy_file(fixtures / "vf-pages" / "psnfss-expanded.dvi", oracle.dir / "paper.dvi");
  captured_text expanded;
  EXPECT_EQ(translate({"ninepin", "-q", "-l", "-eTEXFONTS=" + (fixtures / "vf-fonts").string() + "/",
                       (oracle.dir / "paper").string()},
                      {&expanded}),
            0);
  EXPECT_TRUE(file_bytes(place.dir / "paper.e72") == file_bytes(oracle.dir / "paper.e72"));
}

}  // namespace
}  // namespace ninepin::fontmaker::testing
