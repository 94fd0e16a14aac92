// Files, names and places that a hostile user or a broken machine hands to ninepin: a DVI file that is a
// named pipe, a directory or a device; a substitution file that reads without end; a run that fails over a
// printout that was good; a directory that takes no file; font names that would work the terminal.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "dvi_run_support.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;
using ninepin::testing::PrintTo;

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// --- a DVI file must be a regular file ---

struct not_a_file_case {
  const char* name;
  void (*make)(const fs::path& at);
  std::string kind;
};

class not_a_file_test : public ::testing::TestWithParam<not_a_file_case> {};

// Refused at once, with what the name stands for: a named pipe with no writer used to block the run in its
// open for ever, a directory to be read as an empty file.
TEST_P(not_a_file_test, IsRefusedAsADviFileWithWhatItIs) {
  const not_a_file_case& c = GetParam();
  temp_dir dir;
  c.make(dir / "x.dvi");
  run_result r = run_ninepin(dir.path(), {"-d16", "x"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, banner + "%Open [x.dvi] mode [rb]--[FAILED]\r\n" +
                       fatal_text("dviinit(): ninepin: can't open [x.dvi]\r\n---[x.dvi] is " + c.kind +
                                  ", not a regular file"));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"x.dvi"});
}

INSTANTIATE_TEST_SUITE_P(
    kinds, not_a_file_test,
    ::testing::Values(
        not_a_file_case{"NamedPipe", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0644), 0); },
                        "a named pipe"},
        not_a_file_case{"Directory", [](const fs::path& at) { fs::create_directory(at); }, "a directory"},
        not_a_file_case{"DeviceBehindALink", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); },
                        "a character device"}),
    case_name());

// A link to a regular DVI file is that file.
TEST(dvi_file_kind, ALinkToADviFileIsRead) {
  temp_dir dir;
  write_file(dir / "real.dvi", dvi_builder().bop({1}).eop().finish());
  fs::create_symlink("real.dvi", dir / "x.dvi");
  run_result r = run_ninepin(dir.path(), {"-q", "x"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(dir / "x.e72"), blank_page);
}

// --- the substitution file must be a regular file of bounded size ---

// One page that sets a character of a font found nowhere, so that the substitution file is asked.
std::vector<std::uint8_t> missing_font_page() {
  return dvi_builder().bop({1}).fnt_num(0).set_char('A').eop().finish(
      {font_def(0, 0, 655360, 655360, "", "zzz10")});
}

struct substitution_case {
  const char* name;
  void (*make)(const fs::path& at);
};

class unreadable_substitution_test : public ::testing::TestWithParam<substitution_case> {};

const std::string substitution_line = "zzz10 -> cmr10\n";

// The run says and prints exactly what it does when no substitution file exists: /dev/zero used to be read
// for ever, /dev/urandom to fill the memory.
TEST_P(unreadable_substitution_test, CountsAsNoSubstitutionFile) {
  const substitution_case& c = GetParam();
  temp_dir without, with;
  for (const temp_dir* dir : {&without, &with}) write_file(*dir / "t.dvi", missing_font_page());
  c.make(with / "t.sub");
  const std::vector<std::string> args = {"-q", "-d16", fixture_fonts_switch, "t"};
  run_result expected = run_ninepin(without.path(), args);
  run_result r = run_ninepin(with.path(), args);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, expected.err);
  EXPECT_EQ(read_file(with / "t.e72"), read_file(without / "t.e72"));
  EXPECT_NE(r.err.find(missing_font("zzz10")), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    files, unreadable_substitution_test,
    ::testing::Values(
        substitution_case{"EndlessDevice", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); }},
        substitution_case{"RandomDevice", [](const fs::path& at) { fs::create_symlink("/dev/urandom", at); }},
        substitution_case{"NamedPipe", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0644), 0); }},
        substitution_case{"Directory", [](const fs::path& at) { fs::create_directory(at); }},
        // the line that would substitute comes first, but the file is larger than any substitution file
        substitution_case{
            "LargerThanAMegabyte",
            [](const fs::path& at) { write_file(at, substitution_line + std::string(1 << 20, '%')); }}),
    case_name());

