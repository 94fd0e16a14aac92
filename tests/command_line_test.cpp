// The command line: the switch table with its accepted and refused letters, the -e, -m, -o, -x and -y values
// and their messages, the usage text, the banner, the environment variables and FONTLIST. The switches are
// read both directly through apply_switch() and end to end through the built program.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/run_context.h"
#include "core/settings.h"
#include "dvi_run_support.h"
#include "printer/device.h"
#include "state_support.h"
#include "switches/options.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;
using ninepin::testing::PrintTo;

// --- apply_switch() on its own: the settings that each switch leaves ---

// What a run's switches left: their warnings, said as the run says them, and the settings.
struct switches_read {
  // The text the state's console collected once the warnings were said. The page range cases
  // require it to be empty, and the magnification cases compare it as a whole.
  std::string err;
  // Held by value because the state and the reading are locals of read_switches() and are gone
  // when a test looks at the settings.
  run_settings settings;
};

// Hands each switch to apply_switch() of a fresh reading as the run sequence does, and says its warnings.
switches_read read_switches(const std::vector<std::string>& switches) {
  // A new state for this call, so a case does not start from settings that an earlier case
  // changed.
  fresh_run state;
  // The device is handed in directly instead of through -g. The legal magnifications expected
  // further down go with this 60x72 device.
  switch_reading reading(state.settings, epson_9pin_60x72);
  // A refused switch is thrown as a switch_refusal. It is not caught here, so a switch that a
  // table lists as accepted fails its test through the exception.
  for (const std::string& s : switches) apply_switch(reading, s);
  // apply_switch() only gathers warnings in the reading. They are said afterwards in the order
  // gathered, and this is what puts text into console.error.
  for (const std::string& warning : reading.warnings) report_warning(state.run, warning);
  return {state.console.error, reading.settings};
}

// One or more switches and a check of what they leave. GoogleTest needs test names that are unique
// within a suite and made of letters, digits or underscores, so a new case needs such a name too.
struct setting_case {
  const char* name;
  std::vector<std::string> switches;
  std::function<void(const run_settings&)> check;  // EXPECTs on the settings left
};

// Failures name the case rather than dumping its bytes.
class switch_setting_test : public ::testing::TestWithParam<setting_case> {};

// Warnings are not looked at here, since r.err is unused. A case whose switch also warns would
// still pass on its settings alone.
TEST_P(switch_setting_test, LeavesTheSetting) {
  switches_read r = read_switches(GetParam().switches);
  GetParam().check(r.settings);
}

const std::string long_text = std::string(700, 'q');  // far beyond the 63 and 256 characters of a setting

// The switches of one case go to the same reading in order, and that is what the adding-up and
// later-wins cases rely on: -d8 and -d16 leave 8 + 16 = 24, while -m2 and -M1000 leave 1000. For
// -d264 the low byte of 256 + 8 is 8, and for -d-1 all eight low bits are set, giving 255.
INSTANTIATE_TEST_SUITE_P(
    switches, switch_setting_test,
    ::testing::Values(
        setting_case{
            "A", {"-a"}, [](const run_settings& settings) { EXPECT_TRUE(settings.buffer_font_files); }},
        setting_case{
            "UpperA", {"-A"}, [](const run_settings& settings) { EXPECT_TRUE(settings.buffer_font_files); }},
        setting_case{"B", {"-b"}, [](const run_settings& settings) { EXPECT_TRUE(settings.backwards); }},
        setting_case{"UpperB", {"-B"}, [](const run_settings& settings) { EXPECT_TRUE(settings.backwards); }},
        setting_case{"CWithAnyValue",
                     {"-c", "-c0", "-c3", "-c-1", "-Cxyz"},
                     [](const run_settings& settings) {
                       // The values after -c look like those of -d and -o, so the two settings
                       // where such a number could land by mistake are the ones examined.
                       EXPECT_EQ(settings.debug_flags, 0);
                       EXPECT_TRUE(settings.page_ranges.empty());
                     }},
        setting_case{"DebugBitsAddUp",
                     {"-d8", "-d16"},
                     [](const run_settings& settings) { EXPECT_EQ(settings.debug_flags, 24); }},
        setting_case{"DebugKeepsTheLowByte",
                     {"-d264"},
                     [](const run_settings& settings) { EXPECT_EQ(settings.debug_flags, 8); }},
        setting_case{"DebugMinusOne",
                     {"-d-1"},
                     [](const run_settings& settings) { EXPECT_EQ(settings.debug_flags, 255); }},
        setting_case{"DebugWithoutDigits",
                     {"-d", "-dx"},
                     [](const run_settings& settings) { EXPECT_EQ(settings.debug_flags, 0); }},
        setting_case{"DebugLeadingBlanksAndSign",
                     {"-D  +2", "-d4x"},
                     [](const run_settings& settings) { EXPECT_EQ(settings.debug_flags, 6); }},
        // only the low eight bits of the number count, and 10^20 - 1 ends in eight one bits
        setting_case{"DebugHuge",
                     {"-d99999999999999999999"},
                     [](const run_settings& settings) { EXPECT_EQ(settings.debug_flags, 255); }},
        setting_case{"EnvHelp",
                     {"-eDVIHELP=help me"},
                     [](const run_settings& settings) { EXPECT_EQ(settings.help_command, "help me"); }},
        setting_case{"EnvFontList",
                     {"-eFONTLIST=gf"},
                     [](const run_settings& settings) { EXPECT_EQ(settings.font_formats, "gf"); }},
        setting_case{"EnvFontsAnyCase",
                     {"-etexfonts=c:\\fonts\\"},
                     [](const run_settings& settings) { EXPECT_EQ(settings.font_directory, "c:\\fonts\\"); }},
        setting_case{"EnvInputs",
                     {"-ETeXInPuTs=e:\\in\\"},
                     [](const run_settings& settings) { EXPECT_EQ(settings.input_directory, "e:\\in\\"); }},
        setting_case{"EnvEmptyValue",
                     {"-eTEXFONTS="},
                     [](const run_settings& settings) { EXPECT_EQ(settings.font_directory, ""); }},
        setting_case{"EnvLaterWins",
                     {"-eTEXFONTS=a\\", "-eTEXFONTS=b\\"},
                     [](const run_settings& settings) { EXPECT_EQ(settings.font_directory, "b\\"); }},
        setting_case{"EnvLongValuesWhole",
                     {"-eDVIHELP=" + long_text, "-eTEXINPUTS=" + long_text},
                     [](const run_settings& settings) {
                       EXPECT_EQ(settings.help_command, long_text);
                       EXPECT_EQ(settings.input_directory, long_text);
                     }},
        setting_case{
            "SubstitutionFile",
            {"-fmy.sub"},
            [](const run_settings& settings) { EXPECT_EQ(settings.substitution_file_name, "my.sub"); }},
        setting_case{
            "SubstitutionFileLong",
            {"-F" + long_text},
            [](const run_settings& settings) { EXPECT_EQ(settings.substitution_file_name, long_text); }},
        setting_case{
            "NoLog", {"-l"}, [](const run_settings& settings) { EXPECT_FALSE(settings.log_enabled); }},
        setting_case{
            "NoPreload", {"-P"}, [](const run_settings& settings) { EXPECT_FALSE(settings.preload_fonts); }},
        setting_case{"Quiet", {"-Q"}, [](const run_settings& settings) { EXPECT_TRUE(settings.quiet); }},
        setting_case{"RunLength",
                     {"-r"},
                     [](const run_settings& settings) { EXPECT_TRUE(settings.run_length_encoding); }},
        setting_case{"TAnyValue",
                     {"-t", "-Tx"},
                     [](const run_settings& settings) {
                       EXPECT_FALSE(settings.quiet);
                       EXPECT_EQ(settings.debug_flags, 0);
                     }},
        setting_case{"OffsetX",
                     {"-x-0.5in"},
                     [](const run_settings& settings) { EXPECT_DOUBLE_EQ(settings.x_offset_inches, -0.5); }},
        setting_case{"OffsetY",
                     {"-Y2.54cm"},
                     [](const run_settings& settings) { EXPECT_DOUBLE_EQ(settings.y_offset_inches, 1.0); }},
        setting_case{"OffsetsLaterWins",
                     {"-x1in", "-X2in", "-y3in", "-y1.01in"},
                     [](const run_settings& settings) {
                       // Both letter cases write the same field and the later value replaces the
                       // earlier one. Were they added, x would be 3.0 and not 2.0.
                       EXPECT_DOUBLE_EQ(settings.x_offset_inches, 2.0);
                       EXPECT_DOUBLE_EQ(settings.y_offset_inches, 1.01);
                     }},
        setting_case{"MagnificationStep",
                     {"-m2"},
                     [](const run_settings& settings) { EXPECT_EQ(settings.run_magnification, 868); }},
        setting_case{"MagnificationLaterWins",
                     {"-m2", "-M1000"},
                     [](const run_settings& settings) { EXPECT_EQ(settings.run_magnification, 1000); }},
        setting_case{"TextAfterASwitchLetterIsIgnored",
                     {"-bxyz", "-lq", "-pfoo"},
                     [](const run_settings& settings) {
                       EXPECT_TRUE(settings.backwards);
                       EXPECT_FALSE(settings.log_enabled);
                       EXPECT_FALSE(settings.preload_fonts);
                       // In -lq the q is text after the letter l, not a second switch. Were
                       // letters bundled in one argument, quiet would be on here.
                       EXPECT_FALSE(settings.quiet);
                     }},
        setting_case{"NotASwitchIsIgnored",
                     {"paper", ""},
                     [](const run_settings& settings) { EXPECT_TRUE(settings.page_ranges.empty()); }}),
    case_name());

