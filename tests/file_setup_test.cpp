// One DVI file's set-up and tear-down and the run around it, end to end: the names derived from an argument,
// the files opened and where the output and the log go, the refusals of files that are not DVI files, the log
// and its copy after a fatal error, the traces of file opens, and the pages that the page ranges select.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/run_context.h"
#include "driver/printout.h"
#include "driver/run.h"
#include "dvi/document.h"
#include "dvi/postamble.h"
#include "dvi_run_support.h"
#include "fonts/font_library.h"
#include "platform/stream.h"
#include "printer/device.h"
#include "state_support.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;
using ninepin::testing::PrintTo;

// Compared byte for byte with the driver's message, so the two spaces after the colon and the
// braces round the text matter. With "a" it gives "special():  TeX \special{a} not implemented in
// this driver".
std::string special_message(const std::string& text) {
  return "special():  TeX \\special{" + text + "} not implemented in this driver";
}

// One page whose \count0 is 1 and that warns once, so that the run writes a log.
std::vector<std::uint8_t> warning_page(const std::string& text = "a") {
  // The special is the only thing on the page that draws a diagnostic, and nothing is printed for
  // it. That is why the tests expect the output of this page to equal blank_page.
  return dvi_builder().bop({1}).special(text).eop().finish();
}

// Page i carries \count0 = counter_base + i, so blank_pages(2, 10) has the counters 11 and 12 and
// its progress reads [1{11}] [2{12}]. A base other than zero keeps a page's place and its counter
// distinguishable; with the default base the two are equal.
std::vector<std::uint8_t> blank_pages(int n, int counter_base = 0) {
  dvi_builder b;
  for (int i = 1; i <= n; ++i) b.bop({counter_base + i}).eop();
  return b.finish();
}

// The page count is appended without regard to the plural, so one page gives "[1 pages]". The
// magnification is fixed here, so a DVI file whose run is compared through this function has to
// yield 603, the built files and pages.dvi alike.
std::string file_lines(const std::string& input, const std::string& output, int pages = 1) {
  return crlf({"[Input from DVI file " + input + "]", "[Output on file " + output + "]",
               "[" + std::to_string(pages) + " pages]", "[603 magnification]"});
}

// Directories are left out, so a directory that a test puts in the way of a file does not show up
// in the result. A comparison with this list therefore speaks of files only, in directories of any
// depth, with names relative to the root.
std::vector<std::string> files_under(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (!entry.is_directory()) names.push_back(fs::relative(entry.path(), root).string());
  // Directory iteration has no specified order; without the sort a comparison with a fixed list
  // could fail from one machine to the next.
  std::sort(names.begin(), names.end());
  return names;
}

// --- the names derived from the argument ---

struct name_case {
  const char* name;
  std::string argument;
  std::string dvi_on_disk;  // where the test puts the DVI file
  std::string input;        // the names as the progress lines show them
  std::string output;
  std::string log;
  // Where the files really land. The shown names keep the backslashes of the argument, while on
  // disk these act as separators: dir\paper.e72 is looked for at dir/paper.e72.
  std::string output_on_disk;
  std::string log_on_disk;
};

// Failures name the case rather than dumping its bytes.
class file_names_test : public ::testing::TestWithParam<name_case> {};

TEST_P(file_names_test, OpensWritesAndLogsBesideTheDviFile) {
  const name_case& c = GetParam();
  temp_dir dir;
  write_file(dir / c.dvi_on_disk, warning_page());
  run_result r = run_ninepin(dir.path(), {c.argument});
  EXPECT_EQ(r.status, 0);
  // The log is made by the first diagnostic, not at the start. Its announcement and the warning
  // therefore fall between "[1{1}", shown when the page begins, and the "]" that ends it. The
  // announcement goes to the error text only; the log file holds just the entry.
  EXPECT_EQ(r.err, banner + file_lines(c.input, c.output) + "[1{1}" + "[Log file [" + c.log +
                       "] created]\r\n" + warning_entry(special_message("a"), "1") + "]  [OK]\r\n");
  EXPECT_EQ(read_file(dir / c.output_on_disk), blank_page);
  EXPECT_EQ(read_file(dir / c.log_on_disk), warning_entry(special_message("a"), "1"));
  // The complete list is compared, not only the presence of the three files, so a stray file, such
  // as one with a wrongly split name or a leftover temporary one, fails the test.
  std::vector<std::string> expected{c.dvi_on_disk, c.output_on_disk, c.log_on_disk};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files_under(dir.path()), expected);
}

// Six components of 50 equal letters, each with its slash, make 306 characters. The whole path is
// long, but a single component stays below the 255 bytes that Linux file systems commonly allow,
// so the files can really be created.
const std::string long_directory = [] {
  std::string d;
  for (int i = 0; i < 6; ++i) d += std::string(50, static_cast<char>('a' + i)) + "/";
  return d;
}();
// With an extension of four characters this makes a last component of 124, and 430 characters
// together with long_directory.
const std::string long_base = std::string(120, 'p');

