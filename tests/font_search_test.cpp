// Finding font files: candidate names, the walk over the magnification family, FONTLIST, font areas and the
// substitution file. End-to-end cases run in a working directory that holds the default font directory,
// fonts/ (no XDG_CACHE_HOME or HOME in their environment), filled with copies of real fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "core/magnification.h"
#include "core/settings.h"
#include "dvi_run_support.h"
#include "fonts/font_library.h"
#include "fonts/font_search.h"
#include "fonts/font_table.h"
#include "legal_magnifications.h"
#include "platform/stream.h"
#include "state_support.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

// ---------------------------------------------------------------------------------------------------------------
// Candidate names.

struct names_case {
  const char* name;
  // The text goes through number_font_formats before it reaches the name builder. Case and the
  // separator make no difference, so "PK-GF-PXL" and "pxl gf pk" both name three formats, and the
  // order of the words is the order of the candidates. A word that names no format is passed over:
  // "xx-pk" leaves PK alone. A format that is not listed gets no candidate.
  std::string formats;  // FONTLIST
  std::string directory, font;
  // PXL folders carry this number itself, PK and GF folders a fifth of it, rounded to the nearest:
  // 603 / 5 = 120.6 gives 121, 417 / 5 = 83.4 gives 83 and 1643 / 5 = 328.6 gives 329. That is why
  // one font has the folders 121 and 603 in the same list of names.
  std::int16_t mag;
  std::vector<std::string> names;
  // For PK and GF the number down is worked out from the number across after that one has been
  // rounded. With dots of 120 by 216 and magnification 603, the number across is 121, and 121 *
  // 216 / 120 = 217.8 gives 218; starting from the unrounded 120.6 would give 217. PXL scales the
  // magnification directly: 603 * 216 / 120 = 1085.4 gives 1085.
  ninepin::font_dot_shape shape{};  // the printer's dots: square unless a case says otherwise
};

class candidate_names_test : public ::testing::TestWithParam<names_case> {};

// The whole vector is compared, so a candidate too many, one too few or two in the wrong order
// fails a case just as a misspelt name does. No file is touched: the builder puts names together
// by joining strings, which is why the directories in the cases bring their own closing backslash.
TEST_P(candidate_names_test, FollowTheFormatPreferences) {
  const names_case& c = GetParam();
  EXPECT_EQ(build_font_file_names(number_font_formats(c.formats), c.shape, c.directory, c.font, c.mag),
            c.names);
}

// Directory and font name must come through uncut. A holder limited to sixty-three characters
// would lose the end of this directory and with it the backslash that separates it from the
// folder.
const std::string long_directory =
    R"(c:\a-font-directory-with-a-name-far-longer-than-sixty-three-characters\)";

// The case with zero bytes gives its strings an explicit length, 14 and 6, because a std::string
// made from the bare literal would already stop at the zero byte and the case would test nothing.
// The directory is cut before its closing backslash, so the folder number joins straight on to
// what is left: "d:\tex\fo" and 121 give "d:\tex\fo121\cm.pk". A font name that brings its own
// area, such as "myfonts\cmr10", stands whole after the folder number.
INSTANTIATE_TEST_SUITE_P(
    names, candidate_names_test,
    ::testing::Values(
        names_case{"DefaultList",
                   "PK-GF-PXL",
                   R"(d:\tex\fonts\)",
                   "cmr10",
                   603,
                   {R"(d:\tex\fonts\121\cmr10.pk)", R"(d:\tex\fonts\121\cmr10.gf)",
                    R"(d:\tex\fonts\603\cmr10.pxl)"}},
        // A damaged definition may hold a zero byte: a name ends there, as a C string does.
        names_case{"ZeroByteEndsTheName",
                   "PK-GF-PXL",
                   std::string("d:\\tex\\fo\0nts\\", 14),
                   std::string("cm\0r10", 6),
                   603,
                   {R"(d:\tex\fo121\cm.pk)", R"(d:\tex\fo121\cm.gf)", R"(d:\tex\fo603\cm.pxl)"}},
        names_case{"GfBeforePk",
                   "GF-PK",
                   R"(d:\tex\fonts\)",
                   "cmr10",
                   603,
                   {R"(d:\tex\fonts\121\cmr10.gf)", R"(d:\tex\fonts\121\cmr10.pk)"}},
        names_case{"PxlFirstLowerCase",
                   "pxl gf pk",
                   "",
                   "cmr10",
                   723,
                   {R"(723\cmr10.pxl)", R"(145\cmr10.gf)", R"(145\cmr10.pk)"}},
        names_case{"PxlOnlyUsesMagItself", "PXL", "f\\", "cmr10", 417, {R"(f\417\cmr10.pxl)"}},
        names_case{"SingleFormatAtTheEnd", "xx-pk", "", "cmr10", 1500, {R"(300\cmr10.pk)"}},
        names_case{"ResolutionRoundsToNearest", "GF", "", "cmr10", 1643, {R"(329\cmr10.gf)"}},
        names_case{"ResolutionOf417", "GF", "", "cmr10", 417, {R"(83\cmr10.gf)"}},
        names_case{"AreaInTheName", "PK", "", R"(myfonts\cmr10)", 603, {R"(121\myfonts\cmr10.pk)"}},
        names_case{"LongDirectoryHeldWhole",
                   "PK-PXL",
                   long_directory,
                   "cmr10",
                   603,
                   {long_directory + R"(121\cmr10.pk)", long_directory + R"(603\cmr10.pxl)"}},
        // Fonts for dots that are not square: the resolution across as for square dots, the one
        // down in the dots' proportion, rounded to the nearest.
        names_case{"LetterQuality",
                   "PK-GF-PXL",
                   "f\\",
                   "cmr10",
                   1200,
                   {R"(f\240x216\cmr10.pk)", R"(f\240x216\cmr10.gf)", R"(f\1200x1080\cmr10.pxl)"},
                   {240, 216, true}},
        names_case{
            "HighDensityAtMagstepOne", "PK", "", "cmr10", 1315, {R"(263x237\cmr10.pk)"}, {240, 216, true}},
        names_case{"TallDots",
                   "GF-PXL",
                   "",
                   "cmr10",
                   603,
                   {R"(121x218\cmr10.gf)", R"(603x1085\cmr10.pxl)"},
                   {120, 216, true}},
        names_case{"WideDots", "PK", "", "cmr10", 600, {R"(120x72\cmr10.pk)"}, {120, 72, true}},
        names_case{"SquareDotsKeepTheOneNumber", "PK", "", "cmr10", 367, {R"(73\cmr10.pk)"}, {72, 72, true}}),
    case_name{});

// ---------------------------------------------------------------------------------------------------------------
// The walk over the family, at unit level: every try shows as one failed open in the trace.

class family_walk_test : public ::testing::Test {
 protected:
  // The settings are chosen so that the trace of failed opens can be read back as a list of
  // magnifications. With PXL as the one format there is a single candidate for a member of the
  // family, and its folder is the magnification itself rather than a rounded fifth of it. With
  // substitution switched off, no opens of a substitution file get in between.
  void SetUp() override {
    // Joining the path with an empty part leaves a separator at its end. The search appends
    // "603\cmr10.pxl" directly to this text, so without the separator the folder number would run
    // into the name of the temporary directory.
    settings.font_directory = (dir.path() / "").string();
    settings.font_formats = "PXL";
    fonts.substitution.substitution_enabled = false;
    font.font_name = "cmr10";
  }

