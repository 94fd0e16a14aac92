// The listing against what ninepin itself opens: its -d8 trace of the same command line, for the committed
// fixtures at several magnifications, FONTLIST orders and font directories.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "core/run_context.h"
#include "driver/options.h"
#include "driver/translate.h"
#include "fontmaker/dvi_fonts.h"
#include "fontmaker/font_listing.h"
#include "fontmaker/tests/support.h"
#include "platform/console.h"
#include "printer/device.h"

namespace ninepin::fontmaker::testing {
namespace {

// The font files that ninepin opened, in order, from its -d8 trace.
std::vector<std::string> font_files_opened(const std::string& trace) {
  std::vector<std::string> opened;
  const std::regex open_line(R"(%Open \[([^\]]*\.(pk|gf|pxl))\] mode \[rb\]--\[OK\])");
  for (std::sregex_iterator it(trace.begin(), trace.end(), open_line), end; it != end; ++it)
    opened.push_back((*it)[1]);
  return opened;
}

struct listing_case {
  const char* name;
  std::vector<std::string> switches;
  std::string font_directory;      // below the fixtures; empty: a directory that holds 121/cmr10.pk only
  std::vector<font_state> states;  // of text.dvi's ten fonts, in postamble order, when they are checked
};

void PrintTo(const listing_case& c, std::ostream* os) {
  *os << c.name;
}

class listing_test : public ::testing::TestWithParam<listing_case> {};

TEST_P(listing_test, NamesTheFilesThatNinepinOpens) {
  const listing_case& c = GetParam();
  scratch place;
  fs::copy_file(fixtures / "dvi/text.dvi", place.dir / "text.dvi");
  // cmti10 is looked for as cmr10 at every magnification at which no cmti10 file exists.
  write_text(place.dir / "text.sub", "cmti10 -> cmr10\n");
  fs::path font_directory = fixtures / c.font_directory;
  if (c.font_directory.empty()) {
    font_directory = place.dir / "fonts";
    fs::create_directories(font_directory / "121");
    fs::copy_file(fixtures / "fonts/121/cmr10.pk", font_directory / "121/cmr10.pk");
  }
  const std::string texfonts = "-eTEXFONTS=" + font_directory.string() + "/";
  const std::string dvi = (place.dir / "text.dvi").string();

  std::vector<std::string> words = {"ninepin", "-q", "-l", "-d8", texfonts};
  words.insert(words.end(), c.switches.begin(), c.switches.end());
  words.push_back(dvi);
  captured_text ninepin_console;
  ASSERT_EQ(translate(words, {&ninepin_console}), 0) << ninepin_console.error;
  const std::vector<std::string> opened = font_files_opened(ninepin_console.error);

  captured_text console;
  run_context run(console);
  run.settings.log_enabled = false;
  option(run, epson_9pin_60x72, texfonts);
  for (const std::string& s : c.switches) option(run, epson_9pin_60x72, s);
  run.settings.substitution_file_name = (place.dir / "text.sub").string();
  const auto document = read_dvi_fonts(file_bytes(dvi), !run.settings.preload_fonts);
  ASSERT_TRUE(document);
  const std::vector<font_status> listing = list_fonts(run, *document);
  ASSERT_EQ(listing.size(), 10u);

  // Preloading opens each font's file once, in definition order; fonts without a file open nothing.
  std::vector<std::string> found;
  for (const font_status& status : listing)
    if (status.state != font_state::missing) found.push_back(status.found_name);
  ASSERT_LE(found.size(), opened.size());
  if (run.settings.preload_fonts) {
    EXPECT_EQ(found,
              std::vector<std::string>(opened.begin(), opened.begin() + static_cast<long>(found.size())));
  } else {
    // Where the pages meet them, in page order, and opened again when a closed one is selected.
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()),
              std::set<std::string>(opened.begin(), opened.end()));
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
        listing_case{
            "SubstitutionFile", {}, "", {near, near, sub, none, none, none, none, none, none, here}}),
    [](const ::testing::TestParamInfo<listing_case>& param_info) {
      return std::string(param_info.param.name);
    });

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