// --- page ranges as the -o switch reads them ---

struct range_case {
  // A single -o argument and the range it must add. The range is given as first, last and step,
  // with the step as it is stored, after its sign is dropped.
  const char* name;
  std::string argument;
  page_range range;
};

class page_range_test : public ::testing::TestWithParam<range_case> {};

TEST_P(page_range_test, AddsOneRange) {
  switches_read read = read_switches({GetParam().argument});
  // Numbers outside 16 bits are held at the limit without a word: -o65537 becomes page 32767 and
  // no warning appears.
  EXPECT_EQ(read.err, "");
  // An ASSERT, because the next line reads element 0 and must not do so on an empty list.
  ASSERT_EQ(read.settings.page_ranges.size(), 1u);
  const page_range& r = read.settings.page_ranges[0];
  const page_range& e = GetParam().range;
  EXPECT_EQ(r.first, e.first);
  EXPECT_EQ(r.last, e.last);
  EXPECT_EQ(r.step, e.step);
}

// The step keeps its size but loses its sign, and 0 becomes 1, so 1:10:-3 steps by 3. The order of
// first and last stays as typed: 8:3 remains 8 to 3. A step of -32768 ends as 32767, because 32768
// does not fit the signed 16-bit range. Junk is ignored after the second or third number, but
// after the first one just a sign or digits may follow, as in 5-3; the page_number_forms cases
// hold what is refused there.
INSTANTIATE_TEST_SUITE_P(
    ranges, page_range_test,
    ::testing::Values(range_case{"One", "-o5", {5, 5, 1}}, range_case{"UpperO", "-O7", {7, 7, 1}},
                      range_case{"Two", "-o1:5", {1, 5, 1}}, range_case{"Reversed", "-o8:3", {8, 3, 1}},
                      range_case{"ThreeWithNegativeStep", "-o1:10:-3", {1, 10, 3}},
                      range_case{"StepZeroIsOne", "-o1:10:0", {1, 10, 1}},
                      range_case{"FromTheEnd", "-o-1", {-1, -1, 1}}, range_case{"Plus", "-o+2", {2, 2, 1}},
                      range_case{"ToTheLast", "-o2:-1", {2, -1, 1}},
                      range_case{"SignsAndDigitsAfterOne", "-o5-3", {5, 5, 1}},
                      range_case{"JunkAfterTwo", "-o1:5junk", {1, 5, 1}},
                      range_case{"JunkAfterThree", "-o1:5:2junk", {1, 5, 2}},
                      range_case{"FourthNumberIgnored", "-o1:9:2:7", {1, 9, 2}},
                      range_case{"ColonAfterTwo", "-o1:5:", {1, 5, 1}},
                      range_case{"BlanksBeforeNumbers", "-o1: 5", {1, 5, 1}},
                      range_case{"Zero", "-o0", {0, 0, 1}},
                      range_case{"Largest", "-o32767", {32767, 32767, 1}},
                      // beyond 16 bits: held at the end of the field's range, never wrapped onto a real page
                      range_case{"BeyondSixteenBits", "-o65537", {32767, 32767, 1}},
                      range_case{"FarBeyond", "-o4294967297:99999999999999999999", {32767, 32767, 1}},
                      range_case{"FarBelow", "-o-65537:-4294967295", {-32768, -32768, 1}},
                      range_case{"MostNegativeStep", "-o1:9:-32768", {1, 9, 32767}},
                      range_case{"HugeStep", "-o1:9:-99999", {1, 9, 32767}}),
    case_name());

// Ranges are neither sorted nor merged. The page 5 given twice stays in the list twice, at both
// ends.
TEST(page_ranges, EveryOAddsARangeInSwitchOrder) {
  switches_read r = read_switches({"-o5", "-o2", "-o1:3", "-o5"});
  ASSERT_EQ(r.settings.page_ranges.size(), 4u);
  EXPECT_EQ(r.settings.page_ranges[0].first, 5);
  EXPECT_EQ(r.settings.page_ranges[1].first, 2);
  EXPECT_EQ(r.settings.page_ranges[2].last, 3);
  EXPECT_EQ(r.settings.page_ranges[3].first, 5);
}

// --- -m, directly: the run magnification and the two warnings ---

struct magnification_case {
  const char* name;
  std::string argument;
  std::int32_t requested;  // as computed; 0 with `silent`
  std::int32_t legal;
  std::vector<std::int32_t> family;  // the three numbers of the second warning
};

// Builds the exact screen text for a case, so spacing and line ends are part of the check. For -m1
// it asks for 724, resets to 723 and shows the family 720..723..761. The legal value is not always
// the middle number: at the ends of the family it is the outer one, as with 167 in 167..183..201.
std::string magnification_warnings(const magnification_case& c) {
  // An empty family marks a value that is legal as computed, and such a case must stay silent.
  if (c.family.empty()) return "";
  return "\r\noption():  Requested magnification " + std::to_string(c.requested) + " not available.\r\n" +
         "\r\n  Magnification reset to nearest legal value " + std::to_string(c.legal) + " in family .." +
         std::to_string(c.family[0]) + ".." + std::to_string(c.family[1]) + ".." +
         std::to_string(c.family[2]) + "..\r\n";
}