  // The magnifications tried, in order, read from the trace of failed opens; the rest of the output is kept
  // in `messages_seen`, the file that opened (if any) in `found`. The font's VF file is tried once, right
  // after the wanted magnification: `vf_tries` counts the tries, `vf_tried_after` the magnifications before.
  std::vector<int> tried(std::int32_t font_mag) {
    // A call starts `messages_seen` afresh and replaces `found`, but it adds to `vf_tries` without
    // resetting it. A test that checks the VF counters therefore has to make just one call, as the
    // first walk test does.
    font.font_mag = font_mag;
    settings.debug_flags = debug_open_failed;
    // The failed opens are seen through the error text of the search, so the debug flag has to be
    // set before this line. A successful open leaves no line under that flag: the file that opened
    // shows up in `found` and is missing from the returned list.
    std::istringstream trace(
        fresh.error_text_during([&] { found = search_font_file(fonts, font, font.font_name, nullptr); }));
    std::vector<int> mags;
    messages_seen.clear();
    const std::string head = "%Open [" + settings.font_directory;
    for (std::string line; std::getline(trace, line);) {
      if (line.rfind("%Open [", 0) != 0) {
        messages_seen += line + "\n";
        continue;
      }
      // The lines are split at the line feed, so the carriage return is still at the end of
      // `line`; the texts compared below carry it too.
      EXPECT_EQ(line.rfind(head, 0), 0u) << line;
      if (line == head + "vf\\cmr10.vf] mode [rb]--[FAILED]\r") {
        // The number of magnifications collected so far is the VF file's place in the walk. A
        // value of 1 means that it was tried after the wanted member's candidate and before the
        // first neighbour.
        ++vf_tries;
        vf_tried_after = mags.size();
        continue;
      }
      EXPECT_NE(line.find("\\cmr10.pxl] mode [rb]--[FAILED]\r"), std::string::npos) << line;
      // std::stoi stops at the first character that is not a digit, here the backslash after the
      // folder: from "603\cmr10.pxl" it takes 603. This holds because the head, directory
      // included, has been skipped, and because PXL folders are named by the magnification.
      mags.push_back(std::stoi(line.substr(head.size())));
    }
    return mags;
  }

  temp_dir dir;
  fresh_run fresh;
  // These references point into `fresh`, so `fresh` has to stay declared above them: members are
  // initialised in the order of their declaration. They let the tests change the very settings and
  // fonts that the search reads.
  run_settings& settings = fresh.settings;
  run_context& run = fresh.run;
  font_library& fonts = fresh.fonts;
  font_entry font;  // searched for on its own: the search needs no font list
  std::string messages_seen;
  int vf_tries = 0;
  std::size_t vf_tried_after = 0;
  stream_ptr found;  // closed before the directory that holds it is removed
};

// Distance is counted in places of the family and not in the size of the numbers. From 603 the
// walk tries 657, two places up, before 550, three places down, although 550 is nearer as a
// number: 53 away against 54. Ordering the neighbours by numeric difference would break the
// expected list.
TEST_F(family_walk_test, LowerNeighbourBeforeUpperAtEveryDistance) {
  std::vector<int> mags = tried(603);
  ASSERT_EQ(mags.size(), 99u);
  EXPECT_EQ(vf_tries, 1);
  EXPECT_EQ(vf_tried_after, 1u);
  EXPECT_EQ(std::vector<int>(mags.begin(), mags.begin() + 7),
            (std::vector<int>{603, 600, 634, 579, 657, 550, 660}));
  // 603 is entry 33: below it 32 members, then only the ones above are left.
  std::vector<int> expected = {603};
  // The expected walk is built independently of the search from the list of legal numbers, with
  // the wanted member at index 32 and the last at index 98. At d = 1 it adds indexes 31 and 33,
  // which are 600 and 634. The lower side ends after d = 32 and the upper side after d = 66, so
  // the list has 1 + 32 + 66 = 99 members; further rounds add nothing.
  for (int d = 1; d <= 98; ++d) {
    if (32 - d >= 0) expected.push_back(legal_numbers[static_cast<std::size_t>(32 - d)]);
    if (32 + d <= 98) expected.push_back(legal_numbers[static_cast<std::size_t>(32 + d)]);
  }
  EXPECT_EQ(mags, expected);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(messages_seen, "");
  // The family member the search wants is the one it tries first.
  const int wanted = nearest_magstep(run.magnifications, font.font_mag).index;
  EXPECT_EQ(wanted, 32);
  EXPECT_EQ(legal_numbers[static_cast<std::size_t>(wanted)], mags.front());
}

// The search's record, which replays a failed search, holds every candidate and every reading of the
// substitution file, each member's candidates before its reading; the wanted member's VF file comes between
// its own candidates and its reading.
TEST_F(family_walk_test, TheRecordHoldsEveryStepInTheWalksOrder) {
  font.font_mag = 603;
  search_record record;
  EXPECT_EQ(fresh.error_text_during([&] { found = search_font_file(fonts, font, font.font_name, &record); }),
            "");
  EXPECT_EQ(found, nullptr);
  std::vector<int> order = {603};
  for (int d = 1; d <= 98; ++d) {
    if (32 - d >= 0) order.push_back(legal_numbers[static_cast<std::size_t>(32 - d)]);
    if (32 + d <= 98) order.push_back(legal_numbers[static_cast<std::size_t>(32 + d)]);
  }
  // Two steps for a member, its candidate and its reading of the substitution file, and one step
  // for the VF file: 2 * 99 + 1 = 199. The factor of two rests on the single format set in SetUp;
  // a second format would add another candidate to each member.
  ASSERT_EQ(record.size(), 2 * order.size() + 1);
  const search_step& virtual_file = record[1];
  EXPECT_FALSE(virtual_file.substitution);
  EXPECT_NE(virtual_file.name.find("cmr10.vf"), std::string::npos) << virtual_file.name;
  // With the VF step taken out, member i has its candidate at 2 * i and its reading at 2 * i + 1,
  // which the loop relies on. The reference `virtual_file` must not be used after this line, since
  // erasing moves the steps behind it.
  record.erase(record.begin() + 1);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const search_step& candidate = record[2 * i];
    const search_step& reading = record[2 * i + 1];
    EXPECT_FALSE(candidate.substitution);
    EXPECT_EQ(candidate.name, settings.font_directory + std::to_string(order[i]) + "\\cmr10.pxl");
    EXPECT_FALSE(candidate.refused);
    // A reading is recorded for each member although SetUp switched substitution off. It carries
    // the name searched for and the magnification of that try, not the one the font asked for,
    // because a line of the substitution file may apply at one magnification alone.
    EXPECT_TRUE(reading.substitution);
    EXPECT_EQ(reading.name, "cmr10");
    EXPECT_EQ(reading.mag, order[i]);
  }
  // A search that found its file records the steps up to it and nothing of the file found.
  write_file(dir / "600" / "cmr10.pxl", std::string("x"));
  found.reset();
  record.clear();
  found = search_font_file(fonts, font, font.font_name, &record);
  ASSERT_NE(found, nullptr);
  // The three steps are the candidate at 603, the VF file and the reading at 603. The next try, at
  // 600, opens its file, and that candidate is not recorded. The record has to be cleared before
  // the second search for this count to hold, as it still contains the steps of the first.
  ASSERT_EQ(record.size(), 3u);
  EXPECT_EQ(record[0].name, settings.font_directory + "603\\cmr10.pxl");
  EXPECT_EQ(record[2].mag, 603);
}

// With the wanted member at the start of the list there is no lower neighbour at any distance, so
// the walk is the list in its own ascending order. A request below the family, such as 100, starts
// at the same member and gives the same walk.
TEST_F(family_walk_test, BelowTheFirstMemberOnlyHigherOnesAreTried) {
  EXPECT_EQ(tried(167), legal_numbers);
  EXPECT_EQ(tried(100), legal_numbers);  // snapped to 167 first
}

// The mirror image of the lower end: 6450 is at index 98, no higher neighbour exists, and the walk
// runs down through the list to 167. The index is checked as well, so that the member reported as
// wanted and the one tried first cannot drift apart.
TEST_F(family_walk_test, AboveTheLastMemberOnlyLowerOnesAreTried) {
  std::vector<int> descending(legal_numbers.rbegin(), legal_numbers.rend());
  EXPECT_EQ(tried(6450), descending);
  const int wanted = nearest_magstep(run.magnifications, font.font_mag).index;
  EXPECT_EQ(wanted, 98);
  EXPECT_EQ(legal_numbers[static_cast<std::size_t>(wanted)], descending.front());
}

// A magnification outside the family is first replaced by its nearest member, and the neighbours
// are counted from there. 724 is one away from 723 and four away from 720, so 723 comes first,
// then 720 below it and 761 above it.
TEST_F(family_walk_test, WantedMagnificationIsTheNearestMember) {
  std::vector<int> mags = tried(724);
  ASSERT_GE(mags.size(), 3u);
  EXPECT_EQ(std::vector<int>(mags.begin(), mags.begin() + 3), (std::vector<int>{723, 720, 761}));
}

