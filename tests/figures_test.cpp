// EPS figures: where they are looked for, where they land on the page, that each is rendered once a run, and
// what becomes of figures that are missing, broken or hostile. Needs Ghostscript; the tests skip without it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/run_context.h"
#include "dvi_builder.h"
#include "dvi_run_support.h"
#include "figures/figures.h"
#include "page/page_image.h"
#include "page/specials.h"
#include "platform/console.h"
#include "platform/subprocess.h"
#include "printer/device.h"
#include "printer/epson.h"
#include "process_support.h"
#include "test_support.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

// An inch square of black, its bounding box all of it.
const std::string black_square = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 72 72\n0 0 72 72 rectfill\n";

struct figure_bench {
  const halftone tone = halftone_for(epson_9pin_240x216);
  figure_bench() {
    allocate_page_image(run, image, epson_9pin_240x216.rows, epson_9pin_240x216.columns);
    clear_bitmap(image);
  }
  // Paints the figure that the special asks for at (hh, vv), turned by the turns given.
  void paint(const std::string& special, std::int16_t hh, std::int16_t vv,
             std::vector<page_turn> turns = {}) {
    const parsed_special s = parse_special(special);
    ASSERT_EQ(s.kind, special_kind::figure) << special;
    const special_event event{s, {0, 0, hh, vv}, black, turns, 240.0, 216.0, directory};
    if (const std::optional<rendered_figure> figure =
            figures.place(event, image.rows, image.columns, image.columns))
      paint_grey_picture(image, *figure->picture, figure->left, image.rows - figure->top, tone);
  }
  struct box {
    int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;  // page columns and rows, inclusive
  };
  box ink_box() const {
    box b;
    for (int r = 0; r < image.rows; ++r)
      for (int x = 0; x < image.columns; ++x)
        if (bitmap_pixel(image, x, r)) {
          const int row = image.rows - r;
          b = {std::min(b.left, x), std::max(b.right, x), std::min(b.top, row), std::max(b.bottom, row)};
        }
    return b;
  }

  temp_dir dir;
  std::string directory = dir.path().string() + "/";
  captured_text console;
  run_settings settings = default_settings();
  run_context run{console, settings};
  figure_renderer figures{run, capture_limits{2, 1u << 24}};
  page_image image;
};

#define NEEDS_GHOSTSCRIPT() \
  if (!program_installed("gs")) GTEST_SKIP() << "Ghostscript (gs) is not installed"

TEST(figures, LowerLeftCornerAtTheCurrentPointAtTheSizeAsked) {
  NEEDS_GHOSTSCRIPT();
  figure_bench t;
  write_file(t.dir / "square.eps", black_square);
  t.paint("PSfile=\"square.eps\" llx=0 lly=0 urx=72 ury=72 rwi=720", 300, 1000);  // an inch across
  const auto b = t.ink_box();
  EXPECT_EQ(b.left, 300);
  EXPECT_EQ(b.right, 300 + 240 - 1);
  EXPECT_EQ(b.bottom, 1000);
  EXPECT_EQ(b.top, 1000 - 216 + 1);
  EXPECT_EQ(t.console.error, "");
}

TEST(figures, TurnedAboutThePointTheTurnBegan) {
  NEEDS_GHOSTSCRIPT();
  figure_bench t;
  write_file(t.dir / "square.eps", black_square);
  // Half an inch wide and an inch high, turned a quarter counter-clockwise about its lower left corner: it
  // now lies to the left of that corner, an inch wide and half an inch high, in the printer's dots as dvips
  // turns it (the 120 dots across become 120 dots down).
  t.paint("PSfile=\"square.eps\" llx=0 lly=0 urx=72 ury=72 rwi=360 rhi=720", 600, 1000,
          {{90, {0, 0, 600, 1000}}});
  const auto b = t.ink_box();
  EXPECT_NEAR(b.right, 599, 1);
  EXPECT_NEAR(b.left, 600 - 216, 1);
  EXPECT_NEAR(b.bottom, 1000, 1);
  EXPECT_NEAR(b.top, 1000 - 120 + 1, 1);
}