// An argument without an extension gets .dvi; one that has an extension is opened as it stands. In
// both cases .e72 and .err take the place of the last extension only, so paper.x.dvi becomes
// paper.x.e72. A lone final dot counts as an extension: "paper." is opened unchanged and gives
// paper.e72. Without a "/" the backslash bounds the base name, so the dot in x.y\paper belongs to
// the directory.
INSTANTIATE_TEST_SUITE_P(
    arguments, file_names_test,
    ::testing::Values(
        name_case{"Bare", "paper", "paper.dvi", "paper.dvi", "paper.e72", "paper.err", "paper.e72",
                  "paper.err"},
        name_case{"OwnExtensionStays", "paper.tex", "paper.tex", "paper.tex", "paper.e72", "paper.err",
                  "paper.e72", "paper.err"},
        name_case{"DviExtension", "paper.dvi", "paper.dvi", "paper.dvi", "paper.e72", "paper.err",
                  "paper.e72", "paper.err"},
        name_case{"BackslashDirectory", "dir\\paper", "dir/paper.dvi", "dir\\paper.dvi", "dir\\paper.e72",
                  "dir\\paper.err", "dir/paper.e72", "dir/paper.err"},
        name_case{"DotInTheDirectory", "x.y\\paper", "x.y/paper.dvi", "x.y\\paper.dvi", "x.y\\paper.e72",
                  "x.y\\paper.err", "x.y/paper.e72", "x.y/paper.err"},
        name_case{"SplitAtTheSlash", "a/b\\c.dvi", "a/b/c.dvi", "a/b\\c.dvi", "a/b\\c.e72", "a/b\\c.err",
                  "a/b/c.e72", "a/b/c.err"},
        // after the last "/", the last "." starts the extension even inside what Linux takes for a directory
        name_case{"DotAfterABackslashBehindTheSlash", "d.1/x\\y.2\\paper", "d.1/x/y.2/paper",
                  "d.1/x\\y.2\\paper", "d.1/x\\y.e72", "d.1/x\\y.err", "d.1/x/y.e72", "d.1/x/y.err"},
        name_case{"SlashDirectories", "dir/sub/paper.x.dvi", "dir/sub/paper.x.dvi", "dir/sub/paper.x.dvi",
                  "dir/sub/paper.x.e72", "dir/sub/paper.x.err", "dir/sub/paper.x.e72", "dir/sub/paper.x.err"},
        name_case{"TrailingDot", "paper.", "paper.", "paper.", "paper.e72", "paper.err", "paper.e72",
                  "paper.err"},
        name_case{"CurrentDirectory", "./paper", "paper.dvi", "./paper.dvi", "./paper.e72", "./paper.err",
                  "paper.e72", "paper.err"},
        name_case{"MixedBackslashes", "one\\two\\paper", "one/two/paper.dvi", "one\\two\\paper.dvi",
                  "one\\two\\paper.e72", "one\\two\\paper.err", "one/two/paper.e72", "one/two/paper.err"},
        // far beyond the 63 characters of a file name: held whole
        name_case{"LongNames", long_directory + long_base, long_directory + long_base + ".dvi",
                  long_directory + long_base + ".dvi", long_directory + long_base + ".e72",
                  long_directory + long_base + ".err", long_directory + long_base + ".e72",
                  long_directory + long_base + ".err"}),
    case_name());

// The run starts in a directory other than the one named, and that directory has to stay empty:
// output and log follow the DVI file, not the place of the call. The expected text also shows the
// extent of -q, which drops banner, file lines and page progress but keeps the log's announcement
// and the warning.
TEST(file_names, AnAbsoluteDirectoryIsKept) {
  temp_dir dir, elsewhere;
  write_file(dir / "paper.dvi", warning_page());
  const std::string stem = (dir.path() / "paper").string();
  run_result r = run_ninepin(elsewhere.path(), {"-q", stem});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "[Log file [" + stem + ".err] created]\r\n" + warning_entry(special_message("a"), "1"));
  EXPECT_EQ(read_file(stem + ".e72"), blank_page);
  EXPECT_TRUE(fs::exists(stem + ".err"));
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

// --- files that cannot be opened or are not DVI files ---

struct missing_case {
  const char* name;
  std::vector<std::string> args;
  std::string shown;  // the name in the message
  // Most cases keep this default. The name is shown exactly as the run was given it, so
  // C:\TEX\NP.EXE appears with its path and extension, both inside the message and in the text
  // that fatal_text puts round it.
  std::string program = "ninepin";
};

class missing_file_test : public ::testing::TestWithParam<missing_case> {};

TEST_P(missing_file_test, EndsTheRunWithoutWritingAnything) {
  const missing_case& c = GetParam();
  temp_dir dir;
  write_file(dir / "later.dvi", blank_pages(1));
  std::vector<std::string> args = c.args;
  // A valid file after the missing one shows that the failure ends the whole run instead of moving
  // on to the next argument.
  args.push_back("later");  // never started
  run_result r = run_ninepin(dir.path(), args, {}, c.program);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, banner + fatal_text("dviinit(): " + c.program + ": can't open [" + c.shown + "]", "0",
                                       c.program));
  // The DVI file is opened before the output, so a failure here leaves no .e72. No log appears
  // either, since no file of this run has been opened that could give it a name.
  EXPECT_EQ(files_under(dir.path()), std::vector<std::string>{"later.dvi"});
}

// The name must pass through as plain data: in the message "100%s%d" may not act as a format
// string, and 3000 characters may not be cut. An empty argument follows the usual rule for a name
// without an extension and becomes ".dvi".
INSTANTIATE_TEST_SUITE_P(
    files, missing_file_test,
    ::testing::Values(missing_case{"Bare", {"nothere"}, "nothere.dvi"},
                      missing_case{"WithExtension", {"nothere.tex"}, "nothere.tex"},
                      missing_case{"InADirectory", {"nodir\\paper"}, "nodir\\paper.dvi"},
                      missing_case{"Empty", {""}, ".dvi"},
                      missing_case{"ProgramName", {"nothere"}, "nothere.dvi", "C:\\TEX\\NP.EXE"},
                      // a long name makes a long message, not a cut one
                      missing_case{"LongName", {std::string(3000, 'n')}, std::string(3000, 'n') + ".dvi"},
                      missing_case{"PercentInTheName", {"100%s%d"}, "100%s%d.dvi"}),
    case_name());

struct refused_case {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::string message;
};

class refused_file_test : public ::testing::TestWithParam<refused_case> {};

// The contents are examined only after the DVI file, the output and the log name are in place.
// That is why, unlike for a missing file, the two file lines are shown and the error is logged,
// while the line with the number of pages, which needs a readable file, is absent.
TEST_P(refused_file_test, IsRefusedAfterItsFilesAreOpened) {
  const refused_case& c = GetParam();
  temp_dir dir;
  write_file(dir / "t.dvi", c.bytes);
  write_file(dir / "later.dvi", blank_pages(1));
  run_result r = run_ninepin(dir.path(), {"t", "later"});
  EXPECT_EQ(r.status, 1);
  // The error appears twice: once when it is reported and, after an empty line, once more as the
  // copy of the log. Both are the same here because the log holds no other entry.
  EXPECT_EQ(
      r.err,
      banner + crlf({"[Input from DVI file t.dvi]", "[Output on file t.e72]", "[Log file [t.err] created]"}) +
          fatal_entry(c.message, "0") + "\r\n" + fatal_entry(c.message, "0"));
  EXPECT_EQ(read_file(dir / "t.e72"), "");
  EXPECT_EQ(read_file(dir / "t.err"), fatal_entry(c.message, "0"));
  EXPECT_FALSE(fs::exists(dir / "later.e72"));
}