TEST_F(family_walk_test, StopsAtTheFirstFileThatOpens) {
  // One byte is enough for a font file here, because the search merely opens its candidates;
  // whether the content is a font is not its concern.
  write_file(dir / "657" / "cmr10.pxl", std::string("x"));
  std::vector<int> mags = tried(603);
  // 657 is the fifth member of the walk. Its open succeeds and so leaves no line in the trace,
  // which is why the list ends at 579. The warning names the wanted magnification and the one
  // found, and gives the file with its whole path.
  EXPECT_EQ(mags, (std::vector<int>{603, 600, 634, 579}));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(font.file_name, settings.font_directory + R"(657\cmr10.pxl)");
  EXPECT_EQ(messages_seen,
            "\r\nFont file [cmr10 [mag 603]] could not be opened.\n---using nearest neighbor [" +
                font.file_name + " [mag 657]] instead.\r\n");
}

// ---------------------------------------------------------------------------------------------------------------
// The substitution file, at unit level: find_substitute over one file named by -f.

struct substitution_case {
  const char* name;
  std::string file;  // the substitution file's text
  std::string font;
  // The magnification of the try at hand. A line with an old magnification must equal it exactly,
  // so "cmr10 603 -> ..." does nothing for a try at 600; a line without one matches at whatever
  // magnification is tried.
  std::int16_t mag;
  bool found;
  std::string new_name;
  // Zero stands for a line that sets no magnification of its own, either because it has none or
  // because it says 0. The substitute is then looked for at the magnification of the try: in the
  // end-to-end cases "cmr10 600 -> amr10 0" leads to amr10 in folder 120, which is 600 / 5.
  std::int16_t new_mag;
  std::vector<std::string> warnings;  // bad lines, "line number: text"
};

class substitution_test : public ::testing::TestWithParam<substitution_case> {
 protected:
  temp_dir dir;
  fresh_run fresh;
  run_settings& settings = fresh.settings;
  font_library& fonts = fresh.fonts;
};

// The lines are taken from the top, and the first that fits decides. Bad lines met on the way are
// reported, those behind the match are not, so the expected warnings depend on where the match
// stands. The error text is compared whole, which means that comments and blank lines must stay
// silent but still count in the line numbers.
TEST_P(substitution_test, ReadsTheLinesInOrder) {
  const substitution_case& c = GetParam();
  write_file(dir / "fonts.sub", c.file);
  settings.substitution_file_name = (dir / "fonts.sub").string();
  substitution_result result;
  std::string err = fresh.error_text_during([&] { result = find_substitute(fonts, c.font, c.mag); });
  EXPECT_EQ(result.found, c.found);
  EXPECT_EQ(result.new_name, c.new_name);
  EXPECT_EQ(result.new_mag, c.new_mag);
  std::string expected;
  for (const std::string& w : c.warnings) {
    // Splitting at the first ": " keeps the rest of the entry whole, even if the text of a bad
    // line contains a colon itself. For "2: cmr10 ->" the number is "2" and the text "cmr10 ->".
    std::size_t colon = w.find(": ");
    expected += "\r\nfontsub():  Bad font substitution at line " + w.substr(0, colon) + " in file [" +
                settings.substitution_file_name + "]: [" + w.substr(colon + 2) + "]\r\n";
  }
  EXPECT_EQ(err, expected);
}

const std::string long_name =
    "a-substitute-font-whose-name-is-well-beyond-the-sixty-three-characters-of-a-name";
// Placed between the old name and the arrow, these blanks push the arrow far along the line. A
// reader that takes lines in short pieces would miss the arrow, or would report one long line as
// several and put the numbers of later lines out.
const std::string long_blanks(300, ' ');
const std::string long_garbage(300, 'x');

// The cases spell out the form of a line. The arrow must have blanks around it, so "cmr10->amr10"
// is bad; an old magnification demands a new one, so "cmr10 603 -> amr10" is bad while "cmr10 603
// -> amr10 0" is good. Text from "%" on is a comment and is cut from a reported line, whose dots
// appear as spaces. In the case with NUL bytes the length 28 is given because the literal would
// otherwise end at the first of them; its first line then counts as blank.
INSTANTIATE_TEST_SUITE_P(
    lines, substitution_test,
    ::testing::Values(
        substitution_case{"ByName", "cmr10 -> amr10\n", "cmr10", 603, true, "amr10", 0, {}},
        substitution_case{
            "ByNameAtAnyMagnification", "cmr10 -> amr10\n", "cmr10", 1500, true, "amr10", 0, {}},
        substitution_case{
            "ByMagnification", "cmr10 603 -> cmr10 723\n", "cmr10", 603, true, "cmr10", 723, {}},
        substitution_case{
            "MagnificationMustEqualTheTry", "cmr10 603 -> cmr10 723\n", "cmr10", 600, false, "", 0, {}},
        substitution_case{
            "NewMagnificationZero", "cmr10 603 -> amr10 0\n", "cmr10", 603, true, "amr10", 0, {}},
        substitution_case{"CaseBlindOldName", "CMR10 -> amr10\n", "cmr10", 603, true, "amr10", 0, {}},
        substitution_case{
            "CaseBlindWithMagnification", "CmR10 603 -> AMR10 660\n", "cMr10", 603, true, "AMR10", 660, {}},
        substitution_case{
            "DotsCountAsSpaces", "cmr10.603 -> cmr10.723\n", "cmr10", 603, true, "cmr10", 723, {}},
        substitution_case{"OtherFontIgnored",
                          "cmbx10 -> amr10\ncmr10 603 -> bmr10 0\n",
                          "cmr10",
                          603,
                          true,
                          "bmr10",
                          0,
                          {}},
        substitution_case{
            "FirstMatchWins", "cmr10 -> amr10\ncmr10 -> bmr10\n", "cmr10", 603, true, "amr10", 0, {}},
        substitution_case{"CommentsAndBlankLinesAreQuiet",
                          "% substitutions\n\n   \n\t\ncmr10 -> amr10 % for the test\n",
                          "cmr10",
                          603,
                          true,
                          "amr10",
                          0,
                          {}},
        substitution_case{"WindowsLineEnds",
                          "% head\r\n\r\ncmr10 ->\r\ncmr10 -> amr10\r\n",
                          "cmr10",
                          603,
                          true,
                          "amr10",
                          0,
                          {"3: cmr10 ->"}},
        substitution_case{
            "LastLineWithoutLineEnd", "cmbx10 -> x\ncmr10 -> amr10", "cmr10", 603, true, "amr10", 0, {}},
        substitution_case{"ArrowWithoutNewName",
                          "% c\ncmr10 ->\ncmr10 -> amr10\n",
                          "cmr10",
                          603,
                          true,
                          "amr10",
                          0,
                          {"2: cmr10 ->"}},
        substitution_case{"BadLinesAllReportedWhenNothingMatches",
                          "cmr10\ncmr10->amr10\ncmr10 603 -> amr10\n",
                          "cmr10",
                          603,
                          false,
                          "",
                          0,
                          {"1: cmr10", "2: cmr10->amr10", "3: cmr10 603 -> amr10"}},
        substitution_case{"BadLineShownCutAndWithSpacesForDots",
                          "cmr10.603 -> % nothing\n",
                          "cmr10",
                          603,
                          false,
                          "",
                          0,
                          {"1: cmr10 603 -> "}},
        substitution_case{"BadLinesAfterTheMatchAreNotRead",
                          "cmr10 -> amr10\nnonsense\n",
                          "cmr10",
                          603,
                          true,
                          "amr10",
                          0,
                          {}},
        substitution_case{
            "LongNamesHeldWhole", "cmr10 -> " + long_name + "\n", "cmr10", 603, true, long_name, 0, {}},
        substitution_case{
            "LongOldNameHeldWhole", long_name + " 603 -> cmr10 0\n", long_name, 603, true, "cmr10", 0, {}},
        substitution_case{
            "LongLineIsOneLine", "cmr10" + long_blanks + "-> amr10\n", "cmr10", 603, true, "amr10", 0, {}},
        substitution_case{"LongBadLineCountsOnce",
                          long_garbage + "\ncmr10 ->\n",
                          "cmr10",
                          603,
                          false,
                          "",
                          0,
                          {"1: " + long_garbage, "2: cmr10 ->"}},
        substitution_case{"EmptyFile", "", "cmr10", 603, false, "", 0, {}},
        // Past 65536 characters the rest of a line is read and dropped: memory stays bounded, and the line
        // is still one line.
        substitution_case{"HugeLineKeepsItsStartAndCountsOnce",
                          "cmr10 -> amr10" + std::string(70000, ' ') + "tail\ncmr10\n",
                          "cmr10",
                          603,
                          true,
                          "amr10",
                          0,
                          {}},
        substitution_case{"HugeBadLineIsShownCut",
                          std::string(70000, 'x') + "\ncmr10 ->\n",
                          "cmr10",
                          603,
                          false,
                          "",
                          0,
                          {"1: " + std::string(65536, 'x'), "2: cmr10 ->"}},
        // A line is a text: it ends at a NUL, so what follows one is never seen.
        substitution_case{"NulEndsTheLine",
                          std::string("   \0xyz\ncmr10 -> amr10\0junk\n", 28),
                          "cmr10",
                          603,
                          true,
                          "amr10",
                          0,
                          {}}),
    case_name{});