TEST(figures, EpsfFormPlacesTheFiguresOriginScaledAndOffset) {
  NEEDS_GHOSTSCRIPT();
  figure_bench t;
  write_file(t.dir / "square.eps", black_square);
  t.paint("psfile=square.eps hoffset=72 voffset=36 hscale=50 vscale=50", 300, 1000);
  const auto b = t.ink_box();
  EXPECT_EQ(b.left, 300 + 240);
  EXPECT_EQ(b.right, 300 + 240 + 120 - 1);
  EXPECT_EQ(b.bottom, 1000 - 108);
  EXPECT_EQ(b.top, 1000 - 108 - 108 + 1);
}

TEST(figures, EachDistinctFigureIsRenderedOnceARun) {
  NEEDS_GHOSTSCRIPT();
  figure_bench t;
  write_file(t.dir / "square.eps", black_square);
  for (int page = 0; page < 3; ++page) {
    clear_bitmap(t.image);
    t.paint("PSfile=\"square.eps\" llx=0 lly=0 urx=72 ury=72 rwi=100", 100, 500);
    t.paint("PSfile=\"square.eps\" llx=0 lly=0 urx=72 ury=72 rwi=100", 700, 900);
  }
  EXPECT_EQ(t.figures.renderings(), 1);
  t.paint("PSfile=\"square.eps\" llx=0 lly=0 urx=72 ury=72 rwi=200", 100, 500);  // another size
  t.paint("PSfile=\"square.eps\" llx=0 lly=0 urx=72 ury=72 rwi=100", 100, 500, {{30, {0, 0, 100, 500}}});
  EXPECT_EQ(t.figures.renderings(), 3);
}

TEST(figures, FoundBesideTheDviFileThenHere) {
  NEEDS_GHOSTSCRIPT();
  figure_bench t;
  fs::create_directories(t.dir / "sub");
  write_file(t.dir / "sub" / "square.eps", black_square);
  t.paint("PSfile=\"sub/../sub/square.eps\" llx=0 lly=0 urx=72 ury=72 rwi=100", 100, 500);
  EXPECT_EQ(t.console.error, "");
  EXPECT_GT(t.ink_box().right, 0);
}

struct hostile_case {
  const char* name;
  std::string file_name;  // as the special names it
  std::string eps;        // written under that name when not empty
  std::string keywords;
  std::string reason;  // the warning's
};

class hostile_figure_test : public ::testing::TestWithParam<hostile_case> {};

TEST_P(hostile_figure_test, WarnedOnceAndLeftBlank) {
  NEEDS_GHOSTSCRIPT();
  const hostile_case& c = GetParam();
  figure_bench t;
  if (!c.eps.empty()) write_file(t.dir / c.file_name, c.eps);
  if (c.file_name == "a-directory.eps") fs::create_directories(t.dir / c.file_name);
  const std::string special = "PSfile=\"" + c.file_name + "\" " + c.keywords;
  t.paint(special, 300, 1000);
  t.paint(special, 300, 1000);
  EXPECT_EQ(t.console.error, "\r\nspecial():  Figure [" + c.file_name + "] left blank: " + c.reason + "\r\n");
  EXPECT_EQ(t.ink_box().right, -1);
  // Nothing but the printout is written: the directory holds what the test put there.
  EXPECT_FALSE(fs::exists(t.dir / "written.txt"));
  EXPECT_FALSE(fs::exists("written.txt"));
}

const std::string header = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 72 72\n";
const std::string box = "llx=0 lly=0 urx=72 ury=72 rwi=720";