// The same line in a file of ordinary size substitutes: the refusals above are of the file, not the line.
TEST(substitution_file_kind, AnOrdinaryFileWithTheLineSubstitutes) {
  temp_dir dir;
  write_file(dir / "t.dvi", missing_font_page());
  write_file(dir / "t.sub", substitution_line + std::string((1 << 20) - substitution_line.size(), '%'));
  run_result r = run_ninepin(dir.path(), {"-q", fixture_fonts_switch, "t"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("Substituting font file [zzz10 [mag 603]]"), std::string::npos) << r.err;
}

// --- a run that fails leaves the printout as it was ---

const std::string previous_printout = "the printout of an earlier run";

struct failing_case {
  const char* name;
  std::vector<std::uint8_t> dvi;
};

class failed_rerun_test : public ::testing::TestWithParam<failing_case> {};

std::vector<std::uint8_t> truncated_dvi() {
  std::vector<std::uint8_t> dvi = dvi_builder().bop({1}).eop().finish();
  dvi.resize(dvi.size() / 2);
  return dvi;
}

std::vector<std::uint8_t> failing_second_page() {
  dvi_builder b;
  b.bop({1}).eop();
  b.bop({2}).op(250).eop();
  return b.finish();
}

TEST_P(failed_rerun_test, LeavesTheEarlierPrintoutAsItWas) {
  temp_dir dir;
  write_file(dir / "t.dvi", GetParam().dvi);
  write_file(dir / "t.e72", previous_printout);
  run_result r = run_ninepin(dir.path(), {"-q", "t"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file(dir / "t.e72"), previous_printout);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"t.dvi", "t.e72", "t.err"}));
}

TEST_P(failed_rerun_test, LeavesNoPrintoutWhereThereWasNone) {
  temp_dir dir;
  write_file(dir / "t.dvi", GetParam().dvi);
  run_result r = run_ninepin(dir.path(), {"-q", "t"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"t.dvi", "t.err"}));
}

INSTANTIATE_TEST_SUITE_P(failures, failed_rerun_test,
                         ::testing::Values(failing_case{"BeforeTheFirstPage", truncated_dvi()},
                                           failing_case{"AfterTheFirstPage", failing_second_page()}),
                         case_name());

// A run that succeeds replaces the printout, keeping the file's permissions, and leaves nothing else behind.
TEST(printout_replacement, ASuccessfulRunReplacesThePrintoutWithItsPermissions) {
  temp_dir dir;
  write_file(dir / "t.dvi", dvi_builder().bop({1}).eop().finish());
  write_file(dir / "t.e72", previous_printout);
  fs::permissions(dir / "t.e72", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  run_result r = run_ninepin(dir.path(), {"-q", "t"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(dir / "t.e72"), blank_page);
  EXPECT_EQ(fs::status(dir / "t.e72").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"t.dvi", "t.e72"}));
}

// A printout that is a link to a device, or a named pipe, is written directly: the link stays a link and the
// reader of the pipe gets the bytes.
TEST(printout_replacement, LinksAndPipesAreWrittenDirectly) {
  temp_dir dir;
  write_file(dir / "t.dvi", dvi_builder().bop({1}).eop().finish());
  fs::create_symlink("/dev/null", dir / "t.e72");
  EXPECT_EQ(run_ninepin(dir.path(), {"-q", "t"}).status, 0);
  EXPECT_TRUE(fs::is_symlink(dir / "t.e72"));

  write_file(dir / "p.dvi", dvi_builder().bop({1}).eop().finish());
  ASSERT_EQ(mkfifo((dir / "p.e72").c_str(), 0644), 0);
  std::string received;
  std::thread reader([&] { received = read_file(dir / "p.e72"); });
  EXPECT_EQ(run_ninepin(dir.path(), {"-q", "p"}).status, 0);
  reader.join();
  EXPECT_EQ(received, blank_page);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"p.dvi", "p.e72", "t.dvi", "t.e72"}));
}

// --- a directory that takes no printout ---

// Both places are named with the system's reason. Root writes into read-only directories, so the run takes
// an ordinary user's rights.
TEST(unwritable_directory, TheMessageNamesBothPlacesWithTheirReasons) {
  temp_dir dir;
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  write_file(dir / "ro" / "paper.dvi", dvi_builder().bop({1}).eop().finish());
  fs::create_directory(dir / "here");
  const auto read_only = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                         fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(dir / "ro", read_only);
  fs::permissions(dir / "here", read_only);
  run_result r = run_ninepin(dir / "here", {"-d16", "../ro/paper"}, {}, "ninepin", true);
  if (r.status == 126) GTEST_SKIP() << "the run cannot take an ordinary user's rights here";
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, banner +
                       crlf({"%Open [../ro/paper.e72] mode [wb]--[FAILED]",
                             "%Open [paper.e72] mode [wb]--[FAILED]"}) +
                       fatal_text("dviinit(): ninepin: can't open [paper.e72]\r\n"
                                  "---[../ro/paper.e72]: Permission denied\r\n"
                                  "---[paper.e72]: Permission denied"));
  EXPECT_TRUE(fs::is_empty(dir / "here"));
  EXPECT_EQ(names_in(dir / "ro"), std::vector<std::string>{"paper.dvi"});
}

