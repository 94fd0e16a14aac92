// The listing against what ninepin itself opens: its -d8 and -d16 traces of the same command line, for the
// committed fixtures at several printers, magnifications, FONTLIST orders and font directories.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "core/run_context.h"
#include "driver/translate.h"
#include "fontmaker/dvi_fonts.h"
#include "fontmaker/font_listing.h"
#include "fontmaker/fonts_tool.h"
#include "fontmaker/tests/support.h"
#include "platform/console.h"
#include "printer/device.h"
#include "switches/options.h"

namespace ninepin::fontmaker::testing {
namespace {

// The font files of ninepin's -d8 and -d16 trace lines, in order, whose outcome matches: "OK" for those that
// opened, "OK|FAILED" for every file tried.
std::vector<std::string> font_files_traced(const std::string& trace, const std::string& outcome) {
  std::vector<std::string> files;
  const std::regex open_line(R"(%Open \[([^\]]*\.(pk|gf|pxl))\] mode \[rb\]--\[()" + outcome + R"()\])");
  for (std::sregex_iterator it(trace.begin(), trace.end(), open_line), end; it != end; ++it)
    files.push_back((*it)[1]);
  return files;
}

// Where names stand as a run, at or after `from`; the end when nowhere.
std::vector<std::string>::const_iterator find_run(const std::vector<std::string>& names,
                                                  std::vector<std::string>::const_iterator from,
                                                  const std::vector<std::string>& run) {
  return std::search(from, names.end(), run.begin(), run.end());
}

// The names that ninepin's search tries before it stops: the first names up to the one that opens, when one
// does.
std::vector<std::string> first_names_tried(const font_status& status) {
  std::vector<std::string> names = status.first_names;
  if (status.state != font_state::present) return names;
  names.erase(std::find(names.begin(), names.end(), status.found_name) + 1, names.end());
  return names;
}

// A committed font file put into a font directory made for the case, under another name where the case needs
// a file that ninepin refuses.
struct placed_file {
  const char* from;  // below the source tree
  const char* to;    // below the font directory
};

struct listing_case {
  const char* name;
  std::vector<std::string> switches;
  std::string font_directory;      // below the fixtures; empty: a directory that holds the placed files only
  std::vector<font_state> states;  // of text.dvi's ten fonts, in postamble order, when they are checked
  std::vector<placed_file> placed = {};
};

void PrintTo(const listing_case& c, std::ostream* os) {
  *os << c.name;
}

class listing_test : public ::testing::TestWithParam<listing_case> {};

// Made by fontmaker/tests/fixtures/make-fixtures.sh in METAFONT's modes for those dots.
constexpr const char* made_for_240x216 = "fontmaker/tests/fixtures/fonts/240x216/cmr10.pk";
constexpr const char* made_for_120x216 = "fontmaker/tests/fixtures/fonts/120x216/cmr10.gf";

TEST_P(listing_test, NamesTheFilesThatNinepinOpens) {
  const listing_case& c = GetParam();
  scratch place;
  fs::copy_file(fixtures / "dvi/text.dvi", place.dir / "text.dvi");
  // cmti10 is looked for as cmr10 at every magnification at which no cmti10 file exists.
  write_text(place.dir / "text.sub", "cmti10 -> cmr10\n");
  fs::path font_directory = fixtures / c.font_directory;
  if (c.font_directory.empty()) {
    font_directory = place.dir / "fonts";
    for (const placed_file& file : c.placed) {
      fs::create_directories((font_directory / file.to).parent_path());
      fs::copy_file(source_tree / file.from, font_directory / file.to);
    }
  }
  const std::string texfonts = "-eTEXFONTS=" + font_directory.string() + "/";
  const std::string dvi = (place.dir / "text.dvi").string();

  std::vector<std::string> words = {"ninepin", "-q", "-l", "-d24", texfonts};
  words.insert(words.end(), c.switches.begin(), c.switches.end());
  words.push_back(dvi);
  captured_text ninepin_console;
  ASSERT_EQ(translate(words, {&ninepin_console}), 0) << ninepin_console.error;
  const std::vector<std::string> opened = font_files_traced(ninepin_console.error, "OK");
  const std::vector<std::string> tried = font_files_traced(ninepin_console.error, "OK|FAILED");

  captured_text console;
  const device_description& device = select_device(words);
  switch_reading reading(default_settings(), device);
  apply_switch(reading, texfonts);
  for (const std::string& s : c.switches) apply_switch(reading, s);
  run_settings settings = reading.settings;
  settings.log_enabled = false;
  settings.substitution_file_name = (place.dir / "text.sub").string();
  run_context run(console, settings);
  const auto document = read_dvi_fonts(file_bytes(dvi), !settings.preload_fonts);
  ASSERT_TRUE(document);
  const std::vector<font_status> listing = list_fonts(run, *document, painted_dot_shape(device));
  ASSERT_EQ(listing.size(), 10u);

  // Preloading opens each font's file once, in definition order, after the files it refuses; fonts without a
  // file open nothing but those.
  std::vector<std::string> found;
  for (const font_status& status : listing) {
    for (const refused_file& refused : status.refused) {
      found.push_back(refused.name);
      EXPECT_NE(ninepin_console.error.find(refused.reason), std::string::npos) << refused.reason;
    }
    if (status.state != font_state::missing) found.push_back(status.found_name);
  }
  ASSERT_LE(found.size(), opened.size());
  auto tries_from = tried.cbegin();
  if (run.settings.preload_fonts) {
    EXPECT_EQ(found,
              std::vector<std::string>(opened.begin(), opened.begin() + static_cast<long>(found.size())));
    // Each font's search starts with the names the listing says it tries first.
    for (const font_status& status : listing) {
      tries_from = find_run(tried, tries_from, first_names_tried(status));
      ASSERT_NE(tries_from, tried.end()) << status.name << " at " << status.wanted_mag;
    }
  } else {
    // Where the pages meet them, in page order, and opened again when a closed one is selected.
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()),
              std::set<std::string>(opened.begin(), opened.end()));
    for (const font_status& status : listing)
      EXPECT_NE(find_run(tried, tries_from, first_names_tried(status)), tried.end())
          << status.name << " at " << status.wanted_mag;
  }
  if (!c.states.empty()) {
    std::vector<font_state> states;
    for (const font_status& status : listing) states.push_back(status.state);
    EXPECT_EQ(states, c.states);
  }
}