INSTANTIATE_TEST_SUITE_P(
    cases, hostile_figure_test,
    ::testing::Values(
        hostile_case{
            "Missing", "nowhere.eps", "", box,
            "it is found neither beside the DVI file, nor here, nor by kpsewhich, as a file that can be "
            "read"},
        hostile_case{
            "Directory", "a-directory.eps", "", box,
            "it is found neither beside the DVI file, nor here, nor by kpsewhich, as a file that can be "
            "read"},
        hostile_case{
            "Device", "/dev/zero", "", box,
            "it is found neither beside the DVI file, nor here, nor by kpsewhich, as a file that can be "
            "read"},
        hostile_case{"NoBoundingBox", "plain.eps", "%!PS\n0 0 72 72 rectfill\n", "rwi=720",
                     "it gives no %%BoundingBox"},
        hostile_case{"HugeSize", "square.eps", header + "0 0 72 72 rectfill\n",
                     "llx=0 lly=0 urx=72 ury=72 rwi=9999999", "it would be 3333333 x 3000000 dots"},
        // Without a limit of its own, Ghostscript takes gigabytes in the time it is given.
        hostile_case{"TakesAllTheMemory", "hog.eps", header + "[ { 10000000 string } loop\n", box,
                     "Ghostscript could not render it (exit status 1)"},
        hostile_case{"EndlessLoop", "loop.eps", header + "{ 1 pop } loop\n", box,
                     "Ghostscript took longer than 2 seconds over it"},
        hostile_case{"WritesAFile", "writer.eps",
                     header + "(written.txt) (w) file dup (x) writestring closefile 0 0 72 72 rectfill\n",
                     box, "Ghostscript could not render it (exit status 1)"},
        hostile_case{"DeletesAFile", "deleter.eps", header + "(../x) deletefile\n", box,
                     "Ghostscript could not render it (exit status 1)"},
        hostile_case{"NotPostScript", "junk.eps", header + "\x01\x02 } } ]\n", box,
                     "Ghostscript could not render it (exit status 1)"}),
    case_name());

// A bounding box given "(atend)" is read from the file's end, however far the header is from it.
TEST(figures, ABoundingBoxAtTheEndIsReadFromTheEnd) {
  NEEDS_GHOSTSCRIPT();
  figure_bench t;
  const std::string padding(100000, '%');
  write_file(t.dir / "atend.eps",
             "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: (atend)\n%%EndComments\n0 0 72 72 rectfill\n%" +
                 padding + "\n%%Trailer\n%%BoundingBox: 0 0 72 72\n%%EOF\n");
  t.paint("PSfile=\"atend.eps\" rwi=720", 300, 1000);
  EXPECT_EQ(t.console.error, "");
  EXPECT_EQ(t.ink_box().left, 300);
  EXPECT_EQ(t.ink_box().right, 300 + 240 - 1);
}

// Only the head of a file (and, for "(atend)", its tail) is read for the bounding box: a file of gigabytes
// without a line end costs a few kilobytes.
TEST(figures, AHugeFileIsReadOnlyAtItsHeadAndTail) {
  temp_dir dir;
  for (const std::string& head :
       {std::string(), std::string("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: (atend)\n")}) {
    const fs::path huge = dir / "huge.eps";
    write_file(huge, head);
    fs::resize_file(huge, std::uintmax_t{4} << 30);  // sparse: no disk is taken
    EXPECT_FALSE(eps_bounding_box(huge.string()).has_value());
    fs::remove(huge);
  }
}

// A run's figures share one budget of Ghostscript starts and seconds: past it they are left blank, said once.
TEST(figure_budget, PastItsStartsFiguresAreLeftBlankSaidOnce) {
  NEEDS_GHOSTSCRIPT();
  figure_bench t;
  figure_renderer figures{t.run, capture_limits{2, 1u << 24}, figure_budget{2, 300}};
  write_file(t.dir / "square.eps", black_square);
  const auto place = [&](int rwi) {
    const parsed_special s =
        parse_special("PSfile=\"square.eps\" llx=0 lly=0 urx=72 ury=72 rwi=" + std::to_string(rwi));
    return figures.place({s, {0, 0, 300, 1000}, black, {}, 240.0, 216.0, t.directory}, 2376, 2048, 2048);
  };
  EXPECT_TRUE(place(100).has_value());
  EXPECT_TRUE(place(200).has_value());
  EXPECT_TRUE(place(100).has_value());  // kept: no start
  EXPECT_FALSE(place(300).has_value());
  EXPECT_FALSE(place(400).has_value());
  EXPECT_EQ(figures.renderings(), 2);
  EXPECT_EQ(t.console.error,
            "\r\nspecial():  Figures are left blank from here on: the run has started Ghostscript 2 times, "
            "the most "
            "a run may\r\n");
}

