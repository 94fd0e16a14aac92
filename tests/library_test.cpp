// ninepin as a library: translate() with its input from memory or a stream and its output and messages in
// sinks says and writes exactly what the program does, and every run starts clean, whatever ran before it.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "core/messages.h"
#include "driver/translate.h"
#include "dvi_builder.h"
#include "dvi_run_support.h"
#include "platform/console.h"
#include "platform/stream.h"
#include "printer/device.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

// What one run leaves, whether it came from translate() or from the program, so that the two can
// be compared field by field. The status of -1 stands until a run fills it in.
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
  const in_process_run run = translate_words(words, dvi);
  return {run.result.status, run.result.err, run.result.out, run.printout};
}

// The program on the same file, in a directory of its own; -l keeps both from writing a log.
library_run run_binary(const std::vector<std::string>& switches, const fs::path& dvi) {
  // The braces below fill library_run in the order of its fields: status, err, out, printout.
  dvi_run run = run_on_dvi(file_bytes(dvi), switches);
  return {run.result.status, run.result.err, run.result.out, run.output};
}

// The same switches go to the library and to the program; name becomes part of the test's name.
struct library_case {
  std::string name;
  fs::path dvi;
  std::vector<std::string> switches;
};

class library_test : public ::testing::TestWithParam<library_case> {};

// The program's run is the expected value, so a change that alters both alike passes here; this
// test guards their agreement, not the content of the printout.
TEST_P(library_test, BytesInMemoryGiveWhatTheProgramGivesForTheFile) {
  const library_case& c = GetParam();
  library_run expected = run_binary(c.switches, c.dvi);
  library_run got = translate_bytes(c.switches, file_bytes(c.dvi));
  EXPECT_EQ(got.status, expected.status);
  EXPECT_EQ(got.err, expected.err);
  EXPECT_EQ(got.out, expected.out);
  EXPECT_EQ(got.printout, expected.printout);
}

// The cases include runs that go wrong as well as good ones: missing fonts, a malformed switch,
// and a font file given in place of a DVI file. Messages and exit status must agree there too.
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
  // Here the bytes pointer is null and the stream is set, the reverse of translate_bytes(); the
  // words are the same as the program gets, so messages and printout can be compared directly.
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
  // The yardstick for the last run. It must succeed and print something, or two empty printouts
  // would agree at the end and prove nothing.
  const library_run first = translate_bytes({"-l", fixture_fonts_switch}, text);
  ASSERT_EQ(first.status, 0);
  ASSERT_FALSE(first.printout.empty());

  // The first half of the file only, so the end of the DVI file is missing and the run must stop
  // with status 1.
  std::vector<std::uint8_t> truncated(text.begin(),
                                      text.begin() + static_cast<std::ptrdiff_t>(text.size() / 2));
  EXPECT_EQ(translate_bytes({"-l", fixture_fonts_switch}, truncated).status, 1);
  // A successful run in between with another magnification, page order, font format and document,
  // so that settings or fonts kept from it would show in the run that follows.
  EXPECT_EQ(translate_bytes({"-l", "-m2", "-a", "-b", "-eFONTLIST=GF", fixture_fonts_switch},
                            file_bytes(fixtures_dir / "dvi/pages.dvi"))
                .status,
            0);

  // Same words and same bytes as the first run, so any difference comes from what the runs in
  // between left in the process.
  const library_run again = translate_bytes({"-l", fixture_fonts_switch}, text);
  EXPECT_EQ(again.status, first.status);
  EXPECT_EQ(again.err, first.err);
  EXPECT_EQ(again.printout, first.printout);
}

// The typed form: the caller's settings, documents and sinks; nothing read from the environment or written
// anywhere but the sinks.