const std::string pre_message = "dviinit(): PRE doesn't occur first--are you sure this is a DVI file?";

// The number is printed with its sign, since the format byte is taken as a signed value; a test
// that expects a byte above 127 has to pass the negative number.
std::string format_message(int format) {
  return "dviinit(): DVI format = " + std::to_string(format) + ", can only process DVI format 2 files.";
}

// The first byte is checked before the format, so text, an empty file and a file starting with
// POST get the same message about PRE. The format byte is read as signed 8 bits: 255 shows as 255
// - 256 = -1 and 128 as -128. A file that ends right after PRE therefore gives the same message as
// format 255.
INSTANTIATE_TEST_SUITE_P(
    files, refused_file_test,
    ::testing::Values(
        refused_case{"Text", {'h', 'e', 'l', 'l', 'o'}, pre_message}, refused_case{"Empty", {}, pre_message},
        refused_case{"PostFirst", {248, 2}, pre_message},
        refused_case{"PreAlone", {247}, format_message(-1)},  // the end of the file reads as -1
        refused_case{"FormatThree", dvi_builder(1000, 3).bop({1}).eop().finish(), format_message(3)},
        refused_case{"FormatOne", dvi_builder(1000, 1).bop({1}).eop().finish(), format_message(1)},
        refused_case{"Format255", dvi_builder(1000, 255).bop({1}).eop().finish(), format_message(-1)},
        refused_case{"Format128", dvi_builder(1000, 128).bop({1}).eop().finish(), format_message(-128)}),
    case_name());

// --- where the output goes when the DVI file's directory takes none ---