TEST(figure_budget, PastItsSecondsFiguresAreLeftBlankSaidOnce) {
  NEEDS_GHOSTSCRIPT();
  figure_bench t;
  figure_renderer figures{t.run, capture_limits{2, 1u << 24}, figure_budget{1000, 4}};
  write_file(t.dir / "loop.eps", header + "{ 1 pop } loop\n");
  write_file(t.dir / "square.eps", black_square);
  const auto place = [&](const std::string& file, int rwi) {
    const parsed_special s =
        parse_special("PSfile=\"" + file + "\" llx=0 lly=0 urx=72 ury=72 rwi=" + std::to_string(rwi));
    return figures.place({s, {0, 0, 300, 1000}, black, {}, 240.0, 216.0, t.directory}, 2376, 2048, 2048);
  };
  EXPECT_FALSE(place("loop.eps", 100).has_value());  // its own 2 seconds
  EXPECT_FALSE(place("loop.eps", 200).has_value());  // the whole second left of the 4
  EXPECT_FALSE(place("square.eps", 100).has_value());
  EXPECT_EQ(figures.renderings(), 2);
  EXPECT_EQ(
      t.console.error,
      "\r\nspecial():  Figure [loop.eps] left blank: Ghostscript took longer than 2 seconds over it\r\n"
      "\r\nspecial():  Figures are left blank from here on: the run has spent 4 seconds in Ghostscript, the "
      "most a run may\r\n");
}

// The renderings kept are held to a budget of bytes: the one used longest ago goes, and is made again when a
// later page shows it; a page still to be printed keeps the picture it was given.
TEST(figure_budget, RenderingsKeptAreHeldToTheirBytes) {
  NEEDS_GHOSTSCRIPT();
  figure_bench t;
  const std::size_t one = 240 * 216;  // an inch square at 240 x 216
  figure_renderer figures{t.run, capture_limits{2, 1u << 24}, figure_budget{1000, 300, one + one / 2}};
  write_file(t.dir / "square.eps", black_square);
  write_file(t.dir / "other.eps", black_square);
  const auto place = [&](const std::string& file) {
    const parsed_special s = parse_special("PSfile=\"" + file + "\" llx=0 lly=0 urx=72 ury=72 rwi=720");
    return figures.place({s, {0, 0, 300, 1000}, black, {}, 240.0, 216.0, t.directory}, 2376, 2048, 2048);
  };
  const std::optional<rendered_figure> first = place("square.eps");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(figures.kept_bytes(), one);
  EXPECT_TRUE(place("other.eps").has_value());
  EXPECT_EQ(figures.kept_bytes(), one);  // the square went
  EXPECT_EQ(first->picture->levels.size(), one);
  EXPECT_EQ(std::count(first->picture->levels.begin(), first->picture->levels.end(), 0),
            static_cast<long>(one));
  EXPECT_TRUE(place("square.eps").has_value());
  EXPECT_EQ(figures.renderings(), 3);
  EXPECT_EQ(t.console.error, "");
}

// --confine-figures, as the print queue runs: a figure is taken only by a name within the DVI file's
// directory; one that reaches out is left blank, said once, wherever the file it names is.
TEST(figures, ConfinedANameThatReachesOutIsNotFollowed) {
  NEEDS_GHOSTSCRIPT();
  figure_bench t;
  t.settings.confine_figures = true;
  fs::create_directories(t.dir / "sub");
  write_file(t.dir / "sub" / "square.eps", black_square);
  write_file(t.dir / "square.eps", black_square);
  for (const std::string& name :
       {(t.dir / "square.eps").string(), std::string("../square.eps"), std::string("sub/../../square.eps"),
        std::string("sub\\..\\..\\square.eps"), std::string("..")}) {
    SCOPED_TRACE(name);
    t.console.error.clear();
    t.paint("PSfile=\"" + name + "\" llx=0 lly=0 urx=72 ury=72 rwi=720", 300, 1000);
    EXPECT_EQ(t.console.error,
              "\r\nspecial():  Figure [" + name +
                  "] left blank: its name reaches outside the DVI file's directory, which this run "
                  "does not follow\r\n");
    EXPECT_EQ(t.ink_box().right, -1);
  }
  for (const std::string name : {"sub/square.eps", "sub/./square.eps", "square.eps"}) {
    SCOPED_TRACE(name);
    t.console.error.clear();
    t.paint("PSfile=\"" + name + "\" llx=0 lly=0 urx=72 ury=72 rwi=720", 300, 1000);
    EXPECT_EQ(t.console.error, "");
    EXPECT_EQ(t.ink_box().left, 300);
  }
}