// The file is read once; a reading after others, for other fonts, and a reading repeated answer as the first
// reading would and give the same bad-line warnings again.
TEST_P(substitution_test, AnswersAlikeAfterEarlierReadings) {
  const substitution_case& c = GetParam();
  write_file(dir / "fonts.sub", c.file);
  settings.substitution_file_name = (dir / "fonts.sub").string();
  // Two earlier readings prepare the state: a name that no line mentions forces a pass through the
  // whole file, and the same font one magnification higher, 604 for a case at 603, may match
  // another line or none. Both run outside error_text_during, so their warnings are not part of
  // the text compared below. An answer kept from them by mistake would show in the loop.
  find_substitute(fonts, "zz-named-nowhere", 1);
  find_substitute(fonts, c.font, static_cast<std::int16_t>(c.mag + 1));
  std::string expected;
  for (const std::string& w : c.warnings) {
    std::size_t colon = w.find(": ");
    expected += "\r\nfontsub():  Bad font substitution at line " + w.substr(0, colon) + " in file [" +
                settings.substitution_file_name + "]: [" + w.substr(colon + 2) + "]\r\n";
  }
  // The second round repeats the same question. It has to give the bad-line warnings again in
  // full, so they cannot be reported once and then suppressed.
  for (int reading = 0; reading < 2; ++reading) {
    substitution_result result;
    EXPECT_EQ(fresh.error_text_during([&] { result = find_substitute(fonts, c.font, c.mag); }), expected)
        << reading;
    EXPECT_EQ(result.found, c.found) << reading;
    EXPECT_EQ(result.new_name, c.new_name) << reading;
    EXPECT_EQ(result.new_mag, c.new_mag) << reading;
  }
}

TEST(find_substitute, ReadsTheFileAgainAtEveryCallAndReportsBadLinesEachTime) {
  temp_dir dir;
  fresh_run fresh;
  run_settings& settings = fresh.settings;
  write_file(dir / "f.sub", std::string("junk\ncmr10 600 -> amr10 0\n"));
  settings.substitution_file_name = (dir / "f.sub").string();
  const std::string bad = "\r\nfontsub():  Bad font substitution at line 1 in file [" +
                          settings.substitution_file_name + "]: [junk]\r\n";
  EXPECT_FALSE(find_substitute(fresh.fonts, "cmr10", 603).found);
  EXPECT_TRUE(find_substitute(fresh.fonts, "cmr10", 600).found);
  EXPECT_EQ(fresh.console.error, bad + bad);
  // The file stays attached to the font library after the calls, which is what lets a run open it
  // once and consult it for later tries.
  EXPECT_NE(fresh.fonts.substitution.substitution_file, nullptr);
}

// The order of the places is the named file, then texfonts.sub in the working directory, then
// texfonts.sub in the input directory. When the last of them fails, the switch in the font library
// goes off, and the second call returns without opening anything: the expected trace holds three
// lines, not six. The middle name is relative, so the test needs a working directory without a
// texfonts.sub of its own.
TEST(find_substitute, NoFileAnywhereSwitchesSubstitutionOffSilently) {
  temp_dir dir;
  fresh_run fresh;
  run_settings& settings = fresh.settings;
  settings.substitution_file_name = (dir / "none.sub").string();
  // The closing separator is needed because the directory and "texfonts.sub" are joined as plain
  // strings, as the last expected line shows.
  settings.input_directory = (dir / "").string();
  settings.debug_flags = debug_open_failed;
  EXPECT_FALSE(find_substitute(fresh.fonts, "cmr10", 603).found);
  EXPECT_FALSE(fresh.fonts.substitution.substitution_enabled);
  EXPECT_FALSE(find_substitute(fresh.fonts, "cmr10", 603).found);
  EXPECT_EQ(fresh.console.error, "%Open [" + settings.substitution_file_name + "] mode [r]--[FAILED]\r\n" +
                                     "%Open [texfonts.sub] mode [r]--[FAILED]\r\n" + "%Open [" +
                                     settings.input_directory + "texfonts.sub] mode [r]--[FAILED]\r\n");
}

// ---------------------------------------------------------------------------------------------------------------
// End to end: a working directory with font folders, a DVI file t.dvi that sets "A" in its one font, run with
// -q.

const fs::path fixture_fonts = fixtures_dir / "fonts";

struct placed_file {
  std::string place;  // below the working directory, "/" separated
  std::string text;   // the file's bytes, or with from_fixture the fixture font to copy (e.g. "121/cmr10.pk")
  bool from_fixture = true;
};

// Going through this helper sets `from_fixture` to false. A plain two-part initialiser leaves it
// true, and place_files would then take the text for the path of a fixture font.
placed_file text_file(const std::string& place, const std::string& text) {
  return {place, text, false};
}

// Places are joined below the temporary directory. On a system without drive letters this goes for
// "d:/tex/inputs/texfonts.sub" too: "d:" is an ordinary folder name there, and the program run in
// that directory finds the file under its built-in name d:\tex\inputs\texfonts.sub.
void place_files(const temp_dir& dir, const std::vector<placed_file>& files) {
  for (const placed_file& f : files) {
    if (!f.from_fixture) {
      write_file(dir / f.place, f.text);
      continue;
    }
    // std::filesystem::copy_file does not create folders, so the parents must exist before the
    // copy. If two entries name the same place, the later one wins.
    fs::create_directories((dir / f.place).parent_path());
    fs::copy_file(fixture_fonts / f.text, dir / f.place, fs::copy_options::overwrite_existing);
  }
}

// The number that selects the font on the page is taken from the same `font` that is written as
// the definition, so the two cannot disagree. With the default definition the program looks for
// cmr10 at 603, which is the starting point of most cases below.
std::vector<std::uint8_t> one_character_dvi(const font_def& font = font_def{}) {
  dvi_builder b;
  b.bop({1}).fnt(1, font.k).set_char('A').eop();
  return b.finish({font});
}

struct tree_run {
  run_result result;
  std::string output;
  std::string log;
  // Kept apart from the text of the log, so that a run that made no log can be told from one that
  // made an empty log.
  bool log_exists = false;
};

// `switches` is taken by value because the name of the DVI file is appended to it; it has to come
// last, behind the switches. The whole run lives in a temporary directory that goes away on
// return, so the results are read into strings here and callers never see a path into it.
tree_run run_in_tree(const std::vector<placed_file>& files, const std::vector<std::uint8_t>& dvi,
                     std::vector<std::string> switches, const std::map<std::string, std::string>& env = {}) {
  temp_dir dir;
  place_files(dir, files);
  write_file(dir / "t.dvi", dvi);
  switches.push_back("t.dvi");
  tree_run run;
  run.result = run_ninepin(dir.path(), switches, env);
  run.output = read_file(dir / "t.e72");
  run.log_exists = fs::exists(dir / "t.err");
  if (run.log_exists) run.log = read_file(dir / "t.err");
  return run;
}

// The entries are joined in the given order with nothing between them. Comparing the result with
// the whole error text thus checks the order and the number of the warnings as well as their
// wording.
std::string warnings_text(const std::vector<std::string>& warnings) {
  std::string text;
  for (const std::string& w : warnings) text += warning_entry(w, "0");
  return text;
}