// Runs with the working directory in a fresh, empty directory, and says what was left in it.
class in_empty_directory {
 public:
  // The members are initialized in the order of their declaration: dir_ exists and the old
  // directory is noted before the change. The working directory belongs to the whole process, so
  // relative paths resolve in dir_ for as long as this object lives.
  in_empty_directory() : previous_(fs::current_path()) { fs::current_path(dir_.path()); }
  // The body runs before the members are destroyed, so the process has left the directory by the
  // time dir_ goes.
  ~in_empty_directory() { fs::current_path(previous_); }
  // A copy would restore the working directory a second time, so copying is ruled out.
  in_empty_directory(const in_empty_directory&) = delete;
  in_empty_directory& operator=(const in_empty_directory&) = delete;
  // The names come in whatever order the file system lists them; the tests here only compare with
  // an empty list.
  std::vector<std::string> left_behind() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) names.push_back(entry.path().filename());
    return names;
  }

 private:
  temp_dir dir_;
  fs::path previous_;
};

// Like library_run, with the contents of the log sink added.
struct typed_run {
  int status = -1;
  std::string err, out, printout, log;
};

// Runs the typed form with all its output captured. With with_log_sink false the log pointer is
// null, and the log field of the result stays empty.
typed_run translate_typed(const translation_settings& settings, const std::vector<dvi_document>& documents,
                          bool with_log_sink = true) {
  captured_text messages;
  memory_sink printout, log;
  typed_run result;
  result.status = translate(settings, documents, {&printout, with_log_sink ? &log : nullptr, &messages});
  result.err = messages.error;
  result.out = messages.output;
  result.printout.assign(printout.bytes().begin(), printout.bytes().end());
  result.log.assign(log.bytes().begin(), log.bytes().end());
  return result;
}

// Removes the first occurrence of part and returns the text unchanged if there is none:
// without("abcab", "ab") gives "cab".
std::string without(std::string text, const std::string& part) {
  if (std::size_t at = text.find(part); at != std::string::npos) text.erase(at, part.size());
  return text;
}

// One run described twice, as switches for the program and as typed settings for the library. The
// two must be changed together, or the comparison fails for reasons that lie in the case itself.
struct typed_case {
  std::string name;
  fs::path dvi;
  std::vector<std::string> switches;       // for the program
  std::function<void(run_settings&)> set;  // the same, typed
  // Null in the cases whose switches name no device with -g.
  const device_description* device;
  bool logs;  // the run has entries for the log
};

class typed_library_test : public ::testing::TestWithParam<typed_case> {};

// The log goes to its sink with every entry the program's .err file holds. The messages lack only the
// program's note that it made the file and, after a fatal error, its copy of the log, which the caller has.
// Nothing lands in the working directory.
TEST_P(typed_library_test, SaysAndPrintsWhatTheProgramDoesWithTheLogInItsSink) {
  const typed_case& c = GetParam();
  // The program runs, and the input is read, before the working directory changes below; only the
  // library's run happens in the empty directory.
  const dvi_run expected = run_on_dvi(file_bytes(c.dvi), c.switches);
  translation_settings settings;
  c.set(settings.run);
  settings.device = c.device;
  const std::vector<std::uint8_t> dvi = file_bytes(c.dvi);
  in_empty_directory place;
  // The document is called t.dvi because the messages name it and the program's file has that
  // name.
  const typed_run got = translate_typed(settings, {{"t.dvi", &dvi}});
  // In a run that makes no log file the note is absent, and without() then changes nothing.
  std::string expected_err = without(expected.result.err, "[Log file [t.err] created]\r\n");
  if (expected.result.status != 0) {
    // The check also protects the subtraction below, which would wrap round if the log were longer
    // than the messages. With 300 bytes of messages ending in a log of 120, the first 180 are
    // kept.
    ASSERT_TRUE(expected_err.ends_with(expected.log)) << expected_err;
    expected_err.resize(expected_err.size() - expected.log.size());
  }
  EXPECT_EQ(got.status, expected.result.status);
  EXPECT_EQ(got.err, expected_err);
  EXPECT_EQ(got.out, expected.result.out);
  EXPECT_EQ(got.printout, expected.output);
  EXPECT_EQ(got.log, expected.log);
  // Two empty logs would pass the comparison above, so each case also says whether there must be
  // entries.
  EXPECT_EQ(!got.log.empty(), c.logs);
  EXPECT_EQ(place.left_behind(), std::vector<std::string>{});
}