// A name that looks like an option of Ghostscript's is still a file name to it.
TEST(figures, NameLikeAnOptionIsAFileName) {
  NEEDS_GHOSTSCRIPT();
  figure_bench t;
  write_file(t.dir / "-sOutputFile=written.txt", black_square);
  t.paint("PSfile=\"-sOutputFile=written.txt\" llx=0 lly=0 urx=72 ury=72 rwi=720", 300, 1000);
  EXPECT_EQ(t.console.error, "");
  EXPECT_EQ(t.ink_box().left, 300);
  EXPECT_FALSE(fs::exists(t.dir / "written.txt"));
}

// Ghostscript lets a -dSAFER job read, write, list and delete files in its temporary directory. Were that the
// shared one, a figure could read or remove another job's files there: each figure gets an empty one of its
// own instead.
struct shared_temporary_case {
  const char* name;
  std::string action;  // PostScript run on the path of a file planted in the shared temporary directory
};

class shared_temporary_test : public ::testing::TestWithParam<shared_temporary_case> {};

TEST_P(shared_temporary_test, IsOutOfTheFiguresReach) {
  NEEDS_GHOSTSCRIPT();
  figure_bench t;
  const fs::path victim = fs::temp_directory_path() / ("ninepin-victim-" + std::to_string(getpid()));
  write_file(victim, "another job's document");
  const fs::path written = victim.string() + ".written";
  std::string action = GetParam().action;
  for (const auto& [mark, path] : {std::pair{"@VICTIM@", victim}, std::pair{"@WRITTEN@", written}})
    if (const std::size_t at = action.find(mark); at != std::string::npos)
      action.replace(at, std::string(mark).size(), path.string());
  write_file(t.dir / "spy.eps", header + action + "\n0 0 72 72 rectfill\n");
  t.paint("PSfile=\"spy.eps\" " + box, 300, 1000);
  const bool touched = fs::exists(written) || read_file(victim) != "another job's document";
  fs::remove(victim);
  fs::remove(written);
  EXPECT_EQ(
      t.console.error,
      "\r\nspecial():  Figure [spy.eps] left blank: Ghostscript could not render it (exit status 1)\r\n");
  EXPECT_EQ(t.ink_box().right, -1);
  EXPECT_FALSE(touched);
}

INSTANTIATE_TEST_SUITE_P(
    cases, shared_temporary_test,
    ::testing::Values(shared_temporary_case{"Read", "(@VICTIM@) (r) file 100 string readstring pop pop"},
                      shared_temporary_case{"Write", "(@WRITTEN@) (w) file dup (x) writestring closefile"},
                      shared_temporary_case{"Delete", "(@VICTIM@) deletefile"},
                      shared_temporary_case{"Rename", "(@VICTIM@) (@WRITTEN@) renamefile"},
                      shared_temporary_case{
                          "List",
                          "/found false def (@VICTIM@) { pop /found true def } 256 string filenameforall "
                          "found not { nothing-found } if"}),
    case_name());

TEST(run_captured, HoldsTheProgramToItsProcessorTimeAndMemory) {
  const captured_output run = run_captured({"sh", "-c", "ulimit -t; ulimit -v"}, {7, 4096, 64u << 20});
  EXPECT_EQ(std::string(run.output.begin(), run.output.end()), "8\n65536\n");
  const captured_output unlimited = run_captured({"sh", "-c", "ulimit -v"}, {7, 4096});
  EXPECT_EQ(std::string(unlimited.output.begin(), unlimited.output.end()), "unlimited\n");
}

// A program started for a process that is killed outright (SIGKILL, which no handler sees) dies with it.
TEST(run_captured, TheProgramDiesWithTheProcessThatStartedIt) {
  temp_dir dir;
  const fs::path pid_file = dir / "pid";
  const pid_t starter = fork();
  ASSERT_GE(starter, 0);
  if (starter == 0) {
    run_captured({"sh", "-c",
                  "echo $$ > " + pid_file.string() + ".new && mv " + pid_file.string() + ".new " +
                      pid_file.string() + " && exec sleep 60"},
                 {60, 4096});
    _exit(0);
  }
  pid_t sleeper = 0;
  within_seconds(5, [&] { return static_cast<bool>(std::ifstream(pid_file) >> sleeper); });
  kill(starter, SIGKILL);
  waitpid(starter, nullptr, 0);
  ASSERT_GT(sleeper, 0);
  const bool ended = within_seconds(5, [&] { return process_ended(sleeper); });
  if (!ended) kill(sleeper, SIGKILL);
  EXPECT_TRUE(ended);
}