// A small number is a magstep, 603 times 1.2 to that power: -m1 gives 723.6, rounded to 724, and
// since 724 is not legal it is reset to 723 with a warning, while -m2 gives 868.32 and 868 is
// legal. From 16 up the number is the magnification itself, and so is 0, which is not taken as
// step 0. Between 1000 and 1037 the change comes at 2037 / 2 = 1018 in whole numbers: 1018 goes up
// and 1017 goes down. The first entry is also used by index in EachSwitchWarnsAndTheLastOneWins.
const magnification_case magnification_cases[] = {
    {"StepOne", "-m1", 724, 723, {720, 723, 761}},
    {"StepHalf", "-m0.5", 661, 660, {657, 660, 694}},
    {"StepOneAndHalf", "-m1.5", 793, 792, {789, 792, 833}},
    {"StepMinusOne", "-m-1", 503, 502, {500, 502, 528}},
    {"StepSix", "-m6", 1801, 1800, {1792, 1800, 1893}},
    {"StepTwo", "-m2", 0, 868, {}},
    {"StepThree", "-m3", 0, 1042, {}},
    {"StepFour", "-m4", 0, 1250, {}},
    {"StepMinusTwo", "-m-2", 0, 419, {}},
    {"StepMinusHalf", "-m-0.5", 0, 550, {}},
    {"StepFifteen", "-m15", 9290, 6450, {5375, 5888, 6450}},
    {"StepMinusFifteen", "-m-15", 39, 167, {167, 183, 201}},
    {"StepThirteenAndHalf", "-m13.5", 7067, 6450, {5375, 5888, 6450}},
    {"Unity", "-m1000", 0, 1000, {}},
    {"UpperM", "-M1000", 0, 1000, {}},
    {"Default", "-m603", 0, 603, {}},
    {"OneAboveUnity", "-m1001", 1001, 1000, {951, 1000, 1037}},
    {"Seven000", "-m7000", 7000, 6450, {5375, 5888, 6450}},
    {"Hundred", "-m100", 100, 167, {167, 183, 201}},
    {"Zero", "-m0", 0, 167, {167, 183, 201}},
    {"Nothing", "-m", 0, 167, {167, 183, 201}},
    {"ZeroWithPoint", "-m0.0", 0, 167, {167, 183, 201}},
    {"Sixteen", "-m16", 16, 167, {167, 183, 201}},
    {"ThousandWithExponent", "-m1.0e3", 0, 1000, {}},
    {"ExponentWithoutPoint", "-m1e3", 724, 723, {720, 723, 761}},  // read as the integer 1: a magstep
    {"NumberWithFraction", "-m1000.4", 0, 1000, {}},
    {"NumberRoundedUp", "-m999.5", 0, 1000, {}},
    {"Legal1037", "-m1037", 0, 1037, {}},
    {"Midpoint1018", "-m1018", 1018, 1037, {1000, 1037, 1042}},
    {"Below1018", "-m1017", 1017, 1000, {951, 1000, 1037}},
    // integers whose double does not fit 16 bits
    {"JustBeyondSixteenBits", "-m16384", 16384, 6450, {5375, 5888, 6450}},
    {"FarBeyondSixteenBits", "-m99999", 99999, 6450, {5375, 5888, 6450}},
    {"NegativeBeyondSixteenBits", "-m-16384", -16383, 6450, {5375, 5888, 6450}},
    {"Huge", "-m99999999999999999999", 2147483647, 6450, {5375, 5888, 6450}},
    {"HugeWithPoint", "-m1e300.", 2147483647, 6450, {5375, 5888, 6450}},
    {"HugeNegative", "-m-99999999999999999999", -2147483647 - 1, 6450, {5375, 5888, 6450}},
};

class magnification_switch_test : public ::testing::TestWithParam<magnification_case> {};

TEST_P(magnification_switch_test, SnapsToTheFamily) {
  const magnification_case& c = GetParam();
  switches_read r = read_switches({c.argument});
  EXPECT_EQ(r.settings.run_magnification, c.legal);
  // Compared as a whole for the silent cases too, so a warning about a legal value fails as surely
  // as a missing one.
  EXPECT_EQ(r.err, magnification_warnings(c));
}

INSTANTIATE_TEST_SUITE_P(magnifications, magnification_switch_test, ::testing::ValuesIn(magnification_cases),
                         case_name());

// --- end to end: what the program shows for a command line ---

// A directory to run in, with the files a case puts there.
struct run_place {
  // The run starts in this directory, so output and log files written beside the input show up in
  // files().
  temp_dir dir;
  // The program argument is the name the usage text shows, not a file that has to exist: tests
  // pass made-up names such as a slash and 600 letters. The env map is what sets DVIHELP,
  // FONTLIST, TEXFONTS and TEXINPUTS for a run.
  run_result run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
                 const std::string& program = "ninepin") {
    return run_ninepin(dir.path(), args, env, program);
  }
  // Names without their directory, so that a test can compare them with a plain list.
  // Subdirectories are not entered.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
      names.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no specified order, and the comparisons with fixed
    // lists need one.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Without arguments the usage text counts as an error: it goes to the error stream with status 1,
// whereas --help puts its text on standard output with status 0.
TEST(usage, NoArgumentsShowsTheUsageAndWritesNothing) {
  run_place place;
  run_result r = place.run({});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, usage());
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(place.files().empty());
}

// The expected text comes from help_text() itself, so the cases using it check when and where the
// text appears. What it says is examined in HelpHasALineForEverySwitchTaken.
std::string help() {
  fresh_run state;
  return help_text(state.settings, epson_9pin_60x72);
}

// --help and --version answer on standard output wherever they stand, and nothing is translated.
TEST(usage, HelpAndVersionAnswerOnStandardOutput) {
  struct answer_case {
    std::vector<std::string> args;
    std::string out;
  };
  // The second case shows that -q does not silence the answer, and the last one that --version
  // wins over a switch behind it that would otherwise be refused.
  const answer_case cases[] = {
      {{"--help"}, help()},
      {{"-q", "paper", "--help"}, help()},
      {{"--version"}, version_banner},
      {{"paper", "--version", "-zz"}, version_banner},
  };
  for (const answer_case& c : cases) {
    run_place place;
    // A real input lies ready, so the cases that name paper could translate it. The file list
    // checked at the end proves that they did not.
    write_file(place.dir / "paper.dvi", dvi_builder().bop({1}).eop().finish());
    run_result r = place.run(c.args);
    EXPECT_EQ(r.status, 0) << c.args[0];
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.err, "") << c.args[0];
    EXPECT_EQ(place.files(), std::vector<std::string>{"paper.dvi"}) << c.args[0];
  }
}

// --help lists each switch on a line of its own: every letter the switches take, and no other.
TEST(usage, HelpHasALineForEverySwitchTaken) {
  run_place place;
  const std::string text = place.run({"--help"}).out;
  // Searching backwards from position 0 can match at the very start alone, so this tests that the
  // text begins with the banner and the usage line.
  ASSERT_EQ(text.rfind(banner + "Usage: ninepin [SWITCH]... DVIFILE...\r\n", 0), 0u);
  // The default help command, standing on a line of its own because no DVIHELP is set for this
  // run.
  EXPECT_NE(text.find("\r\nman ninepin\r\n"), std::string::npos);
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    // A new reading for each letter, so that what one switch changed cannot influence how the next
    // is judged.
    switch_reading reading(built_in_settings(), epson_9pin_60x72);
    bool taken = true;
    try {
      apply_switch(reading, std::string("-") + letter);
    } catch (const switch_refusal& refusal) {
      // A letter without its value may be refused though the switch exists. A bare -o, for
      // instance, is "not a legal page number switch", which does not contain the phrase sought
      // here, so -o counts as taken. Changing the wording of the refusal for unknown letters would
      // make this test misjudge them.
      taken = refusal.reason.find("is not a legal switch") == std::string::npos;
    }
    // Tied to the start of a line, so that a letter mentioned in running text does not count, nor
    // does --help count as -h.
    const bool listed = text.find(std::string("\r\n-") + letter) != std::string::npos;
    EXPECT_EQ(listed, taken) << "-" << letter;
  }
  // The lists of devices and papers are walked from the program's own tables, so a new entry that
  // the help text leaves out fails here.
  for (const device_description* device : epson_devices)
    EXPECT_NE(text.find(std::string(device->switch_value)), std::string::npos) << device->switch_value;
  // The blank before and the comma after the name keep a short name from being found inside a
  // longer one: "fanfold" does not match within "fanfold-wide".
  for (const paper_description& paper : named_papers)
    EXPECT_NE(text.find(std::string(" ") + std::string(paper.name) + ","), std::string::npos) << paper.name;
}