// The break inside the message is a bare line feed, without the carriage return that ends the
// other lines. `mag` belongs to the file that was found: 603 wanted and found in folder 120 reads
// as mag 600.
std::string nearest(const std::string& font, int wanted, const std::string& file, int mag) {
  return "Font file [" + font + " [mag " + std::to_string(wanted) +
         "]] could not be opened.\n---using nearest neighbor [" + file + " [mag " + std::to_string(mag) +
         "]] instead.";
}

// The two magnifications can differ for two reasons: the line of the substitution file names a new
// one, as in 603 replaced by 723, or the line applied at a later try of the walk, as in 603
// replaced by a font found at 600.
std::string substituting(const std::string& font, int wanted, const std::string& file, int mag) {
  return "Substituting font file [" + font + " [mag " + std::to_string(wanted) + "]] by [" + file + " [mag " +
         std::to_string(mag) + "]]";
}

std::string bad_line(int line, const std::string& file, const std::string& text) {
  return "fontsub():  Bad font substitution at line " + std::to_string(line) + " in file [" + file + "]: [" +
         text + "]";
}

// Folder 121 is where the first candidate for 603 lies, since 603 / 5 = 120.6 rounds to 121. A
// tree with this file needs neither a neighbour nor a substitution, and its run gives no warning.
const placed_file cmr10_at_603 = {"fonts/121/cmr10.pk", "121/cmr10.pk"};

// The printout of "A" in cmr10 found at once, the reference for cases that end up reading the same font.
const std::string& plain_printout() {
  // The program runs at the first call, and the printout is kept for the rest of the test process,
  // so the many cases that compare with it cost one extra run in total.
  static const std::string printout = run_in_tree({cmr10_at_603}, one_character_dvi(), {"-q"}).output;
  return printout;
}

// Which file was read is told by the ink. Cases copy the fixture 121/cmr10 to the place that
// should be chosen, whatever its folder is called, and several put 145/cmr10 as a decoy where the
// search must not stop. Reading the decoy would change the printout even if the warning looked
// right. New cases should keep to this, as the warning alone does not show which glyphs were
// painted.
struct search_case {
  const char* name;
  std::vector<placed_file> files;
  std::vector<std::string> switches;  // besides -q
  std::vector<std::string> warnings;
  // `other_ink` asks for a page that is neither the plain printout nor blank, so that a page that
  // lost its character does not pass as a different font. Left out of a case, this means
  // `same_as_plain`.
  enum { same_as_plain, other_ink, blank } printout = same_as_plain;
  std::map<std::string, std::string> env = {};
  // The third and fourth numbers of a definition give the scaling. 786432 / 655360 = 1.2, and 603
  // * 1.2 = 723.6, about 724; the family member next to it is 723, so that case finds its font in
  // folder 145. Equal numbers leave the magnification at 603.
  font_def font = font_def{};
};

class font_search_test : public ::testing::TestWithParam<search_case> {};

// The console and the log must hold the same entries. The console has one line more in front, the
// note that the log was created, and a run without warnings creates no log at all. The exit status
// is 0 even when the font is found nowhere.
TEST_P(font_search_test, WarnsExactlyAndPrintsWhatItFound) {
  const search_case& c = GetParam();
  std::vector<std::string> switches = {"-q"};
  switches.insert(switches.end(), c.switches.begin(), c.switches.end());
  tree_run run = run_in_tree(c.files, one_character_dvi(c.font), switches, c.env);
  EXPECT_EQ(run.result.status, 0);
  std::string entries = warnings_text(c.warnings);
  // A font found nowhere adds a closing entry after the warnings, on the console and in the log. A
  // case with a blank page must therefore list at least one warning, or the empty console text
  // expected below would contradict this entry.
  if (c.printout == search_case::blank) entries += missing_fonts_entry(1, "t.dvi", "1");
  EXPECT_EQ(run.result.err, c.warnings.empty() ? "" : "[Log file [t.err] created]\r\n" + entries);
  EXPECT_EQ(run.log_exists, !c.warnings.empty());
  EXPECT_EQ(run.log, entries);
  switch (c.printout) {
    case search_case::same_as_plain:
      EXPECT_EQ(run.output, plain_printout());
      break;
    case search_case::other_ink:
      EXPECT_NE(run.output, plain_printout());
      EXPECT_NE(run.output, blank_page);
      break;
    case search_case::blank:
      EXPECT_EQ(run.output, blank_page);
      break;
  }
}

// The default font directory ends in a forward slash while the search adds the folder with a
// backslash. Names in messages and traces are mixed for that reason, as in "fonts/121\cmr10.pk",
// and must be expected in exactly that form.
const std::string fonts_prefix = "fonts/";
// Serves once as the font directory and once as the font name, to show that neither is cut on the
// way from the switch or the DVI file to the open.
const std::string long_font_folder = "a-font-folder-whose-name-alone-is-longer-than-sixty-three-characters";