// --- font names that would work the terminal ---

// Bytes below 32 and 127 are shown as \xNN in the warnings, the traces and the log; the name itself is what
// the files are looked for under.
TEST(hostile_font_names, ControlBytesAreShownEscaped) {
  const std::string clear = "\x1b[2J";
  const std::string retitle = "\x1b]0;owned\x07";
  temp_dir dir;
  write_file(dir / "t.dvi",
             dvi_builder().bop({1}).eop().finish(
                 {font_def(0, 0, 655360, 655360, "", clear), font_def(1, 0, 655360, 655360, "", retitle)}));
  run_result r = run_ninepin(dir.path(), {"-q", "-d16", "-eFONTLIST=PK", "-eTEXFONTS=f/", "t"});
  EXPECT_EQ(r.status, 0);
  for (char control : {'\x1b', '\x07'}) {
    EXPECT_EQ(r.err.find(control), std::string::npos) << r.err;
    EXPECT_EQ(read_file(dir / "t.err").find(control), std::string::npos);
  }
  EXPECT_NE(r.err.find(missing_font("\\x1b[2J")), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(missing_font("\\x1b]0;owned\\x07", 603)), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("%Open [f/121\\\\x1b[2J.pk] mode [rb]--[FAILED]\r\n"), std::string::npos) << r.err;
}

// Control bytes in a special, a figure's name, a DVI file's name or a substitution line reach neither the
// terminal nor the log as they are: each is shown as \xNN.
TEST(hostile_names, ControlBytesInMessagesAreShownEscaped) {
  const std::string retitle = "\x1b]0;owned\x07";
  const std::string shown = "\\x1b]0;owned\\x07";
  struct message_case {
    const char* name;
    std::vector<std::string> specials;  // on the document's one page
    std::string substitution;           // the substitution file's text
    std::vector<std::string> arguments;
    std::string expected;  // a message, as it is shown
  };
  const message_case cases[] = {
      {"UnknownSpecial",
       {"odd" + retitle},
       "",
       {"t"},
       "special():  TeX \\special{odd" + shown + "} not implemented in this driver"},
      {"BrokenSpecial",
       {"color push" + retitle},
       "",
       {"t"},
       "special():  TeX \\special{color push" + shown + "}"},
      {"CountedSpecials",
       {"odd" + retitle, "odd" + retitle},
       "",
       {"t"},
       "special():  2 TeX \\special{odd" + shown + " ...} in this file, only the first reported"},
      {"FigureName",
       {"PSfile=\"" + retitle + ".eps\" llx=0 lly=0 urx=72 ury=72 rwi=720"},
       "",
       {"t"},
       "special():  Figure [" + shown + ".eps] left blank"},
      {"PaperSpecial",
       {"papersize=0.0001pt," + retitle},
       "",
       {"-g120x72", "t"},
       "special():  TeX \\special{papersize=0.0001pt," + shown + "}"},
      {"SubstitutionLine",
       {},
       "cmr10 " + retitle + "\n",
       {"-fodd.sub", "t"},
       "fontsub():  Bad font substitution at line 1 in file [odd.sub]: [cmr10 " + shown + "]"},
      {"DviName", {}, "", {"no" + retitle}, "dviinit(): ninepin: can't open [no" + shown + ".dvi]"},
  };
  for (const message_case& c : cases) {
    temp_dir dir;
    dvi_builder dvi;
    dvi.bop({1});
    for (const std::string& special : c.specials) dvi.special(special);
    dvi.eop();
    write_file(dir / "t.dvi", dvi.finish({font_def(0, 0, 655360, 655360, "", "cmr10")}));
    if (!c.substitution.empty()) write_file(dir / "odd.sub", c.substitution);
    std::vector<std::string> arguments{"-eTEXFONTS=f/"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const run_result r = run_ninepin(dir.path(), arguments);
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.name << ": " << r.err;
    for (char control : {'\x1b', '\x07'}) EXPECT_EQ(r.err.find(control), std::string::npos) << c.name;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      if (entry.path().extension() == ".err") {
        EXPECT_EQ(read_file(entry.path()).find('\x1b'), std::string::npos) << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace ninepin