constexpr font_state here = font_state::present, near = font_state::neighbour, sub = font_state::substituted,
                     none = font_state::missing;

INSTANTIATE_TEST_SUITE_P(
    fixtures, listing_test,
    ::testing::Values(
        listing_case{"Default", {}, "fonts", {here, here, here, here, here, here, here, here, here, here}},
        listing_case{
            "MagstepOne", {"-m1"}, "fonts", {near, near, sub, near, near, near, near, near, near, here}},
        listing_case{"MagstepDown", {"-m-1"}, "fonts", {}},
        listing_case{"MagnificationNumber", {"-m723"}, "fonts", {}},
        listing_case{"GfOnly", {"-eFONTLIST=GF"}, "fonts", {}},
        listing_case{"PxlFirst", {"-eFONTLIST=PXL-PK"}, "fonts", {}},
        listing_case{"PxlOnlyMagstepHalf", {"-eFONTLIST=PXL", "-m0.5"}, "fonts", {}},
        listing_case{"DefinitionsInThePages", {"-p", "-m2"}, "fonts", {}},
        listing_case{"NoFontsThere", {}, "dvi", {none, none, none, none, none, none, none, none, none, none}},
        listing_case{"SubstitutionFile",
                     {},
                     "",
                     {near, near, sub, none, none, none, none, none, none, here},
                     {{"tests/fixtures/fonts/121/cmr10.pk", "121/cmr10.pk"}}},
        // The other printers: their own magnification, fonts for dots that are not square under both
        // resolutions, and files made for other dots refused on the way to the next candidate.
        listing_case{"Dots240x216",
                     {"-g240x216"},
                     "",
                     {near, near, sub, none, none, none, none, none, none, here},
                     {{made_for_240x216, "240x216/cmr10.pk"}}},
        listing_case{"Dots240x216Refused",
                     {"-g240x216"},
                     "",
                     {near, near, sub, none, none, none, none, none, none, here},
                     {{made_for_240x216, "240x216/cmr10.pk"},
                      {"tests/fixtures/fonts/121/cmr10.pk", "288x259/cmr10.pk"},
                      {"tests/fixtures/fonts/121/cmbx10.pk", "240x216/cmbx10.pk"}}},
        listing_case{
            "Dots240x216Pages", {"-g240x216", "-p"}, "", {}, {{made_for_240x216, "240x216/cmr10.pk"}}},
        // The square fonts at 121 dpi are not looked for; the letter-quality fixtures at 1200 are the
        // nearest.
        listing_case{"Dots240x216SquareFonts",
                     {"-g240x216", "-m603"},
                     "fonts",
                     {near, near, near, near, near, near, near, near, near, near}},
        listing_case{"Dots120x216Gf",
                     {"-g120x216"},
                     "",
                     {near, near, sub, none, none, none, none, none, none, here},
                     {{made_for_120x216, "120x216/cmr10.gf"}}},
        listing_case{"Dots120x216MagstepDown",
                     {"-g120x216", "-m-1"},
                     "",
                     {near, here, sub, none, none, none, none, none, none, near},
                     {{made_for_120x216, "120x216/cmr10.gf"}}},
        listing_case{"Dots72x72SquareFonts",
                     {"-g72x72", "-m603"},
                     "fonts",
                     {here, here, here, here, here, here, here, here, here, here}},
        listing_case{"Dots72x72", {"-g72x72"}, "fonts", {}},
        listing_case{"Dots120x72", {"-g120x72", "-m2"}, "fonts", {}},
        listing_case{"Dots240x72PxlFirst", {"-g240x72", "-eFONTLIST=PXL-PK"}, "fonts", {}}),
    [](const ::testing::TestParamInfo<listing_case>& param_info) {
      return std::string(param_info.param.name);
    });