// The percent signs must reach the screen as they are. If the name or the help command were used
// as a printf format, %s and %d would ask for arguments that nobody passed.
TEST(usage, ShowsTheProgramNameAndTheHelpCommandUnchanged) {
  run_place place;
  run_result r = place.run({}, {{"DVIHELP", "man 100%s %d ninepin"}}, "C:\\BIN\\NP%s.EXE");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, usage("C:\\BIN\\NP%s.EXE", "man 100%s %d ninepin"));
}

// A variable that is set but empty differs from one that is not set: it replaces the built-in "man
// ninepin" instead of falling back to it.
TEST(usage, AnEmptyHelpCommandLeavesAnEmptyLine) {
  run_place place;
  run_result r = place.run({}, {{"DVIHELP", ""}});
  EXPECT_EQ(r.err, usage("ninepin", ""));
}

TEST(usage, ALongProgramNameAndHelpAreShownWhole) {
  run_place place;
  // This local string hides the function help() for the rest of the test.
  const std::string help(2000, 'h');
  const std::string program = "/" + std::string(600, 'p');
  run_result r = place.run({}, {{"DVIHELP", help}}, program);
  EXPECT_EQ(r.err, usage(program, help));
}

// Switches that the program must take without complaint. The quiet field says whether the banner
// is to be missing.
struct accepted_case {
  const char* name;
  std::vector<std::string> switches;
  bool quiet;
};

class accepted_switch_test : public ::testing::TestWithParam<accepted_case> {};

// Only switches and no file: the banner, nothing else, status 0, no file written.
TEST_P(accepted_switch_test, ShowsOnlyTheBanner) {
  run_place place;
  run_result r = place.run(GetParam().switches);
  EXPECT_EQ(r.status, 0);
  // The banner waits until the switches have been read, so a -q in last place, as in the QuietLast
  // case, still holds it back.
  EXPECT_EQ(r.err, GetParam().quiet ? "" : banner);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(place.files().empty());
}

// A case here must not cause a warning, because the error stream has to hold the banner and
// nothing else. That is why -M2 can stand in the list, its 868 being legal, while -m1 could not.
INSTANTIATE_TEST_SUITE_P(
    switches, accepted_switch_test,
    ::testing::Values(accepted_case{"a", {"-a"}, false}, accepted_case{"A", {"-A"}, false},
                      accepted_case{"b", {"-b"}, false}, accepted_case{"B", {"-B"}, false},
                      accepted_case{"c", {"-c"}, false}, accepted_case{"c0", {"-c0"}, false},
                      accepted_case{"c3", {"-c3"}, false}, accepted_case{"cMinus1", {"-c-1"}, false},
                      accepted_case{"C", {"-C2"}, false}, accepted_case{"d8", {"-d8"}, false},
                      accepted_case{"d24", {"-d24"}, false}, accepted_case{"D255", {"-D255"}, false},
                      accepted_case{"eDvihelp", {"-eDVIHELP=x"}, false},
                      accepted_case{"eFontlist", {"-eFONTLIST=xyz"}, false},
                      accepted_case{"eTexfonts", {"-eTEXFONTS=c:\\f\\"}, false},
                      accepted_case{"eTexinputs", {"-Etexinputs=c:\\i\\"}, false},
                      accepted_case{"f", {"-ffoo.sub"}, false}, accepted_case{"F", {"-F"}, false},
                      accepted_case{"l", {"-l"}, false}, accepted_case{"L", {"-L"}, false},
                      accepted_case{"m1000", {"-m1000"}, false}, accepted_case{"M2", {"-M2"}, false},
                      accepted_case{"o1", {"-o1"}, false}, accepted_case{"O1to5", {"-O1:5"}, false},
                      accepted_case{"o3numbers", {"-o1:10:2"}, false}, accepted_case{"p", {"-p"}, false},
                      accepted_case{"P", {"-P"}, false}, accepted_case{"q", {"-q"}, true},
                      accepted_case{"Q", {"-Q"}, true}, accepted_case{"QuietLast", {"-b", "-l", "-q"}, true},
                      accepted_case{"r", {"-r"}, false}, accepted_case{"R", {"-R"}, false},
                      accepted_case{"t", {"-t"}, false}, accepted_case{"T", {"-T"}, false},
                      accepted_case{"x", {"-x1in"}, false}, accepted_case{"X", {"-X2.54CM"}, false},
                      accepted_case{"y", {"-y0pt"}, false}, accepted_case{"Y", {"-Y-3sp"}, false},
                      accepted_case{"Every",
                                    {"-a", "-b", "-c", "-d8", "-eTEXFONTS=x\\", "-ff", "-l", "-m1000", "-o1",
                                     "-p", "-r", "-t", "-x1in", "-y1in"},
                                    false}),
    case_name());

struct refused_case {
  const char* name;
  std::vector<std::string> args;
  std::string message;
  std::string help = "man ninepin";  // as the usage text shows it
};

class refused_switch_test : public ::testing::TestWithParam<refused_case> {};

// The usage text, then the fatal message with the counters 0; no log, no output, status 1.
TEST_P(refused_switch_test, ShowsTheUsageAndEndsTheRun) {
  run_place place;
  // An input that could be translated, so that in the AfterAFile case a file named before the bad
  // switch would leave output behind if files were handled while switches are still being read.
  write_file(place.dir / "paper.dvi", dvi_builder().bop({1}).eop().finish());
  run_result r = place.run(GetParam().args);
  EXPECT_EQ(r.status, 1);
  // The usage text reflects the switches read before the refused one: in HelpChangedBefore, the -e
  // in front of -w has already replaced the help command.
  EXPECT_EQ(r.err, usage("ninepin", GetParam().help) + fatal_text(GetParam().message));
  EXPECT_EQ(place.files(), std::vector<std::string>{"paper.dvi"});
}

// The message repeats the argument whole, not just its letter: -Help is reported as "-Help is not
// a legal switch", and a switch of 1500 letters is not cut short.
refused_case letter(const char* name, const std::string& argument) {
  return {name, {argument}, "option():  " + argument + " is not a legal switch"};
}

// A paper that is not one of the names, not two dimensions, or not one a 9-pin printer can be set up for.
refused_case paper(const char* name, const std::string& argument, const std::string& fault) {
  // The brackets hold the argument as typed. The fault behind the dashes is the text that
  // read_paper_switch() or paper_of_size() gives when there is no paper.
  return {name, {argument}, "option():  Bad switch [" + argument + "]--" + fault};
}

// The names stand in the order of named_papers, because the message is put together by walking
// that table. Adding, renaming or moving a paper there means changing this string as well.
const std::string expected_papers =
    "expected one of: letter a4 legal fanfold fanfold-wide edp or WIDTHxLENGTH";