// A font's own file is tried before the substitution file at each member: with 120\cmr10 and
// 120\amr10 both present and a line for 600, cmr10 wins at 600. The lone bad line in front of a
// neighbour at 634 is reported twice, for the readings after 603 and after 600; at 634 the file
// opens before a third reading. Where several substitution files are present, those that must lose
// name bmr10, which no tree contains, so reading the wrong one could not give the expected
// warning.
INSTANTIATE_TEST_SUITE_P(
    trees, font_search_test,
    ::testing::Values(
        search_case{"FoundAtOnceSaysNothing", {cmr10_at_603}, {}, {}},
        search_case{"OneStepBelow",
                    {{"fonts/120/cmr10.pk", "121/cmr10.pk"}},
                    {},
                    {nearest("cmr10", 603, fonts_prefix + R"(120\cmr10.pk)", 600)}},
        search_case{"OneStepAbove",
                    {{"fonts/127/cmr10.pk", "121/cmr10.pk"}},
                    {},
                    {nearest("cmr10", 603, fonts_prefix + R"(127\cmr10.pk)", 634)}},
        search_case{"EqualDistanceLowerFirst",
                    {{"fonts/127/cmr10.pk", "145/cmr10.pk"}, {"fonts/120/cmr10.pk", "121/cmr10.pk"}},
                    {},
                    {nearest("cmr10", 603, fonts_prefix + R"(120\cmr10.pk)", 600)}},
        search_case{"NearerAboveBeatsFartherBelow",
                    {{"fonts/127/cmr10.pk", "121/cmr10.pk"}, {"fonts/116/cmr10.pk", "145/cmr10.pk"}},
                    {},
                    {nearest("cmr10", 603, fonts_prefix + R"(127\cmr10.pk)", 634)}},
        search_case{"MissingEverywhere", {}, {}, {missing_font("cmr10")}, search_case::blank},
        search_case{"WantedAt724LookedForAt723",
                    {{"fonts/145/cmr10.pk", "145/cmr10.pk"}},
                    {},
                    {},
                    search_case::other_ink,
                    {},
                    font_def{0, 0, 786432, 655360}},
        search_case{"PxlOnlyInFoldersNamedAfterMag",
                    {{"fonts/600/cmr10.pxl", "603/cmr10.pxl"}, {"fonts/120/cmr10.pk", "121/cmr10.pk"}},
                    {"-eFONTLIST=PXL"},
                    {nearest("cmr10", 603, fonts_prefix + R"(600\cmr10.pxl)", 600)}},
        search_case{"FontlistFromTheEnvironment",
                    {{"fonts/121/cmr10.gf", "121/cmr10.gf"}, {"fonts/120/cmr10.pk", "121/cmr10.pk"}},
                    {},
                    {},
                    search_case::same_as_plain,
                    {{"FONTLIST", "GF"}}},
        search_case{"AreaNeedsNoFontDirectory",
                    {{"121/myfonts/cmr10.pk", "121/cmr10.pk"}},
                    {},
                    {},
                    search_case::same_as_plain,
                    {},
                    font_def{0, 0, 655360, 655360, "myfonts\\", "cmr10"}},
        search_case{"AreaIsNotLookedForUnderTheFontDirectory",
                    {{"fonts/121/myfonts/cmr10.pk", "121/cmr10.pk"}},
                    {},
                    {missing_font(R"(myfonts\cmr10)")},
                    search_case::blank,
                    {},
                    font_def{0, 0, 655360, 655360, "myfonts\\", "cmr10"}},
        search_case{"FontDirectoryLongerThan63Characters",
                    {{long_font_folder + "/121/cmr10.pk", "121/cmr10.pk"}},
                    {"-eTEXFONTS=" + long_font_folder + "\\"},
                    {}},
        search_case{"FontNameLongerThan63Characters",
                    {{"fonts/121/" + long_font_folder + ".pk", "121/cmr10.pk"}},
                    {},
                    {},
                    search_case::same_as_plain,
                    {},
                    font_def{0, 0, 655360, 655360, "", long_font_folder}},
        // Substitution.
        search_case{"SubstitutionByName",
                    {{"fonts/121/amr10.pk", "121/cmr10.pk"}, text_file("texfonts.sub", "cmr10 -> amr10\n")},
                    {},
                    {substituting("cmr10", 603, fonts_prefix + R"(121\amr10.pk)", 603)}},
        search_case{
            "SubstitutionByMagnification",
            {{"fonts/145/cmr10.pk", "145/cmr10.pk"}, text_file("texfonts.sub", "cmr10 603 -> cmr10 723\n")},
            {},
            {substituting("cmr10", 603, fonts_prefix + R"(145\cmr10.pk)", 723)},
            search_case::other_ink},
        search_case{"SubstitutionAppliesOnlyAtItsMagnification",
                    {{"fonts/121/amr10.pk", "145/cmr10.pk"},
                     {"fonts/120/amr10.pk", "121/cmr10.pk"},
                     text_file("texfonts.sub", "cmr10 600 -> amr10 0\n")},
                    {},
                    {substituting("cmr10", 603, fonts_prefix + R"(120\amr10.pk)", 600)}},
        search_case{"SubstitutionOwnFileStillWinsAtALaterTry",
                    {{"fonts/120/cmr10.pk", "121/cmr10.pk"},
                     {"fonts/120/amr10.pk", "145/cmr10.pk"},
                     text_file("texfonts.sub", "cmr10 600 -> amr10 0\n")},
                    {},
                    {nearest("cmr10", 603, fonts_prefix + R"(120\cmr10.pk)", 600)}},
        search_case{
            "SubstitutionCaseBlindWithDots",
            {{"fonts/145/cmr10.pk", "145/cmr10.pk"}, text_file("texfonts.sub", "CMR10.603 -> cmr10.723\n")},
            {},
            {substituting("cmr10", 603, fonts_prefix + R"(145\cmr10.pk)", 723)},
            search_case::other_ink},
        search_case{"SubstituteKeepsTheFontsArea",
                    {{"121/myfonts/amr10.pk", "121/cmr10.pk"},
                     text_file("texfonts.sub", "MYFONTS\\CMR10 -> myfonts\\amr10\n")},
                    {},
                    {substituting(R"(myfonts\cmr10)", 603, R"(121\myfonts\amr10.pk)", 603)},
                    search_case::same_as_plain,
                    {},
                    font_def{0, 0, 655360, 655360, "myfonts\\", "cmr10"}},
        search_case{"SubstituteMissingToo",
                    {text_file("texfonts.sub", "cmr10 -> nofont\n")},
                    {},
                    {missing_font("cmr10")},
                    search_case::blank},
        search_case{"BadLineWithItsNumber",
                    {{"fonts/121/amr10.pk", "121/cmr10.pk"},
                     text_file("texfonts.sub", "% fonts\n\ncmr10 ->\ncmr10 -> amr10\n")},
                    {},
                    {bad_line(3, "texfonts.sub", "cmr10 ->"),
                     substituting("cmr10", 603, fonts_prefix + R"(121\amr10.pk)", 603)}},
        search_case{"BadLineAtEveryReading",
                    {{"fonts/127/cmr10.pk", "121/cmr10.pk"}, text_file("texfonts.sub", "cmr10 ->\n")},
                    {},
                    {bad_line(1, "texfonts.sub", "cmr10 ->"), bad_line(1, "texfonts.sub", "cmr10 ->"),
                     nearest("cmr10", 603, fonts_prefix + R"(127\cmr10.pk)", 634)}},
        search_case{"LongSubstitutionLineHeldWhole",
                    {{"fonts/121/" + long_name + ".pk", "121/cmr10.pk"},
                     text_file("texfonts.sub", "cmr10" + long_blanks + "-> " + long_name + "\n")},
                    {},
                    {substituting("cmr10", 603, fonts_prefix + R"(121\)" + long_name + ".pk", 603)}},
        // The three places of the substitution file, and the first place named after the DVI file.
        search_case{"SubstitutionFileOfTheSwitch",
                    {{"fonts/121/amr10.pk", "121/cmr10.pk"},
                     text_file("my.sub", "cmr10 -> amr10\n"),
                     text_file("t.sub", "cmr10 -> bmr10\n"),
                     text_file("texfonts.sub", "cmr10 -> bmr10\n")},
                    {"-fmy.sub"},
                    {substituting("cmr10", 603, fonts_prefix + R"(121\amr10.pk)", 603)}},
        search_case{"SubstitutionFileNamedAfterTheDviFile",
                    {{"fonts/121/amr10.pk", "121/cmr10.pk"},
                     text_file("t.sub", "cmr10 -> amr10\n"),
                     text_file("texfonts.sub", "cmr10 -> bmr10\n")},
                    {},
                    {substituting("cmr10", 603, fonts_prefix + R"(121\amr10.pk)", 603)}},
        search_case{"SubstitutionFileInTheWorkingDirectory",
                    {{"fonts/121/amr10.pk", "121/cmr10.pk"},
                     text_file("texfonts.sub", "cmr10 -> amr10\n"),
                     text_file("d:/tex/inputs/texfonts.sub", "cmr10 -> bmr10\n")},
                    {},
                    {substituting("cmr10", 603, fonts_prefix + R"(121\amr10.pk)", 603)}},
        search_case{"SubstitutionFileInTheDefaultInputDirectory",
                    {{"fonts/121/amr10.pk", "121/cmr10.pk"},
                     text_file("d:/tex/inputs/texfonts.sub", "cmr10 -> amr10\n")},
                    {},
                    {substituting("cmr10", 603, fonts_prefix + R"(121\amr10.pk)", 603)}},
        search_case{"SubstitutionFileInTexinputs",
                    {{"fonts/121/amr10.pk", "121/cmr10.pk"},
                     text_file("inputs/texfonts.sub", "cmr10 -> amr10\n"),
                     text_file("d:/tex/inputs/texfonts.sub", "cmr10 -> bmr10\n")},
                    {},
                    {substituting("cmr10", 603, fonts_prefix + R"(121\amr10.pk)", 603)},
                    search_case::same_as_plain,
                    {{"TEXINPUTS", "inputs\\"}}},
        search_case{"BadLineNamesThePlaceItWasReadFrom",
                    {{"fonts/121/amr10.pk", "121/cmr10.pk"},
                     text_file("d:/tex/inputs/texfonts.sub", "oops\ncmr10 -> amr10\n")},
                    {},
                    {bad_line(1, R"(d:\tex\inputs\texfonts.sub)", "oops"),
                     substituting("cmr10", 603, fonts_prefix + R"(121\amr10.pk)", 603)}}),
    case_name{});

// ---------------------------------------------------------------------------------------------------------------
// End to end with -d24: which files are tried, in which order.

// The opens of font and substitution files in a -d24 trace, without the DVI, output and log files.
std::vector<std::string> font_opens(const std::string& err) {
  std::vector<std::string> opens;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("%Open [", 0) != 0) continue;
    // The trace ends its lines with a carriage return and a line feed; std::getline removes the
    // line feed alone. Without this step no line would equal the texts made by ok() and failed().
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // "%Open [" has seven characters. Dropping six keeps the bracket, with which the expected
    // texts begin as well.
    std::string rest = line.substr(6);
    // The names are compared in full, so "[t.sub]" stays in the list: it is one of the places of
    // the substitution file. The filter knows the files of a run over t.dvi; for other DVI names
    // the caller has to sort out their opens itself.
    if (rest.rfind("[t.dvi]", 0) == 0 || rest.rfind("[t.e72]", 0) == 0 || rest.rfind("[t.err]", 0) == 0)
      continue;
    opens.push_back(rest);
  }
  return opens;
}