// ninepin's warning that refuses a font file made for other dots, from its standard error.
std::string refusal_warning(const std::string& error) {
  std::smatch m;
  const std::regex warning(R"(Font file \[[^\]]*\] was made for [^\r\n]*)");
  return std::regex_search(error, m, warning) ? m.str() : std::string();
}

// The tool at -g240x216: the printer's resolutions in the listing, and a file made for square pixels where
// the printer's fonts belong listed as refused, with the warning ninepin gives when it meets the file.
TEST(fonts_tool, ListsAFileMadeForOtherDotsAsRefused) {
  scratch place;
  fs::copy_file(fixtures / "dvi/rules.dvi", place.dir / "rules.dvi");
  fs::create_directories(place.dir / "fonts/240x216");
  fs::copy_file(fixtures / "fonts/121/cmr10.pk", place.dir / "fonts/240x216/cmr10.pk");
  const std::string texfonts = "-eTEXFONTS=" + (place.dir / "fonts").string() + "/";
  const std::string dvi = (place.dir / "rules").string();
  captured_text ninepin_console;
  ASSERT_EQ(translate({"ninepin", "-q", "-l", "-g240x216", texfonts, dvi}, {&ninepin_console}), 0);
  const std::string warning = refusal_warning(ninepin_console.error);
  ASSERT_FALSE(warning.empty()) << ninepin_console.error;

  captured_text console;
  EXPECT_EQ(run_fonts_tool({"ninepin-fonts", "-g240x216", texfonts, dvi}, console), 0) << console.error;
  EXPECT_NE(console.output.find("cmr10 mag 1200 (240x216 dpi)\n"), std::string::npos) << console.output;
  EXPECT_NE(console.output.find("\n  refused: " + warning + "\n  missing\n"), std::string::npos)
      << console.output;
}

// The resolution is the magnification number's fifth, exact: mf must be asked for 120.6, not 121.
TEST(resolution_text, IsTheFifthOfTheMagnificationNumberExactly) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {603, "120.6"}, {723, "144.6"}, {1000, "200"}, {417, "83.4"}, {868, "173.6"}, {5, "1"}, {1, "0.2"}};
  for (const auto& [mag, text] : cases) EXPECT_EQ(resolution_text(mag), text) << mag;
}

// The postamble's fonts, and with page definitions those that only a page defines.
TEST(read_dvi_fonts, ReadsThePostambleAndOnRequestThePages) {
  const auto bytes = file_bytes(fixtures / "dvi/text.dvi");
  const auto fonts = read_dvi_fonts(bytes, false);
  ASSERT_TRUE(fonts);
  EXPECT_EQ(fonts->dvi_mag, 1000u);
  ASSERT_EQ(fonts->fonts.size(), 10u);
  EXPECT_EQ(fonts->fonts.back().name, "cmr10");
  const auto with_pages = read_dvi_fonts(bytes, true);
  ASSERT_TRUE(with_pages);
  EXPECT_EQ(with_pages->fonts.size(), 10u);
  // Cut anywhere before its trailer bytes, the file is no DVI file.
  std::size_t trailer_start = bytes.size();
  while (trailer_start > 0 && bytes[trailer_start - 1] == 223) --trailer_start;
  for (std::size_t cut = 0; cut < trailer_start; ++cut)
    EXPECT_FALSE(read_dvi_fonts(
        std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)), false))
        << cut;
}

}  // namespace
}  // namespace ninepin::fontmaker::testing