// Ends in a slash, as the built-in "fonts/" does.
const std::string fixture_fonts = (fixtures_dir / "fonts").string() + "/";

INSTANTIATE_TEST_SUITE_P(
    runs, typed_library_test,
    ::testing::Values(typed_case{"Text",
                                 fixtures_dir / "dvi/text.dvi",
                                 {fixture_fonts_switch},
                                 [](run_settings& s) { s.font_directory = fixture_fonts; },
                                 nullptr,
                                 false},
                      typed_case{"QuietPagesBackwardsOnTallDots",
                                 fixtures_dir / "dvi/pages.dvi",
                                 {"-q", "-b", "-g120x216", fixture_fonts_switch},
                                 [](run_settings& s) {
                                   s.quiet = s.backwards = true;
                                   // The program derives both from -g120x216; the typed form takes
                                   // the device and the magnification as separate settings, so the
                                   // case must set this one along with the device pointer.
                                   s.run_magnification = epson_9pin_120x216.magnification;
                                   s.font_directory = fixture_fonts;
                                   // Text that repeats the -g and TEXFONTS switches, each with a
                                   // space before it, but not -q and -b.
                                   s.font_making_switches = " -g120x216 " + fixture_fonts_switch;
                                 },
                                 &epson_9pin_120x216,
                                 true},
                      typed_case{"MissingFontsWarnIntoTheLog",
                                 fixtures_dir / "dvi/text.dvi",
                                 {"-eTEXFONTS=/nonexistent/"},
                                 [](run_settings& s) {
                                   s.font_directory = "/nonexistent/";
                                   // The fonts are missing in this case, so this text is given
                                   // here as well, again with its leading space.
                                   s.font_making_switches = " -eTEXFONTS=/nonexistent/";
                                 },
                                 nullptr,
                                 true},
                      typed_case{"FatalErrorEndsItsLogEntry",
                                 fixtures_dir / "fonts/121/cmr10.pk",
                                 {fixture_fonts_switch},
                                 [](run_settings& s) { s.font_directory = fixture_fonts; },
                                 nullptr,
                                 true}),
    case_name());

// The nonexistent font directory gives the run warnings that would belong in a log, so an unwanted
// log file would have a reason to appear. The warning must still reach the messages, and pages
// must still be printed.
TEST(typed_library, WithoutALogSinkOrLogItWritesNoFile) {
  const std::vector<std::uint8_t> dvi = file_bytes(fixtures_dir / "dvi/text.dvi");
  translation_settings settings;
  settings.run.font_directory = "/nonexistent/";
  settings.run.log_enabled = false;
  in_empty_directory place;
  // The last argument leaves out the log sink, while log_enabled is off in the settings; the two
  // are tested together.
  const typed_run got = translate_typed(settings, {{"t.dvi", &dvi}}, false);
  EXPECT_EQ(got.status, 0);
  EXPECT_NE(got.err.find("could not be opened"), std::string::npos) << got.err;
  EXPECT_EQ(got.log, "");
  EXPECT_FALSE(got.printout.empty());
  EXPECT_EQ(place.left_behind(), std::vector<std::string>{});
}

