// Runs the built ninepin-view in a temporary folder and looks at its exit status, its messages and the files
// it leaves.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "view/tests/test_png.h"
#include "view/tests/test_streams.h"
#include "view/viewer.h"

namespace ninepin_view {
namespace {

using namespace ninepin_view::testing;
namespace fs = std::filesystem;

struct outcome {
  // The viewer's exit status, or -1 when the shell was ended by a signal; exit statuses run from 0
  // to 255, so -1 cannot be mistaken for one that a test expects.
  int status;
  std::string out, err;
};

// Gives each test an empty folder of its own, in which it writes its input, runs the viewer and
// lists what is left. The folder's name holds the process number and the test's name, so test
// processes running side by side do not share files.
class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ninepin-view-cli-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier process with the same number would add its files to what files()
    // lists, so it is removed before the new one is made.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Names may hold folders: for papers/doc.e72 the folder papers is made first, since opening a
  // file for writing does not create it. The stream is a temporary that closes at the end of its
  // statement, so the content is on file before the viewer starts.
  void write(const std::string& name, const bytes& content) {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
  }

  // A file that cannot be opened gives an empty string, so a missing file and an empty one look
  // the same to the caller.
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The command that runs the binary in the folder, its output and messages caught in files.
  std::string command_line(const std::vector<std::string>& arguments) const {
    // The change of folder comes first, so the names in the arguments, the two capture files and a
    // redirected input are all relative to the test's folder. The quotes keep spaces and shell
    // characters literal, and an argument must therefore hold no single quote itself.
    std::string command = "cd '" + dir_.string() + "' && '" NINEPIN_VIEW_BINARY "'";
    for (const std::string& a : arguments) command += " '" + a + "'";
    return command + " >.out 2>.err";
  }

  // Takes the raw status in the form that both std::system and pclose return. The capture files
  // are deleted once read, so that files() lists only the test's inputs and what the viewer wrote.
  outcome finish(int raw) {
    outcome o{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir_ / ".out"), slurp(dir_ / ".err")};
    fs::remove(dir_ / ".out");
    fs::remove(dir_ / ".err");
    return o;
  }

  // Standard input is `input`, a file in the folder, or empty.
  outcome run(const std::vector<std::string>& arguments, const std::string& input = "/dev/null") {
    // The redirection is added at the end, after the &&, so it belongs to the viewer and not to
    // the cd. With /dev/null a viewer that reads its standard input meets the end at once instead
    // of waiting on a terminal.
    return finish(std::system((command_line(arguments) + " <'" + input + "'").c_str()));
  }

  // The files the run left, by name.
  std::vector<std::string> files() {
    // Folders are walked into but not listed, so an empty one leaves no trace in the result. The
    // names are sorted because a directory walk has no fixed order, and the tests compare whole
    // lists.
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir_))
      if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), dir_).string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The cd happens in the shell that is started, not in the test process, so reading an image from
  // here needs the full path.
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// Page 1 has one dot at column 0, row 0; page 2 has one at column 511, row 7, as 0x01 fires the
// lowest of the eight pins. Their sizes, 14 and 525 bytes, give the offsets 0..14 and 14..539 that
// the reports show.
const bytes two_pages = page_start + esc_star(0, {0x80}) + cr_lf + page_end + page_start +
                        esc_star(0, zeros(511) + bytes{0x01}) + cr_lf + page_end;

TEST_F(Cli, HelpGoesToStandardOutput) {
  outcome o = run({"--help"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, usage_text());
  EXPECT_EQ(o.err, "");
}

// The version wins over an unknown switch and over a missing input file standing before it, with
// nothing written to the error output in either case.
TEST_F(Cli, VersionGoesToStandardOutputBeforeAnythingElseIsRead) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--version"}, {"-z", "--version"}, {"nothere.e72", "--version"}}) {
    outcome o = run(arguments);
    EXPECT_EQ(o.status, 0) << arguments[0];
    EXPECT_EQ(o.out, "ninepin-view " NINEPIN_VERSION "\n") << arguments[0];
    EXPECT_EQ(o.err, "") << arguments[0];
  }
  // After "--" it is a file name.
  outcome o = run({"--", "--version"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "ninepin-view: cannot open --version: No such file or directory\n");
}