TEST(run_captured, GivesTheProgramAnEmptyTemporaryDirectoryOfItsOwn) {
  const captured_output run = run_captured(
      {"sh", "-c",
       R"(printf '%s\n%s\n%s\n' "$TMPDIR" "$TEMP" "$TMP"; ls -A "$TMPDIR"; touch "$TMPDIR/left")"},
      {5, 4096});
  ASSERT_EQ(run.status, 0);
  const std::string said(run.output.begin(), run.output.end());
  const std::string directory = said.substr(0, said.find('\n'));
  EXPECT_EQ(said, directory + "\n" + directory + "\n" + directory + "\n");  // all three, and nothing in it
  EXPECT_EQ(fs::path(directory).parent_path(), fs::temp_directory_path());
  EXPECT_NE(directory, fs::temp_directory_path().string());
  EXPECT_FALSE(fs::exists(directory));  // removed, with what the program left there
}

TEST(run_captured, LimitsEndTheProgramAndWhatItStarted) {
  const captured_output endless = run_captured({"yes"}, {5, 1000});
  EXPECT_TRUE(endless.started);
  EXPECT_TRUE(endless.too_large);
  EXPECT_LE(endless.output.size(), 1000u);
  const captured_output slow = run_captured({"sh", "-c", "sleep 30 & sleep 30"}, {1, 1000});
  EXPECT_TRUE(slow.timed_out);
  const captured_output quick = run_captured({"printf", "%s", "-a b"}, {5, 1000});
  EXPECT_EQ(std::string(quick.output.begin(), quick.output.end()), "-a b");
  EXPECT_EQ(quick.status, 0);
  EXPECT_FALSE(run_captured({"no-such-program-here"}, {}).started);
}

// Fonts, figures and the font tool ask kpsewhich through one routine: it answers with the one file named, and
// nothing for a name that kpsewhich would read as more than a name, a failure or an answer of other lines.
TEST(kpsewhich_path, GivesTheOneFileNamedAndNeverHandsOnANameThatIsNotPlain) {
  temp_dir dir;
  const fs::path asked = dir / "asked.txt";
  write_file(dir / "kpsewhich", "#!/bin/sh\nprintf '%s\\n' \"$1\" >>" + asked.string() +
                                    "\ncase $1 in\n  one.vf) echo /fonts/one.vf ;;\n"
                                    "  two.vf) printf '/a/two.vf\\n/b/two.vf\\n' ;;\n  *) exit 1 ;;\nesac\n");
  fs::permissions(dir / "kpsewhich", fs::perms::owner_all);
  program_places places = places_of_this_process();
  places.search_path = dir.path().string() + ":" + places.search_path;
  EXPECT_EQ(kpsewhich_path(places, "one.vf", {5, 4096}), "/fonts/one.vf");
  EXPECT_EQ(kpsewhich_path(places, "two.vf", {5, 4096}), std::nullopt);
  EXPECT_EQ(kpsewhich_path(places, "none.vf", {5, 4096}), std::nullopt);
  for (const char* name : {"$HOME.vf", "~root/x.vf", "-x.vf", "a b.vf", "../up.vf", ""})
    EXPECT_EQ(kpsewhich_path(places, name, {5, 4096}), std::nullopt) << name;
  EXPECT_EQ(read_file(asked), "one.vf\ntwo.vf\nnone.vf\n");
}