INSTANTIATE_TEST_SUITE_P(
    papers, refused_switch_test,
    ::testing::Values(
        paper("Empty", "-s", expected_papers), paper("UnknownName", "-sa5", expected_papers),
        paper("NameWithSpace", "-s a4", expected_papers), paper("OneDimension", "-s8.5in", expected_papers),
        paper("NoUnit", "-s8.5x11in", expected_papers), paper("NoLengthUnit", "-s8.5inx11", expected_papers),
        paper("TwoTimes", "-s8inx9inx10in", expected_papers),
        paper("ZeroWidth", "-s0inx11in", "the paper's width and length must be more than 0"),
        paper("NegativeLength", "-s8in-x-11in", expected_papers),
        paper("NegativeWidth", "-s-8inx11in", "the paper's width and length must be more than 0"),
        paper("ZeroLength", "-s8.5inx0mm", "the paper's width and length must be more than 0"),
        paper("NarrowerThanADot", "-s0.0001ptx11in",
              "the paper is narrower than a dot (1/60 in) or shorter than a line (1/216 in)"),
        paper("ShorterThanALine", "-s8.5inx0.3pt",
              "the paper is narrower than a dot (1/60 in) or shorter than a line (1/216 in)"),
        paper("WiderThanTheCarriage", "-s13.7inx11in",
              "the paper is wider than the 13.6 in line of a wide carriage"),
        paper("LongerThanAForm", "-s8.5inx22.1in",
              "the paper is longer than the 22 in form a printer can be set to")),
    case_name());

// The long forms count only when spelled exactly: --helpme, --HELP and --version=1 are refused
// like an unknown letter. The lone dash has no letter at all, and the \xe9 case has a byte above
// 127, which is a negative number where char is signed and so must not be used as a table index as
// it is.
INSTANTIATE_TEST_SUITE_P(
    letters, refused_switch_test,
    ::testing::Values(
        letter("z", "-z"), letter("Z", "-Z"), letter("Lone", "-"), letter("h", "-h"), letter("i", "-i"),
        letter("j", "-j"), letter("k", "-k"), letter("n", "-n"), letter("u", "-u"), letter("v", "-v"),
        letter("w", "-w"), letter("H", "-Help"), letter("Digit0", "-0"), letter("Digit5", "-5"),
        letter("Digits", "-12"), letter("Dash", "--"), letter("Question", "-?"),
        letter("DoubleDashHelpLike", "--helpme"), letter("DoubleDashUpperHelp", "--HELP"),
        letter("DoubleDashVersionLike", "--version=1"), letter("Slash", "-/x"), letter("Equals", "-=1"),
        letter("Blank", "- q"), letter("Eight", "-\xe9"), letter("LongWhole", "-z" + std::string(1500, 'z')),
        refused_case{"AfterAFile", {"paper", "-z"}, "option():  -z is not a legal switch"},
        refused_case{"QuietDoesNotHideUsage", {"-q", "-k"}, "option():  -k is not a legal switch"},
        refused_case{"FirstBadOneEndsIt", {"-j", "-k"}, "option():  -j is not a legal switch"},
        refused_case{"HelpChangedBefore",
                     {"-eDVIHELP=see the manual", "-w"},
                     "option():  -w is not a legal switch",
                     "see the manual"},
        refused_case{"HelpEmptiedBefore", {"-eDVIHELP=", "-w"}, "option():  -w is not a legal switch", ""}),
    case_name());

// Each value brings its leading blank, so the string can follow "expected one of:" directly. The
// order is part of what is compared.
const std::string expected_devices =
    " -g60x72 -g72x72 -g120x72 -g240x72 -g120x216 -g240x216 -g180x180 -g360x180 -g360x360";

// The switch shown is passed separately because it need not be the first argument: for -z followed
// by -g9x9 the message is about -g9x9.
refused_case device(const char* name, std::vector<std::string> args, const std::string& shown) {
  return {name, std::move(args),
          "option():  Bad switch [" + shown + "]--expected one of:" + expected_devices};
}

// The device is chosen before the other switches are read, so a bad -g is the first complaint wherever it
// stands, and its usage text shows the original device.
INSTANTIATE_TEST_SUITE_P(device_forms, refused_switch_test,
                         ::testing::Values(device("Bare", {"-g"}, "-g"), device("UpperBare", {"-G"}, "-G"),
                                           device("ResolutionAcrossOnly", {"-g240"}, "-g240"),
                                           device("UnknownDensity", {"-g240x144"}, "-g240x144"),
                                           device("TrailingText", {"-g240x216x"}, "-g240x216x"),
                                           device("Blank", {"-g 60x72"}, "-g 60x72"),
                                           device("Word", {"-ghigh"}, "-ghigh"),
                                           device("LaterBadOne", {"-g240x216", "-g60"}, "-g60"),
                                           device("BeforeOtherBadSwitches", {"-z", "-g9x9"}, "-g9x9")),
                         case_name());

// Written with leading blanks like the device list, and likewise compared with its order.
const std::string expected_names = " DVIHELP FONTLIST TEXFONTS TEXINPUTS";

// The text is split at its last equals sign, and what stands before it must be one of the four
// names in full. For -eTEXFONTS=a=b the name is therefore "TEXFONTS=a", and the brackets show just
// that part. Neither a prefix such as TEX nor a longer name such as DVIHELPS will do. Without an
// equals sign there is no name to judge, so the message asks for the form instead.
INSTANTIATE_TEST_SUITE_P(
    environment_forms, refused_switch_test,
    ::testing::Values(
        refused_case{
            "NoEquals", {"-eDVIHELP"}, "option():  Bad switch [-eDVIHELP]--expected -eENVNAME=value"},
        refused_case{"Bare", {"-e"}, "option():  Bad switch [-e]--expected -eENVNAME=value"},
        refused_case{"UpperBare", {"-E"}, "option():  Bad switch [-E]--expected -eENVNAME=value"},
        refused_case{
            "UnknownName", {"-eFOO=1"}, "option():  Bad switch [-eFOO]--expected one of:" + expected_names},
        refused_case{"EqualsInValue",
                     {"-eTEXFONTS=a=b"},
                     "option():  Bad switch [-eTEXFONTS=a]--expected one of:" + expected_names},
        refused_case{"NoName", {"-e=x"}, "option():  Bad switch [-e]--expected one of:" + expected_names},
        refused_case{"NameTooLong",
                     {"-eDVIHELPS=x"},
                     "option():  Bad switch [-eDVIHELPS]--expected one of:" + expected_names},
        refused_case{
            "NamePrefix", {"-eTEX=x"}, "option():  Bad switch [-eTEX]--expected one of:" + expected_names},
        refused_case{"BlankInName",
                     {"-e DVIHELP=x"},
                     "option():  Bad switch [-e DVIHELP]--expected one of:" + expected_names},
        refused_case{
            "LongName",
            {"-e" + std::string(900, 'N') + "=v"},
            "option():  Bad switch [-e" + std::string(900, 'N') + "]--expected one of:" + expected_names}),
    case_name());

// The message shows the point where reading stopped. Once a first number has been read, only the
// rest is shown: "x" for -o5x and "::3" for -o1::3. When there is no first number, the whole
// switch is shown, as for -oall. In BlankAfterOne the rest is a single blank, which makes four
// blanks in a row: two after the colon, the rest itself, and one before "is".
INSTANTIATE_TEST_SUITE_P(
    page_number_forms, refused_switch_test,
    ::testing::Values(
        refused_case{"TrailingColon", {"-o5:"}, "option():  : is not a legal page number switch"},
        refused_case{"LetterAfterOne", {"-o5x"}, "option():  x is not a legal page number switch"},
        refused_case{"BlankAfterOne", {"-o5 "}, "option():    is not a legal page number switch"},
        refused_case{"EmptySecond", {"-o1::3"}, "option():  ::3 is not a legal page number switch"},
        refused_case{"LetterSecond", {"-o1:x"}, "option():  :x is not a legal page number switch"},
        refused_case{"PointAfterOne", {"-o1.5"}, "option():  .5 is not a legal page number switch"},
        refused_case{"Nothing", {"-o"}, "option():  -o is not a legal page number switch"},
        refused_case{"UpperNothing", {"-O"}, "option():  -O is not a legal page number switch"},
        refused_case{"Letters", {"-oall"}, "option():  -oall is not a legal page number switch"},
        refused_case{"ColonFirst", {"-o:5"}, "option():  -o:5 is not a legal page number switch"},
        refused_case{"SignOnly", {"-o-"}, "option():  -o- is not a legal page number switch"},
        refused_case{"TwoSigns", {"-o+-3"}, "option():  -o+-3 is not a legal page number switch"},
        refused_case{"LongJunk",
                     {"-o5" + std::string(800, 'j')},
                     "option():  " + std::string(800, 'j') + " is not a legal page number switch"}),
    case_name());