// ninepin's switches are not the viewer's: each is refused in the viewer's own words.
TEST_F(Cli, ABadSwitchIsRefusedWithThePointerToItsOwnHelp) {
  for (const char* bad : {"-z", "-g240x216", "-q", "--zz", "-help"}) {
    // No doc.e72 exists in the folder, yet the message is about the switch: switches are judged
    // before the input is opened.
    outcome o = run({bad, "doc.e72"});
    EXPECT_EQ(o.status, 2) << bad;
    EXPECT_EQ(o.out, "") << bad;
    EXPECT_EQ(o.err, "ninepin-view: unknown option '" + std::string(bad) +
                         "'\nTry 'ninepin-view --help' for more information.\n")
        << bad;
  }
  EXPECT_TRUE(files().empty());
}

TEST_F(Cli, UsageErrorsExitWithTwo) {
  outcome o = run({});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "ninepin-view: no input file given\nTry 'ninepin-view --help' for more information.\n");
  // Again doc.e72 does not exist, so the page list must be refused before the file is looked for.
  // Faults in the command line end with the pointer to the help; the file errors below do not.
  o = run({"doc.e72", "--pages", "x"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err,
            "ninepin-view: bad page list 'x': expected page numbers from 1 and ranges, as in 1,3-5,8-\n"
            "Try 'ninepin-view --help' for more information.\n");
  o = run({"nothere.e72"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "ninepin-view: cannot open nothere.e72: No such file or directory\n");
  EXPECT_TRUE(files().empty());
  // A folder can be opened for reading and fails only at the first read, hence "cannot read" here
  // where a missing file gives "cannot open".
  fs::create_directories(dir_ / "folder.e72");
  o = run({"folder.e72"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "ninepin-view: cannot read folder.e72: Is a directory\n");
  EXPECT_TRUE(files().empty());
}

TEST_F(Cli, WritesOnePngPerPageNamedAfterTheInputInTheCurrentFolder) {
  write("papers/doc.e72", two_pages);
  outcome o = run({"papers/doc.e72"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
  // The images land in the folder the viewer runs in, not beside the input in papers.
  EXPECT_EQ(files(), (std::vector<std::string>{"doc-1.png", "doc-2.png", "papers/doc.e72"}));
  auto first = read_png(path("doc-1.png"));
  auto second = read_png(path("doc-2.png"));
  ASSERT_TRUE(first && second);
  // A letter page is 8.5 x 60 = 510 columns by 11 x 72 = 792 rows. Page 2 is 512 wide because its
  // dot at column 511 lies beyond that width. The densities are in dots per metre: 60 / 0.0254 is
  // 2362 and 72 / 0.0254 rounds to 2835.
  EXPECT_EQ(first->width, 510u);
  EXPECT_EQ(first->height, 792u);
  EXPECT_EQ(first->per_metre_x, 2362u);
  EXPECT_EQ(first->per_metre_y, 2835u);
  EXPECT_EQ(first->black_count(), 1u);
  EXPECT_TRUE(first->at(0, 0));
  EXPECT_EQ(second->width, 512u);
  EXPECT_EQ(second->black_count(), 1u);
  EXPECT_TRUE(second->at(511, 7));
}

// --paper draws the paper's greys at 300 dots per inch: a dot of 1/60 by 1/72 inch becomes a disc 1/72 inch
// across, about four pixels, darkest at its centre.
TEST_F(Cli, PaperDrawsEachDotAsADiscInGrey) {
  write("doc.e72", two_pages);
  outcome o = run({"--paper", "--pages", "2", "doc.e72"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  auto paper = read_png(path("doc-2.png"));
  ASSERT_TRUE(paper);
  EXPECT_EQ(paper->bit_depth, 8);
  EXPECT_EQ(paper->width, 2560u);  // 512 columns of 1/60 inch
  EXPECT_EQ(paper->height, 3300u);
  EXPECT_EQ(paper->per_metre_x, 11811u);
  EXPECT_EQ(paper->per_metre_y, 11811u);
  // The dot at column 511, row 7: its centre 511.5/60 inch across and 7.5/72 inch down.
  EXPECT_TRUE(paper->at(2557, 31));
  // The disc is 300 / 72 = 4.17 pixels across, an area of about 13.6 pixels. The bounds leave room
  // for how the grey pixels at its edge are counted; row 36 below is about five pixels under the
  // centre, well outside it.
  const std::size_t disc = paper->black_count();
  EXPECT_GE(disc, 8u);
  EXPECT_LE(disc, 20u);
  EXPECT_FALSE(paper->at(2557, 36));
}

TEST_F(Cli, PagesAndPatternChooseWhatIsWrittenAndWhere) {
  // The extra form feed makes a third page without ink, which still gets an image of its own.
  write("doc.e72", two_pages + form_feed);
  fs::create_directories(dir_ / "out");
  outcome o = run({"--pages", "2-3", "-o", "out/p%d.png", "doc.e72"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(files(), (std::vector<std::string>{"doc.e72", "out/p2.png", "out/p3.png"}));
  auto third = read_png(path("out/p3.png"));
  ASSERT_TRUE(third);
  EXPECT_EQ(third->black_count(), 0u);

  // The stream has only three pages, which is known only at its end. Page 2 has been written by
  // then and stays, although the run fails.
  o = run({"doc.e72", "--pages", "2,7"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "ninepin-view: doc.e72: the stream has 3 pages; --pages asks for pages up to 7\n");
  EXPECT_TRUE(fs::exists(dir_ / "doc-2.png"));
  EXPECT_FALSE(fs::exists(dir_ / "doc-1.png"));
}

TEST_F(Cli, SquareImagesHaveThePapersProportions) {
  write("doc.e72", two_pages);
  outcome o = run({"--square", "--pages", "1", "doc.e72"});
  EXPECT_EQ(o.status, 0);
  auto image = read_png(path("doc-1.png"));
  ASSERT_TRUE(image);
  // Both directions are drawn at 72 dots per inch, so the 8.5 inches across take 612 pixels in
  // place of 510.
  EXPECT_EQ(image->width, 612u);
  EXPECT_EQ(image->height, 792u);
  EXPECT_EQ(image->per_metre_x, 2835u);
  EXPECT_EQ(image->per_metre_y, 2835u);
  // The 1/60 inch dot is 1.2 pixels wide at 72: the first pixel's centre falls on it, the second's does not.
  EXPECT_TRUE(image->at(0, 0));
  EXPECT_FALSE(image->at(1, 0));
  EXPECT_EQ(image->black_count(), 1u);
}

TEST_F(Cli, MalformedStreamKeepsTheFinishedPagesAndExitsWithOne) {
  write("bad.e72", two_pages + text("Hi") + bytes{0x1B, 'q'});
  outcome o = run({"bad.e72"});
  EXPECT_EQ(o.status, 1);
  // The ESC follows the two letters, at 539 + 2 = 541. The message gives two offsets: the byte
  // that could not be understood, 542, and the start of its command, 541.
  const std::size_t esc = two_pages.size() + 2;
  EXPECT_EQ(
      o.err,
      "ninepin-view: bad.e72: 2 printable characters drawn as outlined 10 cpi cells (the first at byte " +
          std::to_string(two_pages.size()) + ")\n" + "ninepin-view: bad.e72: byte " +
          std::to_string(esc + 1) + ": unknown command ESC 0x71 'q' at byte " + std::to_string(esc) +
          ": expected one of @ $ \\ * 0 1 2 3 A C D J K L N O P Q U Y Z l x\n" +
          "ninepin-view: bad.e72: page 3 is unfinished and is not drawn\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"bad-1.png", "bad-2.png", "bad.e72"}));
}

TEST_F(Cli, TextIsNoticedOncePerRunAndDrawn) {
  write("t.e72", text("ab") + form_feed + text("c") + form_feed);
  outcome o = run({"t.e72"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(
      o.err,
      "ninepin-view: t.e72: 3 printable characters drawn as outlined 10 cpi cells (the first at byte 0)\n");
  auto image = read_png(path("t-1.png"));
  ASSERT_TRUE(image);
  // Two cells of 6 x 9 pixels, outlines only.
  EXPECT_EQ(image->black_count(), 2u * (6 + 6 + 7 + 7));
  // The second cell starts at column 6, so (6, 8) is its lower left corner and (7, 1) lies inside
  // its outline.
  EXPECT_TRUE(image->at(6, 8));
  EXPECT_FALSE(image->at(7, 1));
}

TEST_F(Cli, InfoPrintsAReportAndWritesNoImage) {
  write("doc.e72", two_pages);
  outcome o = run({"--info", "--pages", "2", "doc.e72"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  // At the printer, 512 columns of 1/60 inch at 15 in/s take 0.57 s, and two paper moves over 11
  // inches take 2 x 0.024 + 11 / 2.2 = 5.05 s. The least time slews to the dot instead of
  // sweeping. Its 15 bytes are ESC $ (4), ESC * 0 with one column (6), CR (1), ESC J (3) and FF
  // (1). A change to the printer's figures changes these lines.
  EXPECT_EQ(
      o.out,
      "page 2 (bytes 14..539)\n"
      "  grid: 60 x 72 dots per inch\n"
      "  image: 512 x 792 pixels at 60 x 72 dots per inch\n"
      "  paper: letter (form of 11.000 in)\n"
      "  ink: 1 dot\n"
      "  bounding box: columns 511..511, rows 7..7 (dots); 8.517..8.533 in across, 0.097..0.111 in down\n"
      "  paper covered: 0.0% (each dot a disc 0.0139 in across)\n"
      "  text cells: 0\n"
      "  at the printer: 5.6 s (sweeps 0.6 s, slews 0.0 s, paper 5.0 s), 1 print line (both ways), 2 paper "
      "moves, "
      "525 bytes\n"
      "  least for the dots: 5.6 s (sweeps 0.0 s, slews 0.6 s, paper 5.0 s), 1 print line (both ways), 2 "
      "paper "
      "moves, 15 bytes\n"
      "  commands:\n"
      "    CR         1\n"
      "    ESC * 0    1\n"
      "    ESC 2      1\n"
      "    ESC 3      1\n"
      "    FF         1\n"
      "    LF         1\n"
      "all 1 page shown\n"
      "  at the printer: 5.6 s (sweeps 0.6 s, slews 0.0 s, paper 5.0 s), 1 print line (both ways), 2 paper "
      "moves, "
      "525 bytes\n"
      "  least for the dots: 5.6 s (sweeps 0.0 s, slews 0.6 s, paper 5.0 s), 1 print line (both ways), 2 "
      "paper "
      "moves, 15 bytes\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"doc.e72"}));
}

TEST_F(Cli, EmptyStreamHasNoPages) {
  write("empty.e72", {});
  outcome o = run({"empty.e72"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "ninepin-view: empty.e72: no pages\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"empty.e72"}));
}

TEST_F(Cli, UnwritableImageExitsWithTwo) {
  write("doc.e72", two_pages);
  outcome o = run({"-o", "nowhere/p%d.png", "doc.e72"});
  // Page 2 is still tried after page 1 could not be created, so each page has its own message. The
  // viewer does not make the folder named in the pattern.
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err,
            "ninepin-view: cannot create nowhere/p1.png: No such file or directory\n"
            "ninepin-view: cannot create nowhere/p2.png: No such file or directory\n");
}

TEST_F(Cli, APageTooLargeToDrawIsRefused) {
  // Each of the 6300 line feeds moves 255/216 inch, which is 85 rows at 72 per inch, so the dot
  // falls on row 535500 and the image needs 535501 rows. Times 510 columns that is 273105510
  // pixels, over the limit of 268435456. The page after it is small and is still drawn.
  write("long.e72",
        bytes{0x1B, '3', 255} + bytes(6300, 0x0A) + esc_star(0, {0x80}) + form_feed + esc_star(0, {0x80}));
  outcome o = run({"long.e72"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "ninepin-view: long.e72: page 1 would be an image of 510 x 535501 pixels, more than 268435456: "
            "not drawn\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"long-2.png", "long.e72"}));
}

TEST_F(Cli, ReadsStandardInputNamedDash) {
  write("doc.e72", two_pages + text("x") + bytes{0x07});
  outcome o = run({"-"}, "doc.e72");
  EXPECT_EQ(o.status, 1);
  const std::string fault = std::to_string(two_pages.size() + 1);
  EXPECT_EQ(o.err,
            "ninepin-view: stdin: 1 printable character drawn as outlined 10 cpi cells (the first at byte " +
                std::to_string(two_pages.size()) + ")\n" + "ninepin-view: stdin: byte " + fault +
                ": unknown control code 0x07: expected CR, LF, FF, HT, ESC, a space or a printable "
                "character\n" +
                "ninepin-view: stdin: page 3 is unfinished and is not drawn\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"doc.e72", "stdin-1.png", "stdin-2.png"}));
  auto second = read_png(path("stdin-2.png"));
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->at(511, 7));

  write("two.e72", two_pages);
  o = run({"--pages", "2", "-o", "p%d.png", "-"}, "two.e72");
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(fs::exists(dir_ / "p2.png"));
  EXPECT_FALSE(fs::exists(dir_ / "p1.png"));
  // After "--" a lone dash still means standard input and not a file of that name.
  o = run({"--info", "--", "-"}, "two.e72");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out.rfind("page 1 (bytes 0..14)\n", 0), 0u) << o.out;
  EXPECT_NE(o.out.find("\npage 2 (bytes 14..539)\n"), std::string::npos) << o.out;
}

struct early_stop_case {
  const char* what;
  std::vector<std::string> arguments;
  int status;
  // Listed in sorted order and with the input itself, as files() returns them.
  std::vector<std::string> files;
};

TEST_F(Cli, DecodingStopsAfterTheHighestPageAskedFor) {
  // Page 3 is too large to draw and page 4 malformed: a run that stops before them meets neither.
  const bytes stream =
      two_pages + bytes{0x1B, '3', 255} + bytes(6300, 0x0A) + esc_star(0, {0x80}) + form_feed + bytes{0x07};
  write("doc.e72", stream);
  const early_stop_case cases[] = {
      {"first page", {"--pages", "1", "doc.e72"}, 0, {"doc-1.png", "doc.e72"}},
      {"a range", {"--pages", "1-2", "doc.e72"}, 0, {"doc-1.png", "doc-2.png", "doc.e72"}},
      {"a report", {"--info", "--pages", "2", "doc.e72"}, 0, {"doc.e72"}},
      {"up to the page too large", {"--pages", "2,3", "doc.e72"}, 1, {"doc-2.png", "doc.e72"}},
      {"up to the fault", {"--pages", "4", "doc.e72"}, 1, {"doc.e72"}},
      {"a range open to the end", {"--pages", "2-", "doc.e72"}, 1, {"doc-2.png", "doc.e72"}},
  };
  // The cases share one folder, so the images of each are deleted at its end; otherwise the next
  // case would find files that it did not write.
  for (const early_stop_case& c : cases) {
    SCOPED_TRACE(c.what);
    outcome o = run(c.arguments);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_EQ(o.err.empty(), c.status == 0) << o.err;
    EXPECT_EQ(files(), c.files);
    for (const std::string& f : files())
      if (f != "doc.e72") fs::remove(dir_ / f);
  }
}

TEST_F(Cli, APageArrivingOnAPipeIsWrittenBeforeTheNextArrives) {
  // The viewer's standard input is the pipe's reading end, and stays open until pclose.
  std::FILE* pipe = ::popen(command_line({"-"}).c_str(), "w");
  ASSERT_NE(pipe, nullptr);
  std::fwrite(two_pages.data(), 1, two_pages.size(), pipe);
  // Without the flush the 539 bytes could stay in this process's buffer, and the wait below would
  // run out whatever the viewer did.
  std::fflush(pipe);
  // The viewer cannot have seen the end of its input: the image can only come from a page handed over as
  // soon as its form feed arrived. Waiting is bounded so that a viewer that holds pages fails rather than
  // hangs.
  bool written = false;
  // At most 400 waits of 25 ms, or ten seconds in all.
  for (int tries = 0; tries < 400 && !written; ++tries) {
    written = read_png(path("stdin-2.png")).has_value();
    if (!written) ::usleep(25000);
  }
  // A failed check here must not leave the test, because the pipe still has to be closed and the
  // viewer waited for.
  EXPECT_TRUE(written);
  const bytes malformed{0x1B, 'q'};
  std::fwrite(malformed.data(), 1, malformed.size(), pipe);
  // Closing the pipe gives the viewer the end of its input, and pclose then waits for it to exit.
  // Only after that are its capture files complete.
  outcome o = finish(::pclose(pipe));
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(files(), (std::vector<std::string>{"stdin-1.png", "stdin-2.png"}));
}

}  // namespace
}  // namespace ninepin_view