// Font files are opened in mode "rb", which is the default here; substitution files are opened in
// mode "r", which the expectations must state.
std::string ok(const std::string& name, const std::string& mode = "rb") {
  return "[" + name + "] mode [" + mode + "]--[OK]";
}
std::string failed(const std::string& name, const std::string& mode = "rb") {
  return "[" + name + "] mode [" + mode + "]--[FAILED]";
}
// The three places in the order they are tried when no -f switch is given: the file named after
// the DVI file, the one in the working directory and the one in the default input directory. The
// first name fits runs over t.dvi alone.
std::vector<std::string> no_substitution_file() {
  return {failed("t.sub", "r"), failed("texfonts.sub", "r"), failed(R"(d:\tex\inputs\texfonts.sub)", "r")};
}
// Lets a case put its expected opens together from parts. A bare list in braces cannot be an
// operand, so the parts next to the operator are written out as vectors. Both operand types belong
// to std, so argument-dependent lookup would not find this function; it has to be declared in this
// namespace, ahead of its uses.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct trace_case {
  const char* name;
  std::vector<placed_file> files;
  std::vector<std::string> switches;  // besides -q -d24
  // The full list up to the open that succeeded. Since it is compared as a whole, a file that is
  // tried too early, twice or without need fails the case.
  std::vector<std::string> opens;
  font_def font = font_def{};
};

class font_search_trace_test : public ::testing::TestWithParam<trace_case> {};

// Under -d24 the trace shows opens that succeed as well as those that fail, so the list ends with
// the font that was taken. The DVI file sets a single character in one font, and the opens thus
// come from one search.
TEST_P(font_search_trace_test, TriesFilesInOrder) {
  const trace_case& c = GetParam();
  std::vector<std::string> switches = {"-q", "-d24"};
  switches.insert(switches.end(), c.switches.begin(), c.switches.end());
  tree_run run = run_in_tree(c.files, one_character_dvi(c.font), switches);
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(font_opens(run.result.err), c.opens);
}

const std::string f = fonts_prefix;

// Within one member the order is: the font's candidates as FONTLIST has them, then the VF file, at
// the first member alone, then the substitution file, then the candidates of a substitute. A
// format not listed is not opened even if its file is there: "pxl,gf" passes over the PK file in
// folder 121. In the last case the substitution file is consulted after 603 and again after 600,
// yet its open shows once.
INSTANTIATE_TEST_SUITE_P(
    trees, font_search_trace_test,
    ::testing::Values(
        trace_case{"FoundAtOnce", {cmr10_at_603}, {}, {ok(f + R"(121\cmr10.pk)")}},
        trace_case{
            "DefaultOrderPkGfPxl",
            {{"fonts/603/cmr10.pxl", "603/cmr10.pxl"}},
            {},
            {failed(f + R"(121\cmr10.pk)"), failed(f + R"(121\cmr10.gf)"), ok(f + R"(603\cmr10.pxl)")}},
        trace_case{"GfFirst",
                   {cmr10_at_603, {"fonts/121/cmr10.gf", "121/cmr10.gf"}},
                   {"-eFONTLIST=GF-PK"},
                   {ok(f + R"(121\cmr10.gf)")}},
        trace_case{"PxlThenGfAndNoPk",
                   {cmr10_at_603, {"fonts/121/cmr10.gf", "121/cmr10.gf"}},
                   {"-eFONTLIST=pxl,gf"},
                   {failed(f + R"(603\cmr10.pxl)"), ok(f + R"(121\cmr10.gf)")}},
        trace_case{"NeighboursBelowThenAboveAfterTheSubstitutionFile",
                   {{"fonts/127/cmr10.pk", "121/cmr10.pk"}},
                   {"-eFONTLIST=PK"},
                   std::vector<std::string>{failed(f + R"(121\cmr10.pk)"), failed(f + R"(vf\cmr10.vf)")} +
                       no_substitution_file() +
                       std::vector<std::string>{failed(f + R"(120\cmr10.pk)"), ok(f + R"(127\cmr10.pk)")}},
        trace_case{"PxlOnly",
                   {{"fonts/634/cmr10.pxl", "603/cmr10.pxl"}},
                   {"-eFONTLIST=PXL"},
                   std::vector<std::string>{failed(f + R"(603\cmr10.pxl)"), failed(f + R"(vf\cmr10.vf)")} +
                       no_substitution_file() +
                       std::vector<std::string>{failed(f + R"(600\cmr10.pxl)"), ok(f + R"(634\cmr10.pxl)")}},
        trace_case{"AreaWithoutFontDirectory",
                   {{"121/myfonts/cmr10.pk", "121/cmr10.pk"}},
                   {},
                   {ok(R"(121\myfonts\cmr10.pk)")},
                   font_def{0, 0, 655360, 655360, "myfonts\\", "cmr10"}},
        trace_case{
            "SubstituteTriedInPreferenceOrder",
            {{"fonts/145/amr10.gf", "145/cmr10.gf"}, text_file("texfonts.sub", "cmr10 603 -> amr10 723\n")},
            {"-eFONTLIST=PK-GF"},
            {failed(f + R"(121\cmr10.pk)"), failed(f + R"(121\cmr10.gf)"), failed(f + R"(vf\cmr10.vf)"),
             failed("t.sub", "r"), ok("texfonts.sub", "r"), failed(f + R"(145\amr10.pk)"),
             ok(f + R"(145\amr10.gf)")}},
        trace_case{"SubstitutionFileOpenedOnceAndKept",
                   {{"fonts/127/cmr10.pk", "121/cmr10.pk"}, text_file("texfonts.sub", "cmbx10 -> amr10\n")},
                   {"-eFONTLIST=PK"},
                   {failed(f + R"(121\cmr10.pk)"), failed(f + R"(vf\cmr10.vf)"), failed("t.sub", "r"),
                    ok("texfonts.sub", "r"), failed(f + R"(120\cmr10.pk)"), ok(f + R"(127\cmr10.pk)")}}),
    case_name{});

// A substitution file that cannot be found is looked for once in the run, not again for later fonts nor for
// the next DVI file; one that is found is kept open for the whole run.
TEST(font_search_run, SubstitutionFileIsLookedForOncePerRun) {
  for (bool present : {false, true}) {
    temp_dir dir;
    // Both fonts lie one step below the wanted folder 121, so for each of them the search has to
    // go past the reading of the substitution file before it succeeds. Had they been in folder
    // 121, no substitution file would have been looked for.
    place_files(dir, {{"fonts/120/cmr10.pk", "121/cmr10.pk"}, {"fonts/120/cmbx10.pk", "121/cmbx10.pk"}});
    if (present) write_file(dir / "texfonts.sub", std::string("% nothing\n"));
    write_file(dir / "a.dvi", one_character_dvi());
    write_file(dir / "b.dvi", one_character_dvi(font_def{0, 0, 655360, 655360, "", "cmbx10"}));
    run_result r = run_ninepin(dir.path(), {"-q", "-d24", "-eFONTLIST=PK", "a.dvi", "b.dvi"});
    EXPECT_EQ(r.status, 0);
    // The names of the places come from the first DVI file: a.sub is tried and b.sub must not
    // appear, since by the time of b.dvi the question is settled, whether a file was found or not.
    // Filtering for ".sub]" also drops the opens of a.dvi, b.dvi and their output, which
    // font_opens lets through.
    std::vector<std::string> opens;
    for (const std::string& line : font_opens(r.err))
      if (line.find(".sub]") != std::string::npos) opens.push_back(line);
    if (present)
      EXPECT_EQ(opens, (std::vector<std::string>{failed("a.sub", "r"), ok("texfonts.sub", "r")}));
    else
      EXPECT_EQ(opens, (std::vector<std::string>{failed("a.sub", "r"), failed("texfonts.sub", "r"),
                                                 failed(R"(d:\tex\inputs\texfonts.sub)", "r")}));
    // both fonts were still found one step below
    EXPECT_NE(r.err.find(nearest("cmbx10", 603, f + R"(120\cmbx10.pk)", 600)), std::string::npos) << present;
  }
}