// Gives -o1, -o2 and so on up to n, so the page number in a switch also tells its place in the
// row. A message that names -o258 thus names the 258th switch.
std::vector<std::string> many_ranges(int n) {
  std::vector<std::string> switches;
  for (int i = 1; i <= n; ++i) switches.push_back("-o" + std::to_string(i));
  return switches;
}

// The largest number of ranges that is still taken. With no file given, a successful run shows the
// banner alone.
TEST(page_ranges, TwoHundredFiftySevenAreAccepted) {
  run_place place;
  run_result r = place.run(many_ranges(257));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, banner);
}

TEST(page_ranges, TheTwoHundredFiftyEighthEndsTheRunNamingTheLimit) {
  run_place place;
  std::vector<std::string> switches = many_ranges(258);
  // One more switch behind the one that is too many. The message must still name -o258, which
  // shows that reading stops at the first excess range.
  switches.push_back("-o259");
  run_result r = place.run(switches);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            usage() + fatal_text("option():  -o258 is one page range too many: at most 257 -o switches "
                                 "are allowed"));
}

// -m end to end: the warnings come before the banner, and the run prints at the snapped magnification.
class magnification_run_test : public ::testing::TestWithParam<magnification_case> {};

// Runs the table of SnapsToTheFamily through the whole program, so reading a switch directly and
// reading it from a command line must give the same numbers.
TEST_P(magnification_run_test, WarnsBeforeTheBannerAndUsesTheLegalNumber) {
  const magnification_case& c = GetParam();
  run_place place;
  write_file(place.dir / "t.dvi", dvi_builder().bop({1}).eop().finish());
  run_result r = place.run({c.argument, "t"});
  EXPECT_EQ(r.status, 0);
  // The warnings stand first because the banner is held back until the switches are read. The
  // magnification line shows the legal value, also where nothing was warned about: for -m2 it
  // reads 868.
  EXPECT_EQ(r.err, magnification_warnings(c) + banner +
                       crlf({"[Input from DVI file t.dvi]", "[Output on file t.e72]", "[1 pages]",
                             "[" + std::to_string(c.legal) + " magnification]", "[1{1}]  [OK]"}));
  // warnings while switches are read go to the screen only
  EXPECT_FALSE(fs::exists(place.dir / "t.err"));
}

INSTANTIATE_TEST_SUITE_P(magnifications, magnification_run_test, ::testing::ValuesIn(magnification_cases),
                         case_name());

TEST(magnification, EachSwitchWarnsAndTheLastOneWins) {
  run_place place;
  run_result r = place.run({"-m1", "-m1001", "-m2"});
  EXPECT_EQ(r.status, 0);
  // Index 0 must stay the -m1 case of the table. The second set of numbers is for -m1001, whose
  // name and argument are left empty because the text does not use them. Nothing is expected for
  // -m2, which is legal.
  EXPECT_EQ(r.err, magnification_warnings(magnification_cases[0]) +
                       magnification_warnings({"", "", 1001, 1000, {951, 1000, 1037}}) + banner);
}

// -x and -y: a value that does not end in a unit ends the run without the usage text.
struct dimension_case {
  const char* name;
  std::vector<std::string> args;
  std::string shown;  // the dimension string in the brackets
};

class dimension_switch_test : public ::testing::TestWithParam<dimension_case> {};

// The run ends while switches are being read, so neither the banner nor the usage text comes
// before the message. It is shown under -q as well, as the QuietToo case requires.
TEST_P(dimension_switch_test, EndsTheRunWithTheDimensionMessage) {
  run_place place;
  run_result r = place.run(GetParam().args);
  EXPECT_EQ(r.status, 1);
  // The message spans two lines, and the line ends inside it are plain \n, unlike the \r\n of the
  // warnings and the usage text.
  EXPECT_EQ(r.err, fatal_text("inch():  Unrecognized dimension string [" + GetParam().shown +
                              "];\nexpected one of bp, cc, cm, dd, in, mm, pc, pt or sp\n"));
  EXPECT_TRUE(place.files().empty());
}

// A dimension is a plain decimal number with a unit directly behind it and nothing else. A blank
// between them, a longer word such as inch, or an exponent as in 1e2in is refused, though -m
// accepts 1.0e3. The brackets show the value as typed without the switch letter, however long it
// is.
INSTANTIATE_TEST_SUITE_P(
    dimensions, dimension_switch_test,
    ::testing::Values(dimension_case{"NoUnit", {"-x1"}, "1"}, dimension_case{"Blank", {"-y1 in"}, "1 in"},
                      dimension_case{"LongerWord", {"-x1inch"}, "1inch"}, dimension_case{"Empty", {"-y"}, ""},
                      dimension_case{"Exponent", {"-X1e2in"}, "1e2in"},
                      dimension_case{"Pixels", {"-Y3px"}, "3px"},
                      dimension_case{"QuietToo", {"-q", "-x2furlong"}, "2furlong"},
                      dimension_case{
                          "LongWhole", {"-x1" + std::string(700, 'u')}, "1" + std::string(700, 'u')}),
    case_name());

// --- the banner and -q with a file ---

std::vector<std::uint8_t> one_blank_page() {
  // The page holds nothing between its beginning and its end, so its printed form is blank_page,
  // which the tests use to recognise a page without ink.
  return dvi_builder().bop({1}).eop().finish();
}

TEST(banner, QuietAnywhereSuppressesEveryProgressLine) {
  // -q is tried before and after the file name. It works in both places because files are handled
  // after the last switch has been read.
  for (const auto& args : std::vector<std::vector<std::string>>{{"-q", "t"}, {"t", "-q"}, {"t", "-Q"}}) {
    run_place place;
    write_file(place.dir / "t.dvi", one_blank_page());
    run_result r = place.run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "") << args[0];
    // Quiet concerns the messages alone: the output file must still be written in full.
    EXPECT_EQ(read_file(place.dir / "t.e72"), blank_page);
  }
}

