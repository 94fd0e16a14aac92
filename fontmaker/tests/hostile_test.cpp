// ninepin-fonts --make in a hostile environment, run as the built program with fake METAFONT, gftopk and
// kpsewhich first on PATH, each of which notes its arguments: a temporary directory that cannot be made, a
// font directory that cannot be written, SIGINT and SIGTERM while METAFONT runs, and font names that a
// program would expand.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "fontmaker/tests/support.h"
#include "tests/dvi_builder.h"
#include "tests/process_support.h"

namespace ninepin::fontmaker::testing {
namespace {

using ninepin::testing::process_ended;
using ninepin::testing::within_seconds;

using ninepin::testing::dvi_builder;
using ninepin::testing::font_def;

const fs::path tool = NINEPIN_FONTS_BINARY;
constexpr uid_t nobody = 65534;

// mf leaves a partial GF file in its directory, says who it is and sleeps as long as FAKE_MF_SECONDS says
// before it fails.
const char* const fake_mf = R"(#!/bin/sh
echo "mf $*" >>"$FAKE_LOG"
echo partial >partial.2602gf
echo $$ >"$FAKE_LOG.mf-pid"
exec sleep "${FAKE_MF_SECONDS:-0}"
)";
const char* const fake_gftopk = R"(#!/bin/sh
echo "gftopk $*" >>"$FAKE_LOG"
exit 1
)";
// Every METAFONT source is found, nothing else.
const char* const fake_kpsewhich = R"(#!/bin/sh
echo "kpsewhich $*" >>"$FAKE_LOG"
case "$1" in *.mf) echo "/fake/$1"; exit 0 ;; esac
exit 1
)";

struct tool_run {
  int status = -1;
  std::string out, err;
};

// A directory that every user may enter, with the fake programs, a DVI file, the temporary directory and
// the notes of what ran.
class fake_texmf {
 public:
  fake_texmf() {
    fs::permissions(place_.dir, fs::perms::all);
    fs::create_directories(bin());
    for (const auto& [name, text] :
         {std::pair{"mf", fake_mf}, {"gftopk", fake_gftopk}, {"kpsewhich", fake_kpsewhich}}) {
      write_text(bin() / name, text);
      fs::permissions(bin() / name, fs::perms::all);
    }
    fs::create_directories(tmp());
    fs::permissions(tmp(), fs::perms::all);
    write_text(log(), "");
    fs::permissions(log(), fs::perms::all);
  }
  fs::path dir() const { return place_.dir; }
  fs::path bin() const { return place_.dir / "bin"; }
  fs::path tmp() const { return place_.dir / "tmp"; }
  fs::path log() const { return place_.dir / "ran"; }
  std::string ran() const { return file_text(log()); }

  void write_dvi(const std::vector<std::string>& font_names) const {
    std::vector<font_def> fonts;
    for (std::size_t k = 0; k < font_names.size(); ++k)
      fonts.emplace_back(static_cast<std::uint32_t>(k), 0, 655360, 655360, "", font_names[k]);
    const std::vector<std::uint8_t> dvi = dvi_builder().bop({1}).eop().finish(fonts);
    write_text(place_.dir / "doc.dvi", std::string(dvi.begin(), dvi.end()));
  }

  // Starts the tool on doc.dvi with its fonts going to cache/; its output and messages go to files.
  pid_t start(const std::map<std::string, std::string>& env = {}, bool unprivileged = false,
              const std::string& texfonts = "cache/", const std::vector<std::string>& switches = {}) const {
    const std::string out = (place_.dir / "out").string(), err = (place_.dir / "err").string();
    // The build may lie under a directory that only root can enter: an ordinary user runs a copy of the tool
    // from this test's own directory.
    const bool drops_rights = unprivileged && geteuid() == 0;
    const fs::path program = drops_rights ? place_.dir / "tool" / "ninepin-fonts" : tool;
    if (drops_rights) {
      fs::create_directories(program.parent_path());
      fs::copy_file(tool, program, fs::copy_options::overwrite_existing);
    }
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out_fd < 0 || err_fd < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0 ||
        chdir(place_.dir.c_str()) != 0)
      _exit(125);
    if (drops_rights && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
      _exit(126);
    alarm(60);
    setenv("PATH", (bin().string() + ":/usr/bin:/bin").c_str(), 1);
    setenv("TMPDIR", tmp().c_str(), 1);
    setenv("FAKE_LOG", log().c_str(), 1);
    for (const char* name : {"TEXFONTS", "FONTLIST", "XDG_CACHE_HOME", "HOME"}) unsetenv(name);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<std::string> words{"ninepin-fonts", "--make", "-eTEXFONTS=" + texfonts};
    words.insert(words.end(), switches.begin(), switches.end());
    words.push_back("doc");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }

  tool_run finish(pid_t pid) const {
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), file_text(place_.dir / "out"),
            file_text(place_.dir / "err")};
  }

  tool_run run(const std::map<std::string, std::string>& env = {}, bool unprivileged = false,
               const std::string& texfonts = "cache/") const {
    return finish(start(env, unprivileged, texfonts));
  }

 private:
  scratch place_;
};

// --- no temporary directory ---

TEST(hostile_environment, NoTemporaryDirectoryIsSaidOnceBeforeAnythingRuns) {
  fake_texmf texmf;
  texmf.write_dvi({"cmr10", "cmmi10"});
  write_text(texmf.dir() / "plain", "");
  const std::string plain = (texmf.dir() / "plain").string();
  const std::pair<std::string, std::string> cases[] = {
      {"/nonexistent", "[/nonexistent]: No such file or directory"},
      {plain, std::string("[").append(plain).append("]: Not a directory")}};
  for (const auto& [tmpdir, reason] : cases) {
    const tool_run r = texmf.run({{"TMPDIR", tmpdir}});
    EXPECT_EQ(r.status, 1) << tmpdir;
    EXPECT_EQ(r.err,
              "ninepin-fonts: no temporary directory could be made for making fonts: " + reason + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(texmf.ran(), "");
  }
}

// A DVI file that is a named pipe with no writer is refused at once, not waited on.
TEST(hostile_environment, ADviFileThatIsANamedPipeIsRefusedAtOnce) {
  fake_texmf texmf;
  ASSERT_EQ(mkfifo((texmf.dir() / "doc.dvi").c_str(), 0644), 0);
  const tool_run r = texmf.run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.err,
      "ninepin-fonts: [doc.dvi] is not a DVI file that can be read\n0 made, 0 already there, 0 failed\n");
  EXPECT_EQ(r.out, "");
}

// --- a font directory that cannot be written ---

// Checked before METAFONT runs for any font: one message, and nothing run. Root writes into a read-only
// directory, so that case runs with an ordinary user's rights.
TEST(hostile_environment, AFontDirectoryThatCannotBeWrittenIsSaidOnceBeforeAnythingRuns) {
  struct cache_case {
    const char* name;
    std::string texfonts;
    std::string reason;
    bool unprivileged;
  };
  fake_texmf texmf;
  texmf.write_dvi({"cmr10", "cmmi10", "cmbx10"});
  write_text(texmf.dir() / "plain", "");
  fs::create_directories(texmf.dir() / "ro");
  fs::permissions(texmf.dir() / "ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
  for (const cache_case& c : {cache_case{"UnderAFile", "plain/fonts/", "[plain]: Not a directory", false},
                              cache_case{"ReadOnly", "ro/fonts/", "[ro]: Permission denied", true}}) {
    const tool_run r = texmf.run({}, c.unprivileged, c.texfonts);
    if (r.status == 126) GTEST_SKIP() << "the run cannot take an ordinary user's rights here";
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.err, "ninepin-fonts: made fonts cannot be stored in " + c.reason + "\n") << c.name;
    EXPECT_NE(r.out.find("cmbx10 mag"), std::string::npos) << r.out;  // the listing comes first
    // only the listing's look-up of virtual fonts: no METAFONT source is asked for, METAFONT never runs
    const std::string ran = texmf.ran();
    EXPECT_EQ(ran.find(".mf"), std::string::npos) << ran;
    EXPECT_EQ(ran.find("mf "), std::string::npos) << ran;
  }
}

// --- signals while METAFONT runs ---

bool partial_file_made(const fs::path& tmp) {
  for (const auto& entry : fs::directory_iterator(tmp))
    if (fs::exists(entry.path() / "partial.2602gf")) return true;
  return false;
}

class interrupted_making_test : public ::testing::TestWithParam<int> {};