// Documents are translated in order into the one printout, each under its own name.
TEST(typed_library, DocumentsFollowOneAnother) {
  const std::vector<std::uint8_t> text = file_bytes(fixtures_dir / "dvi/text.dvi");
  const std::vector<std::uint8_t> rules = file_bytes(fixtures_dir / "dvi/rules.dvi");
  translation_settings settings;
  settings.run.font_directory = fixture_fonts;
  settings.run.quiet = true;
  in_empty_directory place;
  // Each document keeps its name in the joint and the single runs, since the messages may contain
  // it. The joint run must equal the two single ones end to end, with nothing added, lost or
  // reordered where they meet.
  const typed_run both = translate_typed(settings, {{"a.dvi", &text}, {"b.dvi", &rules}});
  const typed_run first = translate_typed(settings, {{"a.dvi", &text}});
  const typed_run second = translate_typed(settings, {{"b.dvi", &rules}});
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.printout, first.printout + second.printout);
  EXPECT_EQ(both.err, first.err + second.err);
  EXPECT_EQ(place.left_behind(), std::vector<std::string>{});
}

// What the environment says reaches a run only through default_settings(), which the words form starts from.
TEST(typed_library, TheEnvironmentIsReadOnlyWhenAskedFor) {
  // The guard stays in scope for both calls below, so the built-in settings are read while the
  // variables are set and must still ignore them.
  environment_guard environment({{"TEXFONTS", "/from/the/environment/"},
                                 {"FONTLIST", "GF"},
                                 {"DVIHELP", "help me"},
                                 {"TEXINPUTS", "/inputs/"},
                                 {"HOME", "/home/u"}});
  const run_settings built_in = built_in_settings();
  EXPECT_EQ(built_in.font_directory, "fonts/");
  EXPECT_EQ(built_in.font_formats, "PK-GF-PXL");
  EXPECT_EQ(built_in.help_command, "man ninepin");
  EXPECT_EQ(built_in.input_directory, "d:\\tex\\inputs\\");
  EXPECT_EQ(built_in.program_name, "ninepin");
  // The same variables now show through: TEXFONTS as the font directory, FONTLIST as the formats,
  // DVIHELP as the help command and TEXINPUTS as the input directory.
  const run_settings asked = default_settings();
  EXPECT_EQ(asked.font_directory, "/from/the/environment/");
  EXPECT_EQ(asked.font_formats, "GF");
  EXPECT_EQ(asked.help_command, "help me");
  EXPECT_EQ(asked.input_directory, "/inputs/");
}

// A library caller can forbid outside programs: a figure is left blank with one warning and a font that is
// nowhere is not asked of kpsewhich. Stand-ins for gs and kpsewhich on PATH tell whether they were started.
TEST(typed_library, ForbiddenOutsideProgramsAreNeverStarted) {
  temp_dir programs;
  for (const char* name : {"gs", "kpsewhich"}) {
    write_file(programs / name,
               "#!/bin/sh\necho started >> " + (programs / "started").string() + "\nexit 1\n");
    fs::permissions(programs / name, fs::perms::owner_all);
  }
  const std::string search = programs.path().string() + ":/usr/bin:/bin";
  temp_dir here;
  write_file(here / "square.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 72 72\n0 0 72 72 rectfill\n");
  const std::vector<std::uint8_t> dvi =
      dvi_builder()
          .bop({1})
          .special("PSfile=\"" + (here / "square.eps").string() + "\" llx=0 lly=0 urx=72 ury=72 rwi=720")
          .fnt_num(0)
          .set_char('A')
          .eop()
          .finish({font_def(0, 0, 655360, 655360, "", "nowhere")});
  for (const bool allowed : {false, true}) {
    SCOPED_TRACE(allowed ? "allowed" : "forbidden");
    fs::remove(programs / "started");
    translation_settings settings;
    settings.run.font_directory = fixture_fonts;
    settings.run.quiet = true;
    settings.run.log_enabled = false;
    settings.run.outside_programs = allowed;
    settings.run.programs.search_path = search;  // a library caller says where programs are found
    const typed_run got = translate_typed(settings, {{"t.dvi", &dvi}}, false);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(fs::exists(programs / "started"), allowed);
    const std::string forbidden =
        "special():  Figures are left blank: this run starts no outside program (Ghostscript)";
    EXPECT_EQ(got.err.find(forbidden) != std::string::npos, !allowed) << got.err;
  }
}

}  // namespace
}  // namespace ninepin