// The switch behind the file name still takes part. With a single page, -b has no other order to
// show, so the lines are those of a plain run, at the 603 that applies without -m.
TEST(banner, ComesAfterTheSwitchesAndBeforeTheFile) {
  run_place place;
  write_file(place.dir / "t.dvi", one_blank_page());
  run_result r = place.run({"t", "-b"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, banner + crlf({"[Input from DVI file t.dvi]", "[Output on file t.e72]", "[1 pages]",
                                  "[603 magnification]", "[1{1}]  [OK]"}));
}

TEST(run_length, ItsNoticeFollowsTheFileLinesUnlessQuiet) {
  run_place place;
  write_file(place.dir / "t.dvi", one_blank_page());
  run_result r = place.run({"-r", "t"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, banner + crlf({"[Input from DVI file t.dvi]", "[Output on file t.e72]",
                                  "[Run-length encoding of output file]", "[1 pages]", "[603 magnification]",
                                  "[1{1}]  [OK]"}));
  // Runs again in the same directory, so the output of the first run already exists. The
  // run-length notice must vanish under -q like the other progress lines.
  EXPECT_EQ(place.run({"-r", "-q", "t"}).err, "");
}

// --- switches that must not change the printed output ---

// A page with rules near the top left corner, so that any change of the offsets moves ink.
std::vector<std::uint8_t> ruled_page() {
  // Putting a rule does not move the current position in DVI, so the move to the right counts from
  // the start of the first rule. The two rules differ in shape and place.
  dvi_builder b;
  b.bop({1})
      .down(655360 * 3)
      .put_rule(655360, 655360 * 20)
      .right(655360 * 5)
      .put_rule(655360 * 2, 65536 * 7)
      .eop();
  return b.finish();
}

// Prints the ruled page in a directory of its own and gives back the bytes of the output. The
// status check does not stop the function, so a failed run is reported with its messages and the
// caller still gets whatever was written.
std::string printed(const std::vector<std::string>& switches) {
  run_place place;
  write_file(place.dir / "t.dvi", ruled_page());
  std::vector<std::string> args = switches;
  args.push_back("t");
  run_result r = place.run(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return read_file(place.dir / "t.e72");
}

TEST(output_switches, CopiesTimeAndBufferingChangeNothing) {
  const std::string plain = printed({"-q"});
  // Together with the next line this guards the comparisons below: were the plain output empty or
  // a blank page, the switches would seem to change nothing without proving it.
  ASSERT_NE(plain, "");
  ASSERT_NE(plain, blank_page);
  for (const auto& s : std::vector<std::string>{"-c0", "-c3", "-c-1", "-c", "-t", "-a", "-l", "-p", "-d32"})
    EXPECT_EQ(printed({"-q", s}), plain) << s;
}

TEST(output_switches, OffsetsOfOneInchInEveryUnitPrintAsTheDefault) {
  const std::string plain = printed({"-q"});
  // An offset is cut down to whole dots, 60 to the inch across and 72 down. So 1.016in is 60.96
  // dots and still counts as 60, and 1.0138in down is 72.99 and counts as 72. Values must
  // therefore not fall below an inch, or a dot is lost: 6.03pc is 72.36pt, slightly more than the
  // 72.27pt of an inch. The 4736286.72sp are 72.27 times 65536.
  for (const auto& s : std::vector<std::string>{
           "-x1in", "-x2.54cm", "-x72.27pt", "-x72bp", "-x25.4mm", "-x4736286.72sp", "-x1.01in", "-x1.016in",
           "-y1in", "-y2.54CM", "-y72BP", "-y1.01in", "-y1.0138in", "-x6.03pc", "-x5.63cc", "-x67.55dd"})
    EXPECT_EQ(printed({"-q", s}), plain) << s;
}

// The counterpart of the test above: these values fall on another whole dot than the default of
// one inch both ways.
TEST(output_switches, OffsetsThatMoveADotChangeTheOutput) {
  const std::string plain = printed({"-q"});
  // 61.2 dots across, 73.4 dots down, none, and half an inch back
  for (const auto& s :
       std::vector<std::string>{"-x1.02in", "-y1.02in", "-x0in", "-y0in", "-x-0.5in", "-y2in"})
    EXPECT_NE(printed({"-q", s}), plain) << s;
  EXPECT_EQ(printed({"-q", "-x-0.5in", "-x1in"}), plain);  // the later switch wins
}

// Offsets of more dots than 16 bits hold put every mark off the page; wrapped around, they would come out as
// an offset of a few dots.
TEST(output_switches, OffsetsBeyondSixteenBitsLeaveThePageBlank) {
  // Shows first that an offset of two dots leaves ink on the page. The test needs this, because
  // the large offsets below are chosen to wrap around to two dots.
  ASSERT_NE(printed({"-q", "-x0.0334in"}), blank_page);  // two dots across
  ASSERT_NE(printed({"-q", "-y0.028in"}), blank_page);   // two dots down
  // 1092.3 in times 60 and 910.25 in times 72 are both 65538 dots, which is 65536 + 2 and would
  // wrap around to 2 in 16 bits. The negative values do the same for -2. The number of 400 nines
  // is beyond the largest double, about 1.8e308. Failures show just the first twelve characters of
  // a switch.
  for (const auto& s : std::vector<std::string>{"-x1092.3in", "-x-1092.3in", "-y910.25in", "-y-910.25in",
                                                "-x" + std::string(400, '9') + "in"})
    EXPECT_EQ(printed({"-q", s}), blank_page) << s.substr(0, 12);
}

// --- FONTLIST ---

const std::string fontlist_message =
    "dvifile():  FONTLIST does not define at least one of GF, PK, or PXL fonts";

// The environment is applied to the run and the switches follow on the command line, so a case can
// set one against the other.
struct fontlist_case {
  const char* name;
  std::map<std::string, std::string> env;
  std::vector<std::string> switches;
  bool accepted;
};

class fontlist_test : public ::testing::TestWithParam<fontlist_case> {};

TEST_P(fontlist_test, IsCheckedAtTheFirstFileBeforeAnyFileIsOpened) {
  run_place place;
  write_file(place.dir / "a.dvi", one_blank_page());
  write_file(place.dir / "b.dvi", one_blank_page());
  std::vector<std::string> args = GetParam().switches;
  // -d24 is 8 + 16, which traces file opens that succeed and those that fail. A refused run must
  // show no trace line at all, so even a failed attempt to open a file would break the exact
  // comparison below.
  args.insert(args.end(), {"-d24", "a", "b"});
  run_result r = place.run(args, GetParam().env);
  if (GetParam().accepted) {
    EXPECT_EQ(r.status, 0) << r.err;
    // The output of the second file shows that the run went through both and did not stop after
    // the first.
    EXPECT_TRUE(fs::exists(place.dir / "b.e72"));
    return;
  }
  EXPECT_EQ(r.status, 1);
  // no open is traced: neither file is touched
  EXPECT_EQ(r.err, banner + fatal_text(fontlist_message));
  // Neither an output file nor a log has appeared beside the two inputs.
  EXPECT_EQ(place.files(), (std::vector<std::string>{"a.dvi", "b.dvi"}));
}

// One of the three names is enough, in either letter case and even inside a word, as in
// usepxlplease, but its letters must stand together: "P K G F P X L" is refused. The -e switch
// replaces the variable in both directions, and an empty value counts as a list without formats,
// not as a return to the default.
INSTANTIATE_TEST_SUITE_P(
    fontlists, fontlist_test,
    ::testing::Values(
        fontlist_case{"Default", {}, {}, true}, fontlist_case{"LowerPkGf", {{"FONTLIST", "pk-gf"}}, {}, true},
        fontlist_case{"GfOnly", {{"FONTLIST", "gf"}}, {}, true},
        fontlist_case{"PxlInsideAWord", {{"FONTLIST", "usepxlplease"}}, {}, true},
        fontlist_case{"Xyz", {{"FONTLIST", "xyz"}}, {}, false},
        fontlist_case{"Empty", {{"FONTLIST", ""}}, {}, false},
        fontlist_case{"SpacedLetters", {{"FONTLIST", "P K G F P X L"}}, {}, false},
        fontlist_case{"SwitchOverridesGoodVariable", {{"FONTLIST", "PK"}}, {"-eFONTLIST=xyz"}, false},
        fontlist_case{"SwitchOverridesBadVariable", {{"FONTLIST", "xyz"}}, {"-efontlist=gf"}, true},
        fontlist_case{"SwitchEmpties", {}, {"-eFONTLIST="}, false}),
    case_name());

// --- the environment variables and -e, seen through the file opens they lead to ---

std::vector<std::string> lines_of(const std::string& text) {
  // Splits at \r\n and leaves the line ends out. Text that ends in \r\n gives no empty line at the
  // end, and empty text gives no lines.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    // A last line without a line end runs to the end of the text. The start then moves two past
    // it, which ends the loop.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Compares whole lines, so a trace line that merely contains the wanted text does not count.
bool has_line(const std::string& text, const std::string& line) {
  for (const std::string& l : lines_of(text))
    if (l == line) return true;
  return false;
}

// pages.dvi uses cmr10 at 120.6 dpi; its file is fonts/121/cmr10.pk under the font directory.
struct font_place : run_place {
  // The base class has made its directory before this body runs, so the copy has a place to go. A
  // failed copy throws and so fails the test.
  font_place() { fs::copy_file(fixtures_dir / "dvi" / "pages.dvi", dir / "pages.dvi"); }
};

const std::string fixture_fonts = (fixtures_dir / "fonts").string() + "/";

TEST(environment, TexfontsNamesTheFontDirectory) {
  font_place place;
  run_result r = place.run({"-q", "-d8", "-o1", "pages"}, {{"TEXFONTS", fixture_fonts}});
  EXPECT_EQ(r.status, 0) << r.err;
  // The traced name has a backslash after 121, although the file on disk lies at
  // fonts/121/cmr10.pk. The expected text must keep the backslash, and the [OK] shows that the
  // file was found nevertheless.
  EXPECT_TRUE(has_line(r.err, "%Open [" + fixture_fonts + "121\\cmr10.pk] mode [rb]--[OK]")) << r.err;
  EXPECT_FALSE(fs::exists(place.dir / "pages.err")) << r.err;
}

// Tried in both directions: first the switch holds the good directory and the variable a useless
// one, then the other way round. A program that simply took whichever directory works would fail
// the second run.
TEST(environment, TheSwitchOverridesTexfonts) {
  font_place place;
  run_result r =
      place.run({"-q", "-d8", "-o1", "-eTEXFONTS=" + fixture_fonts, "pages"}, {{"TEXFONTS", "/nowhere/"}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has_line(r.err, "%Open [" + fixture_fonts + "121\\cmr10.pk] mode [rb]--[OK]")) << r.err;

  // -d16 is used here instead of -d8 because this run has to show an open that fails.
  run_result other =
      place.run({"-q", "-d16", "-o1", "-eTEXFONTS=/nowhere/", "pages"}, {{"TEXFONTS", fixture_fonts}});
  EXPECT_TRUE(has_line(other.err, "%Open [/nowhere/121\\cmr10.pk] mode [rb]--[FAILED]")) << other.err;
  EXPECT_FALSE(has_line(other.err, "%Open [" + fixture_fonts + "121\\cmr10.pk] mode [rb]--[FAILED]"));
}

// The first format in the list that can be opened is used, and the other must not be opened as
// well. Both runs have a font in either format to choose from, so the order in FONTLIST decides.
TEST(environment, FontlistOrdersTheFormatsTried) {
  font_place place;
  run_result gf =
      place.run({"-q", "-d24", "-o1", "pages"}, {{"TEXFONTS", fixture_fonts}, {"FONTLIST", "gf-pk"}});
  EXPECT_EQ(gf.status, 0) << gf.err;
  EXPECT_TRUE(has_line(gf.err, "%Open [" + fixture_fonts + "121\\cmr10.gf] mode [rb]--[OK]")) << gf.err;
  EXPECT_FALSE(has_line(gf.err, "%Open [" + fixture_fonts + "121\\cmr10.pk] mode [rb]--[OK]"));
  // Kept in memory before the second run, which writes its output under the same name.
  const std::string from_gf = read_file(place.dir / "pages.e72");

  run_result pk =
      place.run({"-q", "-d24", "-o1", "pages"}, {{"TEXFONTS", fixture_fonts}, {"FONTLIST", "pk-gf"}});
  EXPECT_EQ(pk.status, 0) << pk.err;
  EXPECT_TRUE(has_line(pk.err, "%Open [" + fixture_fonts + "121\\cmr10.pk] mode [rb]--[OK]")) << pk.err;
  EXPECT_FALSE(has_line(pk.err, "%Open [" + fixture_fonts + "121\\cmr10.gf] mode [rb]--[OK]"));
  // the same font in either format prints the same page
  EXPECT_EQ(read_file(place.dir / "pages.e72"), from_gf);
  // Two blank pages would also be equal, so the page must be shown to carry ink.
  EXPECT_NE(from_gf, blank_page);
}

// None of the fonts is found, and the run must still end with status 0. The directory for PK and
// GF is 121, the 120.6 dpi rounded, while PXL uses five times the resolution: 5 * 120.6 = 603.
// has_line() does not look at the order of the attempts.
TEST(environment, WithoutVariablesTheBuiltInPlacesAreTried) {
  font_place place;
  run_result r = place.run({"-q", "-d16", "-o1", "pages"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has_line(r.err, "%Open [fonts/121\\cmr10.pk] mode [rb]--[FAILED]")) << r.err;
  EXPECT_TRUE(has_line(r.err, "%Open [fonts/121\\cmr10.gf] mode [rb]--[FAILED]"));
  EXPECT_TRUE(has_line(r.err, "%Open [fonts/603\\cmr10.pxl] mode [rb]--[FAILED]"));
  // the substitution file: named after the DVI file, then in the current directory, then under TEXINPUTS
  EXPECT_TRUE(has_line(r.err, "%Open [pages.sub] mode [r]--[FAILED]"));
  EXPECT_TRUE(has_line(r.err, "%Open [texfonts.sub] mode [r]--[FAILED]"));
  EXPECT_TRUE(has_line(r.err, "%Open [d:\\tex\\inputs\\texfonts.sub] mode [r]--[FAILED]"));
}

TEST(environment, TexinputsAndItsSwitchNameTheThirdSubstitutionPlace) {
  font_place place;
  run_result r = place.run({"-q", "-d16", "-o1", "pages"}, {{"TEXINPUTS", "/inputs/"}});
  EXPECT_TRUE(has_line(r.err, "%Open [/inputs/texfonts.sub] mode [r]--[FAILED]")) << r.err;
  run_result s =
      place.run({"-q", "-d16", "-o1", "-eTEXINPUTS=/other/", "pages"}, {{"TEXINPUTS", "/inputs/"}});
  EXPECT_TRUE(has_line(s.err, "%Open [/other/texfonts.sub] mode [r]--[FAILED]")) << s.err;
  // The value of the switch replaces that of the variable; the old place is not tried in addition.
  EXPECT_FALSE(has_line(s.err, "%Open [/inputs/texfonts.sub] mode [r]--[FAILED]"));
}

TEST(environment, TheSubstitutionSwitchNamesTheFirstPlace) {
  font_place place;
  run_result r = place.run({"-q", "-d16", "-o1", "-fmine.sub", "pages"});
  EXPECT_TRUE(has_line(r.err, "%Open [mine.sub] mode [r]--[FAILED]")) << r.err;
  // The name given with -f takes the place of the one derived from the DVI file, so pages.sub must
  // not be looked for at all.
  EXPECT_FALSE(has_line(r.err, "%Open [pages.sub] mode [r]--[FAILED]"));
}

TEST(environment, DvihelpAndItsSwitchAreShownByTheUsage) {
  run_place place;
  // -z is there to bring up the usage text. In the second run the -e has to stand before it,
  // because reading ends at the refused switch.
  EXPECT_EQ(place.run({"-z"}, {{"DVIHELP", "info ninepin"}}).err,
            usage("ninepin", "info ninepin") + fatal_text("option():  -z is not a legal switch"));
  EXPECT_EQ(place.run({"-eDVIHELP=from the switch", "-z"}, {{"DVIHELP", "info ninepin"}}).err,
            usage("ninepin", "from the switch") + fatal_text("option():  -z is not a legal switch"));
}

}  // namespace
}  // namespace ninepin