// The output file cannot be created where a directory of its name stands; root would write into a read-only
// one.
TEST(output_fallback, OutputAndLogGoIntoTheCurrentDirectory) {
  temp_dir dir;
  write_file(dir / "ro" / "paper.dvi", warning_page());
  fs::create_directories(dir / "ro" / "paper.e72");
  // The value 24 = 8 + 16 traces both successful and failed opens, which makes the order visible:
  // first the DVI file, then the output beside it, then the output in the current directory, and
  // the log only when the warning needs it.
  run_result r = run_ninepin(dir.path(), {"-d24", "ro\\paper"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            banner +
                crlf({"%Open [ro\\paper.dvi] mode [rb]--[OK]", "%Open [ro\\paper.e72] mode [wb]--[FAILED]",
                      "%Open [paper.e72] mode [wb]--[OK]"}) +
                file_lines("ro\\paper.dvi", "paper.e72") + "[1{1}" +
                crlf({"%Open [paper.err] mode [w+]--[OK]", "[Log file [paper.err] created]"}) +
                warning_entry(special_message("a"), "1") + "]  [OK]\r\n");
  EXPECT_EQ(read_file(dir / "paper.e72"), blank_page);
  EXPECT_EQ(read_file(dir / "paper.err"), warning_entry(special_message("a"), "1"));
  // The log follows the output, not the DVI file. The directory ro would have taken paper.err, as
  // only paper.e72 is blocked there, yet the log is made in the current directory.
  EXPECT_FALSE(fs::exists(dir / "ro" / "paper.err"));
}

TEST(output_fallback, WhenNeitherPlaceTakesItTheRunEnds) {
  temp_dir dir;
  write_file(dir / "ro" / "paper.dvi", warning_page());
  fs::create_directories(dir / "ro" / "paper.e72");
  // The fallback is blocked as well. The message is headed by the name tried last, paper.e72, and
  // then lists both places in the order in which they were tried.
  fs::create_directories(dir / "paper.e72");
  run_result r = run_ninepin(dir.path(), {"ro/paper"});
  EXPECT_EQ(r.status, 1);
  // the log is not named yet for the first file: nothing is written anywhere
  // each place tried is named with the system's reason, on lines of their own
  EXPECT_EQ(r.err, banner + fatal_text("dviinit(): ninepin: can't open [paper.e72]\r\n"
                                       "---[ro/paper.e72]: Is a directory\r\n"
                                       "---[paper.e72]: Is a directory"));
  EXPECT_EQ(files_under(dir.path()), std::vector<std::string>{"ro/paper.dvi"});
}

// Without a directory the fallback is the same name: it is tried a second time all the same.
TEST(output_fallback, WithoutADirectoryTheSameNameIsTriedTwice) {
  temp_dir dir;
  write_file(dir / "paper.dvi", warning_page());
  fs::create_directories(dir / "paper.e72");
  run_result r = run_ninepin(dir.path(), {"-q", "-d24", "paper"});
  EXPECT_EQ(r.status, 1);
  // The trace proves the second attempt, while the message lists the place only once because both
  // attempts used the same name.
  EXPECT_EQ(r.err,
            crlf({"%Open [paper.dvi] mode [rb]--[OK]", "%Open [paper.e72] mode [wb]--[FAILED]",
                  "%Open [paper.e72] mode [wb]--[FAILED]"}) +
                fatal_text("dviinit(): ninepin: can't open [paper.e72]\r\n---[paper.e72]: Is a directory"));
  EXPECT_FALSE(fs::exists(dir / "paper.err"));
}

// --- the log ---

TEST(log_file, WithoutLogTheWarningStillShowsItsCounters) {
  temp_dir dir;
  write_file(dir / "t.dvi", warning_page());
  // With -l no log is created and none is announced, so the warning stands alone in the error
  // text. Its counters come from the page and do not depend on a log.
  run_result r = run_ninepin(dir.path(), {"-q", "-l", "t"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, warning_entry(special_message("a"), "1"));
  EXPECT_FALSE(fs::exists(dir / "t.err"));
}

// Two warnings on page 1 (counters 1) and 2.0.5, then an undefined command.
std::vector<std::uint8_t> warnings_then_fatal() {
  dvi_builder b;
  b.bop({1}).special("first").eop();
  // Shown as 2.0.5: a zero between two counters is kept, while the unset counters behind the last
  // one are dropped, as in "1" for the first page. The special comes before the undefined command,
  // so the page gives a warning first and the fatal error after it.
  b.bop({2, 0, 5}).special("second").op(250).eop();
  return b.finish();
}

const std::string undefined_message = "prtpage():  250 is an undefined command";

TEST(log_file, TwoWarningsThenAFatalErrorAreShownThenCopied) {
  temp_dir dir;
  write_file(dir / "t.dvi", warnings_then_fatal());
  run_result r = run_ninepin(dir.path(), {"t"});
  EXPECT_EQ(r.status, 1);
  // The entries stand in the order in which they arose, without announcement or progress. The same
  // string is expected twice: as the contents of t.err, and at the end of the error text, where
  // the log is copied after an empty line.
  const std::string log = warning_entry(special_message("first"), "1") +
                          warning_entry(special_message("second"), "2.0.5") +
                          fatal_entry(undefined_message, "2.0.5");
  EXPECT_EQ(r.err, banner + file_lines("t.dvi", "t.e72", 2) + "[1{1}" + "[Log file [t.err] created]\r\n" +
                       warning_entry(special_message("first"), "1") + "] [2{2.0.5}" +
                       warning_entry(special_message("second"), "2.0.5") +
                       fatal_entry(undefined_message, "2.0.5") + "\r\n" + log);
  EXPECT_EQ(read_file(dir / "t.err"), log);
  // the first page was finished before the second failed, but a run that fails leaves no printout behind
  EXPECT_FALSE(fs::exists(dir / "t.e72"));
}

TEST(log_file, WithoutLogNothingIsCopiedAfterTheFatalError) {
  temp_dir dir;
  write_file(dir / "t.dvi", warnings_then_fatal());
  run_result r = run_ninepin(dir.path(), {"-q", "-l", "t"});
  EXPECT_EQ(r.status, 1);
  // The empty line after the fatal error is written even without a log; only the copy that would
  // follow it is missing.
  EXPECT_EQ(r.err, warning_entry(special_message("first"), "1") +
                       warning_entry(special_message("second"), "2.0.5") +
                       fatal_entry(undefined_message, "2.0.5") + "\r\n");
  EXPECT_FALSE(fs::exists(dir / "t.err"));
}

// A directory where the log should be: it cannot be created.
TEST(log_file, AWarningThatCannotBeLoggedEndsTheRun) {
  temp_dir dir;
  write_file(dir / "t.dvi", warning_page());
  fs::create_directories(dir / "t.err");
  run_result r = run_ninepin(dir.path(), {"-q", "-d16", "t"});
  EXPECT_EQ(r.status, 1);
  // the warning itself is not shown; the fatal error tries once more
  EXPECT_EQ(r.err, crlf({"%Open [t.err] mode [w+]--[FAILED]", "%Open [t.err] mode [w+]--[FAILED]",
                         "Cannot open log file [t.err]"}) +
                       fatal_text("Cannot open log file [t.err]", "1"));
}

TEST(log_file, AFatalErrorThatCannotBeLoggedIsShownAlone) {
  temp_dir dir;
  write_file(dir / "t.dvi", std::string("not a dvi file"));
  fs::create_directories(dir / "t.err");
  run_result r = run_ninepin(dir.path(), {"-q", "t"});
  EXPECT_EQ(r.status, 1);
  // An error that cannot be logged still ends the run under its own message. The trouble with the
  // log is told in one line before it, and no copy follows, since there is no log to copy.
  EXPECT_EQ(r.err, "Cannot open log file [t.err]\r\n" + fatal_text(pre_message));
}

// --- two DVI files in one run ---

struct two_files {
  temp_dir dir;
  // The default is -q alone, so a test that wants banner and progress passes an empty list. The
  // switches are taken by value because the two file names are appended to them, in the order in
  // which the files are to be translated.
  run_result run(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                 std::vector<std::string> switches = {"-q"}) {
    write_file(dir / "a.dvi", a);
    write_file(dir / "b.dvi", b);
    switches.insert(switches.end(), {"a", "b"});
    return run_ninepin(dir.path(), switches);
  }
};

TEST(two_files, TheLogIsNamedAfterTheFileOfTheFirstDiagnostic) {
  two_files t;
  run_result r = t.run(blank_pages(1), warning_page("b"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "[Log file [b.err] created]\r\n" + warning_entry(special_message("b"), "1"));
  // The first file drew no diagnostic, so no log was created under its name. As long as none
  // exists, opening the next file can still change the name the log will get.
  EXPECT_FALSE(fs::exists(t.dir / "a.err"));
  EXPECT_EQ(read_file(t.dir / "b.err"), warning_entry(special_message("b"), "1"));
  EXPECT_EQ(read_file(t.dir / "a.e72"), blank_page);
  EXPECT_EQ(read_file(t.dir / "b.e72"), blank_page);
}

TEST(two_files, TheSecondFileWritesIntoTheFirstFilesLog) {
  two_files t;
  run_result r = t.run(warning_page("a"), dvi_builder().bop({7}).special("b").eop().finish());
  EXPECT_EQ(r.status, 0);
  // Once created, the log stays open for the rest of the run: the second file's warning gets
  // neither a new announcement nor a file of its own. Its counter 7 shows which document the entry
  // belongs to.
  EXPECT_EQ(r.err, "[Log file [a.err] created]\r\n" + warning_entry(special_message("a"), "1") +
                       warning_entry(special_message("b"), "7"));
  EXPECT_EQ(read_file(t.dir / "a.err"),
            warning_entry(special_message("a"), "1") + warning_entry(special_message("b"), "7"));
  EXPECT_FALSE(fs::exists(t.dir / "b.err"));
}

TEST(two_files, AMissingSecondFileIsLoggedUnderTheFirstFilesName) {
  temp_dir dir;
  write_file(dir / "a.dvi", blank_pages(1));
  run_result r = run_ninepin(dir.path(), {"-q", "a", "b"});
  EXPECT_EQ(r.status, 1);
  const std::string message = "dviinit(): ninepin: can't open [b.dvi]";
  // the counters were reset for the second file before its open failed
  EXPECT_EQ(r.err, "[Log file [a.err] created]\r\n" + fatal_entry(message, "0") + "\r\n" +
                       fatal_entry(message, "0"));
  EXPECT_EQ(read_file(dir / "a.err"), fatal_entry(message, "0"));
  // The first file was finished before the second was tried, so its printout stays although the
  // run ends with status 1.
  EXPECT_EQ(read_file(dir / "a.e72"), blank_page);
}

TEST(two_files, AMissingSecondFileAfterAWarningIsCopiedWithIt) {
  temp_dir dir;
  write_file(dir / "a.dvi", warning_page("a"));
  run_result r = run_ninepin(dir.path(), {"a", "b"});
  EXPECT_EQ(r.status, 1);
  const std::string message = "dviinit(): ninepin: can't open [b.dvi]";
  // The log covers the whole run, so the copy after the error repeats the earlier file's warning
  // as well, not just the entries of the file that failed.
  const std::string log = warning_entry(special_message("a"), "1") + fatal_entry(message, "0");
  EXPECT_EQ(r.err, banner + file_lines("a.dvi", "a.e72") + "[1{1}" + "[Log file [a.err] created]\r\n" +
                       warning_entry(special_message("a"), "1") + "]  [OK]\r\n" + fatal_entry(message, "0") +
                       "\r\n" + log);
  EXPECT_EQ(read_file(dir / "a.err"), log);
}

TEST(two_files, AFatalErrorInTheFirstFileLeavesTheSecondUntouched) {
  two_files t;
  run_result r = t.run({'x'}, blank_pages(1));
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(t.dir / "b.e72"));
  EXPECT_EQ(read_file(t.dir / "a.err"), fatal_entry(pre_message, "0"));
}

TEST(two_files, EachIsPrintedIntoItsOwnOutputWithItsOwnLines) {
  two_files t;
  run_result r = t.run(blank_pages(1), blank_pages(2, 10), {});
  EXPECT_EQ(r.status, 0);
  // The places start again at 1 for the second file while the counters come from its own pages:
  // base 10 gives 11 and 12. The banner is shown once for the run, the file lines once for each
  // file.
  EXPECT_EQ(r.err, banner + file_lines("a.dvi", "a.e72") + "[1{1}]  [OK]\r\n" +
                       file_lines("b.dvi", "b.e72", 2) + "[1{11}] [2{12}]  [OK]\r\n");
  EXPECT_EQ(read_file(t.dir / "a.e72"), blank_page);
  EXPECT_EQ(read_file(t.dir / "b.e72"), blank_page + blank_page);
}

// --- traces of file opens ---

struct trace_case {
  const char* name;
  std::string debug;
  std::string expected_before_lines;  // the trace lines before the two file lines
  std::string expected_log_trace;     // the trace line of the log's creation
};

// The expected text is the same for every case apart from the trace lines, which go in at two
// points: the DVI file and the output before the file lines, and the log in the middle of page 1,
// where the warning creates it.
class trace_test : public ::testing::TestWithParam<trace_case> {};

TEST_P(trace_test, ShowsTheOpensOfItsBits) {
  temp_dir dir;
  write_file(dir / "t.dvi", warning_page());
  run_result r = run_ninepin(dir.path(), {GetParam().debug, "t"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, banner + GetParam().expected_before_lines + file_lines("t.dvi", "t.e72") + "[1{1}" +
                       GetParam().expected_log_trace + "[Log file [t.err] created]\r\n" +
                       warning_entry(special_message("a"), "1") + "]  [OK]\r\n");
}

const std::string opened = crlf({"%Open [t.dvi] mode [rb]--[OK]", "%Open [t.e72] mode [wb]--[OK]"});
const std::string log_opened = "%Open [t.err] mode [w+]--[OK]\r\n";

// Bit 8 shows successful opens. It is set in 24 = 16 + 8 and in 264 = 256 + 8, so these trace the
// same lines as 8 does. Bit 16 alone shows failures, of which this run has none, and bit 4 shows
// no opens.
INSTANTIATE_TEST_SUITE_P(debug_bits, trace_test,
                         ::testing::Values(trace_case{"d8", "-d8", opened, log_opened},
                                           trace_case{"d16", "-d16", "", ""},
                                           trace_case{"d24", "-d24", opened, log_opened},
                                           trace_case{"d264", "-d264", opened, log_opened},
                                           trace_case{"d4", "-d4", "", ""}),
                         case_name());

TEST(traces, FailedOpensShowWithSixteen) {
  // The list holds character pointers. Taking each into a std::string makes the comparison with
  // "-d8" below one of text rather than of addresses.
  for (const std::string debug : {"-d16", "-d24", "-d8"}) {
    temp_dir dir;
    run_result r = run_ninepin(dir.path(), {"-q", debug, "nothere"});
    EXPECT_EQ(r.status, 1);
    std::string trace = debug == "-d8" ? "" : "%Open [nothere.dvi] mode [rb]--[FAILED]\r\n";
    EXPECT_EQ(r.err, trace + fatal_text("dviinit(): ninepin: can't open [nothere.dvi]")) << debug;
  }
}

// --- the pages that the ranges select ---

struct pages_case {
  const char* name;
  // A range is first:last:step, or a single page. A negative number counts from the end, so with
  // ten pages -1 is page 10, -10 is page 1 and -11 is no page at all. Several -o switches add up
  // to one set of pages, in which a page occurs once.
  std::vector<std::string> switches;
  std::vector<int> pages;  // in the order printed
};

class page_selection_test : public ::testing::TestWithParam<pages_case> {};

// Ten pages whose \count0 is 100 + the page's place, so that the progress shows which place was printed.
TEST_P(page_selection_test, PrintsThePagesInFileOrderEachOnce) {
  temp_dir dir;
  // The ten pages carry the counters 101 to 110, so a place that was mixed up with a counter would
  // show: page 3 has to appear as [3{103}].
  write_file(dir / "t.dvi", blank_pages(10, 100));
  std::vector<std::string> args = GetParam().switches;
  args.push_back("t");
  run_result r = run_ninepin(dir.path(), args);
  EXPECT_EQ(r.status, 0);
  std::string progress, output;
  for (int p : GetParam().pages) {
    // Piece by piece: g++ 12 warns (-Wrestrict) of the one expression in an optimised build.
    progress.append("[").append(std::to_string(p)).append("{").append(std::to_string(100 + p)).append("}] ");
    output += blank_page;
  }
  // Each page's piece ends with a space and the closing " [OK]" starts with one. So two spaces
  // stand before it after a printed page, and a single one when no page was selected.
  EXPECT_EQ(r.err, banner + file_lines("t.dvi", "t.e72", 10) + progress + " [OK]\r\n");
  EXPECT_EQ(read_file(dir / "t.e72"), output);
}

// The ends of a range are put in ascending order before the step is applied, and the step's sign
// is ignored: 4:1:2 gives 1 and 3, not 4 and 2. Switch -b reverses the printing but not the
// choice, so 1:10:3 gives 10, 7, 4, 1. Ends outside the file are clipped. In 16 bits 65537 and
// -65535 would both turn into 1, and the step -65539 into -3, which would print 1, 4, 7, 10
// instead of page 1 alone.
INSTANTIATE_TEST_SUITE_P(
    ranges, page_selection_test,
    ::testing::Values(pages_case{"All", {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                      pages_case{"AllBackwards", {"-b"}, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
                      pages_case{"FileOrderNotSwitchOrder", {"-o5", "-o2"}, {2, 5}},
                      pages_case{"BackwardsFiveThenTwo", {"-o5", "-o2", "-b"}, {5, 2}},
                      pages_case{"Overlapping", {"-o1:5", "-o3:8"}, {1, 2, 3, 4, 5, 6, 7, 8}},
                      pages_case{"SamePageTwice", {"-o3", "-o3", "-o2:4"}, {2, 3, 4}},
                      pages_case{"Reversed", {"-o8:3"}, {3, 4, 5, 6, 7, 8}},
                      pages_case{"NegativeStep", {"-o1:10:-3"}, {1, 4, 7, 10}},
                      pages_case{"StepBackwards", {"-b", "-o1:10:3"}, {10, 7, 4, 1}},
                      pages_case{"StepCountsFromTheLowerEnd", {"-o4:1:2"}, {1, 3}},
                      pages_case{"StepFromTheFirst", {"-o2:10:4"}, {2, 6, 10}},
                      pages_case{"ReversedStep", {"-o10:2:4"}, {2, 6, 10}}, pages_case{"Zero", {"-o0"}, {}},
                      pages_case{"BeyondTheEnd", {"-o20"}, {}},
                      pages_case{"ZeroToTheEnd", {"-o0:-1"}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                      pages_case{"Last", {"-o-1"}, {10}}, pages_case{"LastThree", {"-o-3:-1"}, {8, 9, 10}},
                      pages_case{"LastToFirst", {"-o-1:1"}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                      pages_case{"SecondToSecondLast", {"-o2:-2"}, {2, 3, 4, 5, 6, 7, 8, 9}},
                      pages_case{"MinusTenIsTheFirst", {"-o-10"}, {1}},
                      pages_case{"MinusElevenIsNone", {"-o-11"}, {}},
                      pages_case{"FromBeforeTheStart", {"-o-20:3"}, {1, 2, 3}},
                      pages_case{"SignsAfterTheNumber", {"-o5-3"}, {5}},
                      pages_case{"JunkAfterTwo", {"-o1:5junk"}, {1, 2, 3, 4, 5}},
                      // beyond 16 bits: no wrap-around onto page 1 or onto a page counted from the end
                      pages_case{"BeyondSixteenBits", {"-o65537"}, {}},
                      pages_case{"BelowSixteenBits", {"-o-65535"}, {}},
                      pages_case{"HugeStep", {"-o1:10:-65539"}, {1}},
                      pages_case{"ThePreloadOfOChangesNoPage", {"-p", "-o3"}, {3}}),
    case_name());

TEST(page_selection, MinusOneIsTheLastPageOfEveryFile) {
  temp_dir dir;
  write_file(dir / "a.dvi", blank_pages(3));
  write_file(dir / "b.dvi", blank_pages(5));
  run_result r = run_ninepin(dir.path(), {"-o-1", "a", "b"});
  EXPECT_EQ(r.status, 0);
  // The end is resolved against each file's own page count, so one switch selects page 3 of the
  // first file and page 5 of the second; it must not be fixed once for the run.
  EXPECT_EQ(r.err, banner + file_lines("a.dvi", "a.e72", 3) + "[3{3}]  [OK]\r\n" +
                       file_lines("b.dvi", "b.e72", 5) + "[5{5}]  [OK]\r\n");
}

TEST(page_selection, NoPageSelectedStillOpensAndClosesTheFile) {
  temp_dir dir;
  write_file(dir / "t.dvi", blank_pages(10));
  run_result r = run_ninepin(dir.path(), {"-o20", "t"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, banner + file_lines("t.dvi", "t.e72", 10) + " [OK]\r\n");
  EXPECT_TRUE(fs::exists(dir / "t.e72"));
  // Selecting nothing is no error: the output file is still created and left empty, and the run
  // ends with status 0.
  EXPECT_EQ(read_file(dir / "t.e72"), "");
}

// A DVI file without pages: its back chain ends at once, the page loop is not entered and nothing is
// reported.
TEST(page_selection, AnEmptyPageTableEntersNoPage) {
  // The switches cover the ways into the page loop that could go wrong with a count of zero:
  // counting from the end, running backwards, and both together with a step.
  for (const auto& switches :
       std::vector<std::vector<std::string>>{{}, {"-o-1"}, {"-b"}, {"-o1:-1:2", "-b"}}) {
    temp_dir dir;
    write_file(dir / "t.dvi", dvi_builder().finish());
    std::vector<std::string> args = switches;
    args.push_back("t");
    run_result r = run_ninepin(dir.path(), args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, banner + file_lines("t.dvi", "t.e72", 0) + " [OK]\r\n");
    EXPECT_EQ(read_file(dir / "t.e72"), "");
    EXPECT_FALSE(fs::exists(dir / "t.err"));
  }
}

// Font 0 is defined in the postamble and again in page 1, where TeX puts the definition before its first use.
std::vector<std::uint8_t> font_in_pages() {
  // Only page 1 defines the font, while pages 2 and 3 use it without a definition of their own.
  // Whoever prints page 3 alone therefore depends on the copy that finish() puts into the
  // postamble.
  dvi_builder b;
  b.bop({1}).define(font_def{0}).fnt_num(0).eop();
  b.bop({2}).fnt_num(0).eop();
  b.bop({3}).fnt_num(0).eop();
  return b.finish({font_def{0}});
}

TEST(preload, WithoutPFontsAreReadFromThePostambleBeforeThePages) {
  temp_dir dir;
  write_file(dir / "t.dvi", font_in_pages());
  run_result r = run_ninepin(dir.path(), {"t"});
  EXPECT_EQ(r.status, 0);
  // Counters of 0 and a place before "[1{1}" show that the font was looked for before any page
  // began. Three pages select the missing font, yet it is reported once. The summary comes after
  // the last page and still carries that page's counter, 3.
  EXPECT_EQ(r.err, banner + file_lines("t.dvi", "t.e72", 3) + "[Log file [t.err] created]\r\n" +
                       warning_entry(missing_font("cmr10"), "0") + "[1{1}] [2{2}] [3{3}] " +
                       missing_fonts_entry(1, "t", "3") + " [OK]\r\n");
}

TEST(preload, WithPTheFontIsReadWhereThePageDefinesIt) {
  temp_dir dir;
  write_file(dir / "t.dvi", font_in_pages());
  run_result r = run_ninepin(dir.path(), {"-p", "t"});
  EXPECT_EQ(r.status, 0);
  // The search now happens inside page 1, so the warning has counter 1 and splits "[1{1}" from its
  // "]". The later definition in the postamble brings no second report.
  EXPECT_EQ(r.err, banner + file_lines("t.dvi", "t.e72", 3) + "[1{1}" + "[Log file [t.err] created]\r\n" +
                       warning_entry(missing_font("cmr10"), "1") + "] [2{2}] [3{3}] " +
                       missing_fonts_entry(1, "t", "3") + " [OK]\r\n");
}

// Page 3 does not define the font it uses: only the postamble's definitions, read because of -o, make it
// known.
TEST(preload, AnyOStillReadsTheFontsOfThePostambleBeforeThePage) {
  temp_dir dir;
  write_file(dir / "t.dvi", font_in_pages());
  run_result r = run_ninepin(dir.path(), {"-p", "-o3", "t"});
  EXPECT_EQ(r.status, 0);
  // The entry has counters 0 and precedes page 3, as it does without -p. Had -p kept its effect,
  // page 3 would have selected a font that was never defined, because page 1 is skipped.
  EXPECT_EQ(r.err, banner + file_lines("t.dvi", "t.e72", 3) + "[Log file [t.err] created]\r\n" +
                       warning_entry(missing_font("cmr10"), "0") + "[3{3}] " +
                       missing_fonts_entry(1, "t", "3") + " [OK]\r\n");
}

// --- the real twelve-page document ---

struct real_pages {
  temp_dir dir;
  // The document is copied because the output is written beside the DVI file; the fixtures
  // directory stays untouched.
  real_pages() { fs::copy_file(fixtures_dir / "dvi" / "pages.dvi", dir / "pages.dvi"); }
  // The printed bytes of a run with these switches; the standard error text goes to `err`.
  std::string print(std::vector<std::string> switches, std::string* err = nullptr) {
    switches.push_back("pages");
    // TEXFONTS leads the run to the fixture fonts. Were they not found, the missing-font warnings
    // would enter the error text and create pages.err, and the exact comparisons below would fail.
    run_result r = run_ninepin(dir.path(), switches, {{"TEXFONTS", (fixtures_dir / "fonts").string() + "/"}});
    EXPECT_EQ(r.status, 0) << r.err;
    if (err != nullptr) *err = r.err;
    // A later call writes pages.e72 again, so the bytes are handed out as a string; that lets a
    // test compare several runs.
    return read_file(dir / "pages.e72");
  }
};

TEST(real_pages, FiveAndTwoPrintTwoThenFive) {
  real_pages doc;
  std::string err;
  const std::string both = doc.print({"-o5", "-o2"}, &err);
  EXPECT_EQ(err, banner + file_lines("pages.dvi", "pages.e72", 12) + "[2{2}] [5{5.3}]  [OK]\r\n");
  const std::string two = doc.print({"-q", "-o2"});
  const std::string five = doc.print({"-q", "-o5"});
  // If the two pages printed alike, the comparisons below could not tell one order from the other.
  EXPECT_NE(two, five);
  EXPECT_EQ(both, two + five);
  EXPECT_EQ(doc.print({"-q", "-b", "-o5", "-o2"}), five + two);
  EXPECT_FALSE(fs::exists(doc.dir / "pages.err"));
}

TEST(real_pages, EveryPageOnceWithItsCounters) {
  real_pages doc;
  std::string err;
  const std::string all = doc.print({}, &err);
  EXPECT_EQ(
      err,
      banner + file_lines("pages.dvi", "pages.e72", 12) +
          "[1{-1}] [2{2}] [3{3}] [4{4}] [5{5.3}] [6{6}] [7{7}] [8{8}] [9{9}] [10{10}] [11{11}] [12{12}]  "
          "[OK]\r\n");
  std::string pieces;
  // Twelve runs of one page each, joined, must equal one run over the whole document. This holds
  // only if the bytes of a page do not depend on the pages printed before it.
  for (int p = 1; p <= 12; ++p) pieces += doc.print({"-q", "-o" + std::to_string(p)});
  EXPECT_EQ(all, pieces);
  EXPECT_EQ(doc.print({"-q", "-o1:5", "-o3:12"}), all);
  EXPECT_EQ(doc.print({"-q", "-o12:1"}), all);
  EXPECT_EQ(doc.print({"-q", "-o-1"}), doc.print({"-q", "-o12"}));
}

// --- the page offsets in printer dots ---

struct offset_case {
  double x_inches, y_inches;
  std::int16_t x_dots, y_dots;
};

TEST(document_set_up, TurnsTheOffsetsIntoPrinterDotsTruncated) {
  // The resolution is 60 dots an inch across and 72 down. Fractions are cut toward zero: 0.999
  // inches gives 59.94 and so 59 dots, and -0.025 inches gives -1.5 and so -1. The large cases are
  // chosen for what wrapping would do: 1092.3 * 60 and 910.25 * 72 are both 65538, which in 16
  // bits would come out as 2 dots.
  const offset_case cases[] = {
      {1.0, 1.0, 60, 72},
      {-0.5, 1.01, -30, 72},  // 72.72 dots down
      {0.999, 0.999, 59, 71},
      {1.02, 1.02, 61, 73},
      {0.0, -0.01, 0, 0},  // -0.72 truncated toward zero
      {-1.0 / 60.0 * 1.5, 0.5, -1, 36},
      {546.1, 455.1, 32766, 32767},
      // too far for 16 bits: held at their ends, never wrapped onto a few dots
      {1092.3, 910.25, 32767, 32767},
      {-1092.3, -910.25, -32768, -32768},
      {1e300, -1e300, 32767, -32768},
  };
  temp_dir dir;
  write_file(dir / "t.dvi", blank_pages(1));
  for (const offset_case& c : cases) {
    // A new run for each case, so that no log name, font or setting carries over from the case
    // before. The offsets have to be set before the document is opened and its postamble read.
    fresh_run fresh;
    fresh.settings.quiet = true;
    fresh.settings.x_offset_inches = c.x_inches;
    fresh.settings.y_offset_inches = c.y_inches;
    document doc;
    open_document(fresh.run, doc, fresh.fonts, (dir / "t").string(), nullptr,
                  resolution_of(epson_9pin_60x72));
    begin_document(fresh.run, doc, (dir / "t.e72").string());
    read_postamble(fresh.run, doc, fresh.fonts);
    EXPECT_EQ(doc.geometry.x_offset_pixels, c.x_dots) << c.x_inches;
    EXPECT_EQ(doc.geometry.y_offset_pixels, c.y_dots) << c.y_inches;
  }
}

TEST(open_document, ResetsTheCountersAndNamesTheDefaultSubstitutionFile) {
  temp_dir dir;
  write_file(dir / "d" / "t.dvi", blank_pages(1));
  fresh_run fresh;
  run_context& run = fresh.run;
  fresh.settings.quiet = true;
  // the messages were told of an earlier document, on one of its pages
  document_context earlier;
  earlier.tex_counters = {4, 5};
  run.messages.document = &earlier;
  const std::string stem = (dir.path() / "d" / "t").string();
  {
    document doc;
    open_document(run, doc, fresh.fonts, stem, nullptr, resolution_of(epson_9pin_60x72));
    begin_document(run, doc, stem + ".e72");
    // The lines below look through this pointer, so the test stops here when it refers to anything
    // but the new document.
    ASSERT_EQ(run.messages.document, &doc.context);
    EXPECT_EQ(run.messages.document->tex_counters, page_counters{});
    EXPECT_EQ(run.messages.document->dvi_file, doc.dvi_file.get());
    EXPECT_EQ(doc.dvi_names.directory, (dir.path() / "d").string() + "/");
    EXPECT_EQ(doc.dvi_names.base_name, "t");
    // The parts are those of the argument itself: the ".dvi" added for opening is not recorded as
    // its extension. The later document, whose argument ends in ".dvi", does have one.
    EXPECT_EQ(doc.dvi_names.extension, "");
    EXPECT_EQ(fresh.fonts.substitution.named_after_document, stem + ".sub");
    EXPECT_EQ(run.messages.log_file_name, stem + ".err");
  }
  // a later file of the run, a document of its own, keeps the first one's substitution file
  write_file(dir / "u.dvi", blank_pages(1));
  // The first document is gone by now, so the name of the substitution file has to live in the
  // font library, which outlasts the single documents of a run.
  document later;
  open_document(run, later, fresh.fonts, (dir / "u.dvi").string(), nullptr, resolution_of(epson_9pin_60x72));
  EXPECT_EQ(fresh.fonts.substitution.named_after_document, stem + ".sub");
  // the settings stay the switches' own
  EXPECT_EQ(run.settings.substitution_file_name, "");
  EXPECT_EQ(later.dvi_names.extension, ".dvi");
}

// --- the end of a file: its printout closed, then the DVI file ---

std::size_t open_descriptors() {
  // Linux lists a process's open descriptors in this directory. Reading it takes a descriptor of
  // its own, which is counted too; since that happens on every call, differences between two
  // counts are still right.
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// A printout that cannot be pushed out ends the run, and its file is closed on the way out with the DVI file.
TEST(printout, AFailedFlushEndsTheRun) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  temp_dir dir;
  // On Linux /dev/full can be opened for writing, but writes to it fail as on a full disk. The
  // link gives it the name that the driver derives for the output.
  fs::create_symlink("/dev/full", dir / "full.e72");
  write_file(dir / "full.dvi", blank_pages(1));
  fresh_run fresh;
  int status = -1;
  const std::size_t descriptors = open_descriptors();
  {
    // The printout lives as long as the translation of its file: a fatal error unwinds it with the rest.
    document doc;
    open_document(fresh.run, doc, fresh.fonts, (dir / "full").string(), nullptr,
                  resolution_of(epson_9pin_60x72));
    printout out(fresh.run, doc.dvi_names, *doc.dvi_file, nullptr);
    // One descriptor for the DVI file and one for the printout. Without this check, equal counts
    // at the end could also mean that nothing had been opened.
    EXPECT_EQ(open_descriptors(), descriptors + 2);
    const std::string page(1 << 16, 'x');
    // This stands outside the try block on purpose: the failure has to surface in close(), and a
    // run_end thrown here would fail the test.
    out.sink().write(as_bytes(page));
    try {
      out.close(fresh.run);
    } catch (const run_end& e) {
      status = e.status;
    }
    close_log(fresh.run);  // what the run does at its end; no log was made here
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(fresh.console.error, fatal_text("dviterm(): Output error -- disk storage probably full"));
  // The printout and then the document were destroyed at the end of the block, in reverse order of
  // their construction, and both descriptors must have been given back although close() threw.
  EXPECT_EQ(open_descriptors(), descriptors);
}

TEST(close_document, ClosesTheFilesAndSaysOk) {
  temp_dir dir;
  write_file(dir / "t.dvi", blank_pages(1));
  fresh_run fresh;
  document doc;
  open_document(fresh.run, doc, fresh.fonts, (dir / "t").string(), nullptr, resolution_of(epson_9pin_60x72));
  {
    printout out(fresh.run, doc.dvi_names, *doc.dvi_file, nullptr);
    EXPECT_EQ(out.file_name(), (dir / "t").string() + ".e72");
    out.sink().write(as_bytes("bytes"));
    EXPECT_FALSE(fs::exists(dir / "t.e72"));  // written under a temporary name until it is whole
    // Closing is what gives the output its final name, so the file can be read below only after
    // this call; the sink must not be written to once it is done.
    out.close(fresh.run);
  }
  EXPECT_EQ(read_file(dir / "t.e72"), "bytes");
  EXPECT_EQ(fresh.error_text_during([&] { close_document(fresh.run, doc, fresh.fonts); }), " [OK]\r\n");
  // A null pointer marks the DVI file as closed. The second call below runs on a document in this
  // state and, with quiet set, must write nothing.
  EXPECT_EQ(doc.dvi_file, nullptr);

  fresh.settings.quiet = true;
  EXPECT_EQ(fresh.error_text_during([&] { close_document(fresh.run, doc, fresh.fonts); }), "");
}

}  // namespace
}  // namespace ninepin