// The program is stopped, the temporary directory with its partial files removed, and the status is the
// shell's for the signal.
TEST_P(interrupted_making_test, StopsTheProgramAndRemovesItsDirectory) {
  const int signal = GetParam();
  fake_texmf texmf;
  texmf.write_dvi({"cmr10"});
  const pid_t pid = texmf.start({{"FAKE_MF_SECONDS", "30"}});
  const fs::path pid_file = texmf.log().string() + ".mf-pid";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!(fs::exists(pid_file) && partial_file_made(texmf.tmp())) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(partial_file_made(texmf.tmp())) << "mf never ran";
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the pid file written whole
  const pid_t mf = std::stoi(file_text(pid_file));
  const auto sent = std::chrono::steady_clock::now();
  kill(pid, signal);
  const tool_run r = texmf.finish(pid);
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(10));
  EXPECT_EQ(r.status, 128 + signal);
  EXPECT_TRUE(r.err.ends_with(std::string("interrupted by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                              ": the font being made is given up\n"))
      << r.err;
  EXPECT_TRUE(fs::is_empty(texmf.tmp()));
  EXPECT_NE(kill(mf, 0), 0) << "mf still runs";
  EXPECT_FALSE(fs::exists(texmf.dir() / "cache"));
}

// The process id that the fake mf wrote, once it runs.
pid_t running_mf(const fake_texmf& texmf) {
  const fs::path pid_file = texmf.log().string() + ".mf-pid";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!(fs::exists(pid_file) && partial_file_made(texmf.tmp())) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the pid file written whole
  return fs::exists(pid_file) ? std::stoi(file_text(pid_file)) : 0;
}

// A tool killed outright (SIGKILL, which it cannot see) takes the program it runs with it.
TEST(hostile_environment, AProgramDiesWithTheToolKilledOutright) {
  fake_texmf texmf;
  texmf.write_dvi({"cmr10"});
  const pid_t pid = texmf.start({{"FAKE_MF_SECONDS", "30"}});
  const pid_t mf = running_mf(texmf);
  ASSERT_GT(mf, 0) << "mf never ran";
  kill(pid, SIGKILL);
  EXPECT_EQ(texmf.finish(pid).status, 128 + SIGKILL);
  const bool ended = within_seconds(5, [&] { return process_ended(mf); });
  if (!ended) kill(mf, SIGKILL);
  EXPECT_TRUE(ended) << "mf still runs";
}

// A program that runs past --program-seconds is stopped, its font is not made, and the tool goes on.
TEST(hostile_environment, AProgramThatRunsTooLongIsStopped) {
  fake_texmf texmf;
  texmf.write_dvi({"cmr10"});
  const auto started = std::chrono::steady_clock::now();
  const tool_run r =
      texmf.finish(texmf.start({{"FAKE_MF_SECONDS", "30"}}, false, "cache/", {"--program-seconds", "1"}));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("  failed: cmr10 at 120.6 dpi: mf ran longer than 1 seconds and was stopped\n"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(fs::is_empty(texmf.tmp()));
  const pid_t mf = std::stoi(file_text(texmf.log().string() + ".mf-pid"));
  EXPECT_TRUE(process_ended(mf));
}

// The time given must be a whole number of seconds.
TEST(hostile_environment, ProgramSecondsMustBeAWholeNumber) {
  fake_texmf texmf;
  texmf.write_dvi({"cmr10"});
  for (const std::string value : {"0", "x", "1.5", "", "99999999"}) {
    const tool_run r = texmf.finish(texmf.start({}, false, "cache/", {"--program-seconds=" + value}));
    EXPECT_EQ(r.status, 1) << value;
    EXPECT_NE(r.err.find("--program-seconds wants a whole number of seconds, not [" + value + "]"),
              std::string::npos)
        << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(signals, interrupted_making_test, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           return std::string(param_info.param == SIGINT ? "Interrupt" : "Terminate");
                         });

// --- names that a program would expand ---

// No such name reaches a program; each is listed as failed with the reason, its control bytes escaped.
TEST(hostile_names, ReachNoProgramAndAreListedWithTheReason) {
  fake_texmf texmf;
  const std::vector<std::string> names = {"$V", "$HOME", "~root", "a;b", "`id`", "x y", "\x1b[2J", ".hidden"};
  texmf.write_dvi(names);
  const tool_run r = texmf.run({{"V", (texmf.dir() / "evil").string()}});
  EXPECT_EQ(r.status, 1);
  const std::string ran = texmf.ran();
  EXPECT_EQ(ran.find("mf "), std::string::npos) << ran;
  for (const char* fragment : {"$", "~", ";", "`", "x y", "\x1b", "hidden", "evil"})
    EXPECT_EQ(ran.find(fragment), std::string::npos) << fragment << " in " << ran;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  const std::string only = ", where only letters, digits and - _ . + are taken";
  for (const std::string& failure :
       {"$V at 120.6 dpi: refused: a font name with \"$\" in it" + only,
        "~root at 120.6 dpi: refused: a font name with \"~\" in it" + only,
        "a;b at 120.6 dpi: refused: a font name with \";\" in it" + only,
        "x y at 120.6 dpi: refused: a font name with byte \\x20 in it" + only,
        std::string("\\x1b[2J at 120.6 dpi: refused: a font name with a control character in it"),
        std::string(".hidden at 120.6 dpi: refused: a font name that starts with \".\"")})
    EXPECT_NE(r.err.find("  failed: " + failure + "\n"), std::string::npos) << failure << "\n" << r.err;
  EXPECT_NE(r.err.find("0 made, 0 already there, 8 failed\n"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("\\x1b[2J mag 603 (120.6 dpi)\n  tries cache/121\\\\x1b[2J.pk"), std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace ninepin::fontmaker::testing
