// Shared test support: temporary directories, running the built binary, and files as bytes.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "this_process.h"

namespace ninepin::testing {

namespace fs = std::filesystem;

inline const fs::path fixtures_dir = NINEPIN_FIXTURES;
inline const fs::path examples_dir = NINEPIN_EXAMPLES;
inline const fs::path binary_path = NINEPIN_BINARY;
// The switch that points a run at the fixture fonts.
inline const std::string fixture_fonts_switch = "-eTEXFONTS=" + (fixtures_dir / "fonts").string() + "/";

// A fresh directory under the system's temporary directory, removed with everything in it at the end.
class temp_dir {
 public:
  temp_dir() {
    std::string pattern = (fs::temp_directory_path() / "ninepin-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~temp_dir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  write_file(path, std::string(bytes.begin(), bytes.end()));
}

inline std::vector<std::uint8_t> file_bytes(const fs::path& path) {
  std::string text = read_file(path);
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

struct run_result {
  int status = -1;
  std::string out;
  std::string err;
};

// The environment variables that ninepin reads; a run starts with none of them unless the test sets one.
// Without XDG_CACHE_HOME and HOME the font directory is fonts/ in the run's working directory.
inline const char* const ninepin_variables[] = {"DVIHELP",  "TEXINPUTS",      "TEXFONTS",
                                                "FONTLIST", "XDG_CACHE_HOME", "HOME"};

// Sets the variables that ninepin reads for one test (the others of ninepin_variables unset) and restores
// them afterwards.
class environment_guard {
 public:
  explicit environment_guard(const std::map<std::string, const char*>& values) {
    for (const char* name : ninepin_variables) {
      const char* old = std::getenv(name);
      saved_[name] = old == nullptr ? std::nullopt : std::optional<std::string>(old);
      unsetenv(name);
    }
    for (const auto& [name, value] : values)
      if (value != nullptr) setenv(name.c_str(), value, 1);
  }
  ~environment_guard() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  environment_guard(const environment_guard&) = delete;
  environment_guard& operator=(const environment_guard&) = delete;

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// The user and group that a run started by root takes when it is to meet the file permissions that root
// passes by.
inline constexpr uid_t unprivileged_id = 65534;

// Runs the built ninepin in `cwd` with the given arguments (argv[0] is "ninepin") and environment additions;
// unprivileged, a run started by root runs as nobody.
inline run_result run_ninepin(const fs::path& cwd, const std::vector<std::string>& args,
                              const std::map<std::string, std::string>& env = {},
                              const std::string& program_name = "ninepin", bool unprivileged = false) {
  // The build may lie under a directory that only root can enter (a checkout in a mktemp -d directory): an
  // ordinary user runs a copy of the binary from a directory of its own.
  const bool drops_rights = unprivileged && geteuid() == 0;
  temp_dir reachable;
  fs::path program = binary_path;
  if (drops_rights) {
    fs::permissions(reachable.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
    program = reachable / "ninepin";
    fs::copy_file(binary_path, program);
  }
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    if (drops_rights &&
        (setgroups(0, nullptr) != 0 || setgid(unprivileged_id) != 0 || setuid(unprivileged_id) != 0))
      _exit(126);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    alarm(60);  // a run that hangs ends with SIGALRM and fails its test instead of the whole suite
    for (const char* name : ninepin_variables) unsetenv(name);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program_name.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  run_result result;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[65536];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// The bytes of the given values, in order.
inline std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

// What every printed page starts and ends with: the line spacing of one band; normal spacing and a form feed.
inline const std::string page_start = bytes({0x1b, 0x33, 0x18});
inline const std::string page_end = bytes({0x1b, 0x32, 0x0c});

// Lines joined with CR LF, each line ended by one: the way ninepin writes text.
inline std::string crlf(std::initializer_list<std::string> lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// The first line of every banner: the version as the build names it.
inline const std::string version_banner = "[TeX82 DVI Translator Version " NINEPIN_VERSION_TEXT "]\r\n";

inline const std::string banner = version_banner + "[Epson 9-pin family 60/72-dpi matrix printer]\r\n";

inline std::string usage(const std::string& program = "ninepin", const std::string& help = "man ninepin") {
  return banner + "Usage: " + program +
         " {-a} {-b} {-c#} {-d#} {-eENVNAME=value} {-ffontsubfile} {-l} {-m#} {-o#:#:#} {-o#:#} {-o#} {-p} "
         "{-r} "
         "{-t} {-x#{units}} {-y#{units}} {-z} dvifile(s)\r\n"
         "For documentation on this program, try the operating command(s):\r\n" +
         help + "\r\n\r\n";
}

// The standard error text of a fatal error before any DVI file is open.
inline std::string fatal_text(const std::string& message, const std::string& counters = "0",
                              const std::string& program = "ninepin") {
  return "\r\n" + program + ": FATAL--" + message + "\r\nCurrent TeX page counters: [" + counters +
         "]\r\n\r\n";
}

// How a failing case of a table is shown: by its name. A test file brings it in with
// `using ninepin::testing::PrintTo;` beside its cases, where googletest looks for it.
template <class table_case>
requires requires(const table_case& c) {
  std::string_view(c.name);
}
void PrintTo(const table_case& c, std::ostream* os) {
  *os << c.name;
}

// Names parameterised cases after the `name` field of their parameter.
struct case_name {
  template <class T>
  std::string operator()(const ::testing::TestParamInfo<T>& param_info) const {
    return param_info.param.name;
  }
};

}  // namespace ninepin::testing