// kpsewhich expands $VAR and ~user and takes a leading "-" for a switch: such names are never handed to it,
// while a plain name is looked up.
TEST(figures, OnlyPlainNamesAreLookedUpByKpsewhich) {
  figure_bench t;
  const fs::path asked = t.dir / "asked.txt";
  write_file(t.dir / "kpsewhich", "#!/bin/sh\nprintf '%s\\n' \"$@\" >>" + asked.string() + "\n");
  fs::permissions(t.dir / "kpsewhich", fs::perms::owner_all);
  t.settings.programs.search_path = t.dir.path().string() + ":" + t.settings.programs.search_path;
  for (const char* name : {"$HOME.eps", "~root/x.eps", "-x.eps", "a b.eps", "../up.eps", "plot.eps"})
    t.paint(std::string("PSfile=\"") + name + "\" llx=0 lly=0 urx=72 ury=72 rwi=100", 100, 500);
  EXPECT_EQ(read_file(asked), "plot.eps\n");
}

TEST(figures, WithoutGhostscriptOneWarningSaysToInstallIt) {
  figure_bench t;
  write_file(t.dir / "square.eps", black_square);
  t.settings.programs.search_path = t.dir.path().string();
  t.paint("PSfile=\"square.eps\" llx=0 lly=0 urx=72 ury=72 rwi=100", 100, 500);
  t.paint("PSfile=\"square.eps\" llx=0 lly=0 urx=72 ury=72 rwi=200", 100, 500);
  EXPECT_EQ(t.console.error,
            "\r\nspecial():  Figures are left blank: Ghostscript (gs) is not installed (on Debian: apt-get "
            "install ghostscript)\r\n");
  EXPECT_EQ(t.figures.renderings(), 0);
}

// --- A run ended by a signal while Ghostscript renders a figure that never ends ---

// The children of a process named `name`.
std::vector<pid_t> children_named(pid_t parent, const std::string& name) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string number, command, state;
    pid_t ppid = 0;
    if (stat >> number >> command >> state >> ppid && ppid == parent && command == "(" + name + ")")
      found.push_back(std::stoi(pid));
  }
  return found;
}

// Starts ninepin on doc.dvi in the directory, its temporary directory `tmp` there.
pid_t start_ninepin(const fs::path& dir) {
  const pid_t run = fork();
  if (run == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    execl(binary_path.c_str(), "ninepin", "-q", "-l", "doc", static_cast<char*>(nullptr));
    _exit(127);
  }
  return run;
}

struct signal_case {
  const char* name;
  int signal;
};

class interrupted_run_test : public ::testing::TestWithParam<signal_case> {};

// Nothing is left running (Ghostscript dies with the run) and nothing is left behind: the printout being
// written has no name yet, and the figure's private temporary directory, which a run killed outright cannot
// remove, goes at the next run's first figure.
TEST_P(interrupted_run_test, LeavesNothingRunningAndNothingBehind) {
  NEEDS_GHOSTSCRIPT();
  temp_dir dir;
  fs::create_directories(dir / "tmp");
  write_file(dir / "loop.eps", header + "{ 1 pop } loop\n");
  write_file(dir / "square.eps", black_square);
  const auto page_with = [](const std::string& figure) {
    return dvi_builder().bop({1}).special("PSfile=\"" + figure + "\" " + box).eop().finish();
  };
  write_file(dir / "doc.dvi", page_with("loop.eps"));
  const pid_t run = start_ninepin(dir.path());
  ASSERT_GT(run, 0);
  std::vector<pid_t> ghostscript;
  EXPECT_TRUE(within_seconds(10, [&] { return !(ghostscript = children_named(run, "gs")).empty(); }));
  kill(run, GetParam().signal);
  int status = 0;
  waitpid(run, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  for (pid_t gs : ghostscript) {
    EXPECT_TRUE(within_seconds(5, [&] { return process_ended(gs); })) << "gs " << gs << " still runs";
    kill(gs, SIGKILL);
  }
  const auto names = [&](const fs::path& where) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(where)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  };
  EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"doc.dvi", "loop.eps", "square.eps", "tmp"}));
  write_file(dir / "doc.dvi", page_with("square.eps"));
  const run_result next = run_ninepin(dir.path(), {"-q", "-l", "doc"}, {{"TMPDIR", (dir / "tmp").string()}});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(names(dir / "tmp"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(signals, interrupted_run_test,
                         ::testing::Values(signal_case{"Interrupt", SIGINT},
                                           signal_case{"Terminate", SIGTERM}, signal_case{"Kill", SIGKILL}),
                         case_name());

}  // namespace
}  // namespace ninepin