// A file missing at every magnification is looked for at all 99, in each allowed format.
TEST(font_search_run, MissingFontTriesEveryMagnificationInEveryFormat) {
  tree_run run = run_in_tree({}, one_character_dvi(), {"-q", "-d16", "-eFONTLIST=GF-PXL"});
  EXPECT_EQ(run.result.status, 0);
  std::vector<std::string> opens = font_opens(run.result.err);
  // 99 members with two formats, one VF file and three places for the substitution file: 198 + 1 +
  // 3 = 202. The places of the substitution file are at indexes 3 to 5, between the VF file and
  // the first neighbour, which is why the candidates for 600 start at index 6.
  ASSERT_EQ(opens.size(), 99u * 2 + 1 + 3);
  EXPECT_EQ(opens[0], failed(f + R"(121\cmr10.gf)"));
  EXPECT_EQ(opens[1], failed(f + R"(603\cmr10.pxl)"));
  EXPECT_EQ(opens[2], failed(f + R"(vf\cmr10.vf)"));  // once: a VF file serves every magnification
  EXPECT_EQ(opens[6], failed(f + R"(120\cmr10.gf)"));
  EXPECT_EQ(opens[7], failed(f + R"(600\cmr10.pxl)"));
  EXPECT_EQ(opens[opens.size() - 2], failed(f + R"(1290\cmr10.gf)"));  // 6450, the last member, comes last
  EXPECT_EQ(opens.back(), failed(f + R"(6450\cmr10.pxl)"));
  // The lower end of the family is reached in the middle of the list, because from 603 there are
  // fewer members below than above. Its exact place is left open here; the order is checked by the
  // unit tests of the walk.
  EXPECT_NE(std::find(opens.begin(), opens.end(), failed(f + R"(167\cmr10.pxl)")), opens.end());
  EXPECT_NE(run.result.err.find(warning_entry(missing_font("cmr10"), "0")), std::string::npos);
  EXPECT_EQ(std::count(opens.begin(), opens.end(), failed(f + R"(vf\cmr10.vf)")), 1);
}

// A font defined again and again: every definition searches as the first one did, with the same open traces
// and warnings in the same order, whether the search found the file, a neighbour, a substitute or nothing.
// The substitution file and the log are opened once in the run, so their opens are left out.
struct repeated_case {
  const char* name;
  std::vector<placed_file> files;
  std::vector<std::string> switches;  // besides -q
};

// The definitions differ in their number alone, so they ask for one and the same font `count`
// times. The page stays empty: the searches come from the definitions and not from painting, and
// the printout does not depend on `count`.
std::vector<std::uint8_t> definitions_only_dvi(int count) {
  std::vector<font_def> fonts;
  for (int k = 1; k <= count; ++k) fonts.push_back(font_def{static_cast<std::uint32_t>(k)});
  dvi_builder b;
  b.bop({1}).eop();
  return b.finish(fonts);
}

// Lines that belong to the run as a whole would appear once however often the font is defined, and
// would spoil the comparison with a multiple of one definition's lines. They are the opens of
// files whose names begin with "t.", the opens of substitution files and the note about the log.
std::vector<std::string> font_message_lines(const std::string& err) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Looking for ".sub] mode" catches the trace of an open but spares the warnings about bad
    // lines, which also name the file yet go on with a colon after the bracket. Those warnings
    // must stay, since they are expected again for each definition.
    if (line.rfind("%Open [t.", 0) == 0 || line.find(".sub] mode") != std::string::npos ||
        line.rfind("[Log file [t.err] created]", 0) == 0)
      continue;
    lines.push_back(line);
  }
  return lines;
}

class repeated_definition_test : public ::testing::TestWithParam<repeated_case> {};

// One run with a single definition gives the pattern, and a run with three must give that pattern
// three times over, line by line. A search answered from memory has to replay its traces and
// warnings to pass.
TEST_P(repeated_definition_test, EveryDefinitionSaysWhatTheFirstSaid) {
  const repeated_case& c = GetParam();
  constexpr int definitions = 3;
  std::vector<std::string> switches = {"-q"};
  switches.insert(switches.end(), c.switches.begin(), c.switches.end());
  tree_run once = run_in_tree(c.files, definitions_only_dvi(1), switches);
  tree_run repeated = run_in_tree(c.files, definitions_only_dvi(definitions), switches);
  // The fonts found nowhere are named once, at the end: one font, however often it was defined.
  std::string making_switches;
  // The closing entry repeats the -e, -m and -g switches in front of the DVI file's name and
  // leaves out the others. With "-q -d16 -eFONTLIST=GF-PXL" it therefore speaks of
  // "-eFONTLIST=GF-PXL t.dvi".
  for (const std::string& word : switches)
    if (word.starts_with("-e") || word.starts_with("-m") || word.starts_with("-g"))
      making_switches += word + " ";
  const std::string missing_at_end = missing_fonts_entry(1, making_switches + "t.dvi", "1");
  EXPECT_EQ(once.result.err.ends_with(missing_at_end), repeated.result.err.ends_with(missing_at_end));
  // The entry comes once per run, so it is taken off both texts before the lines are multiplied.
  // That it ends both texts or neither has been checked just before; after the erasure the
  // difference could no longer be seen.
  for (tree_run* run : {&once, &repeated})
    if (run->result.err.ends_with(missing_at_end))
      run->result.err.erase(run->result.err.size() - missing_at_end.size());
  std::vector<std::string> one = font_message_lines(once.result.err);
  // An empty pattern would equal any number of its copies, and the comparison below would pass
  // without having compared anything.
  ASSERT_FALSE(one.empty());
  std::vector<std::string> expected;
  for (int k = 0; k < definitions; ++k) expected.insert(expected.end(), one.begin(), one.end());
  EXPECT_EQ(font_message_lines(repeated.result.err), expected);
  EXPECT_EQ(repeated.result.status, once.result.status);
  EXPECT_EQ(repeated.output, once.output);
}

INSTANTIATE_TEST_SUITE_P(
    trees, repeated_definition_test,
    ::testing::Values(repeated_case{"FoundAtOnce", {cmr10_at_603}, {"-d24"}},
                      repeated_case{"MissingEverywhere", {}, {"-d16", "-eFONTLIST=GF-PXL"}},
                      repeated_case{"MissingQuietly", {}, {}},
                      repeated_case{"MissingWithBadSubstitutionLines",
                                    {text_file("texfonts.sub", "junk\ncmbx10 603 -> amr10 603\nmore junk\n")},
                                    {"-d24"}},
                      repeated_case{"NearestNeighbour",
                                    {{"d:/tex/fonts/127/cmr10.pk", "121/cmr10.pk"}},
                                    {"-d24", "-eFONTLIST=PK"}},
                      repeated_case{"Substituted",
                                    {{"d:/tex/fonts/145/amr10.gf", "145/cmr10.gf"},
                                     text_file("texfonts.sub", "junk\ncmr10 603 -> amr10 723\n")},
                                    {"-d24", "-eFONTLIST=PK-GF"}},
                      repeated_case{"BufferedWhole", {cmr10_at_603}, {"-a", "-d24"}}),
    case_name{});

// Definitions of one font at one size hold one directory between them until a character is painted: each
// painting definition then holds its own raster, and the printout is that of painting through one definition.
TEST(repeated_definition, PaintingThroughEachDefinitionPrintsAsThroughOne) {
  // The page goes from definition 1 to 2 and back to 1, with a new character after the return.
  // This checks that painting through the second definition leaves the first able to paint both
  // what it had and what it has not yet loaded. The reference page sets the same letters, A, A and
  // B, in one font.
  dvi_builder shared;
  shared.bop({1}).fnt(1, 1).set_char('A').fnt(1, 2).set_char('A').fnt(1, 1).set_char('B').eop();
  dvi_builder single;
  single.bop({1}).fnt(1, 1).set_char('A').set_char('A').set_char('B').eop();
  tree_run two = run_in_tree({cmr10_at_603}, shared.finish({font_def{1}, font_def{2}}), {"-q"});
  tree_run one = run_in_tree({cmr10_at_603}, single.finish({font_def{1}}), {"-q"});
  EXPECT_EQ(two.result.status, 0);
  EXPECT_EQ(two.result.err, one.result.err);
  EXPECT_EQ(two.output, one.output);
  // Equal printouts would also result if both runs had painted nothing. The comparison with a run
  // that has no font files rules that out.
  EXPECT_NE(two.output, run_in_tree({}, single.finish({font_def{1}}), {"-q"}).output);
}

}  // namespace
}  // namespace ninepin
