#include "platform/subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "platform/process.h"

namespace ninepin {

namespace {

// What the child reports through its exit status when exec failed, as shells do.
constexpr int not_found_status = 127;

// The variables through which programs find where to put their temporary files (made where they are read,
// so that the translator keeps no writable data).
std::array<std::string_view, 3> temporary_variables() {
  return {"TMPDIR", "TEMP", "TMP"};
}

constexpr std::string_view private_directory_prefix = "ninepin-run-";

// mkdtemp's part of a private directory's name.
constexpr std::size_t mkdtemp_characters = 6;

// The process that made a private directory of this name, or 0 when the name is not one of theirs:
// the prefix, the process in decimal digits, "-" and mkdtemp's characters.
pid_t private_directory_owner(std::string_view name) {
  if (!name.starts_with(private_directory_prefix)) return 0;
  const std::optional<named_process> named = process_named_by(name.substr(private_directory_prefix.size()));
  return named && named->rest.size() == mkdtemp_characters ? named->process : 0;
}

// The private directories of runs that died without removing them (a run killed outright cannot).
void remove_dead_runs_directories(const std::filesystem::path& root) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
    if (!process_gone(private_directory_owner(entry.path().filename().string()))) continue;
    std::error_code ignored;
    if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
      std::filesystem::remove_all(entry.path(), ignored);
  }
}

// A directory that only this run can enter, empty when the program starts and removed with whatever the
// program left in it when it ends. The program is told it is its temporary directory: Ghostscript lets even
// a -dSAFER job read, write and delete files in its temporary directory, which in the shared one would be
// other users' jobs and files.
class private_directory {
 public:
  explicit private_directory(const std::filesystem::path& root) {
    remove_dead_runs_directories(root);
    std::string pattern =
        (root / (std::string(private_directory_prefix) + std::to_string(getpid()) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  private_directory(const private_directory&) = delete;
  private_directory& operator=(const private_directory&) = delete;
  ~private_directory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  // Empty when no directory could be made.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool names_variable(const char* entry, std::string_view name) {
  return std::strncmp(entry, name.data(), name.size()) == 0 && entry[name.size()] == '=';
}

bool names_replaced_variable(const char* entry) {
  for (std::string_view name : temporary_variables())
    if (names_variable(entry, name)) return true;
  return names_variable(entry, "PATH");
}

// The program's environment: this process's, with every temporary-directory variable naming `directory` and
// PATH the run's search path.
std::vector<std::string> child_environment(const std::string& directory, const program_places& places) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (!names_replaced_variable(*entry)) variables.emplace_back(*entry);
  for (std::string_view name : temporary_variables())
    variables.push_back(std::string(name) + "=" + directory);
  variables.push_back("PATH=" + places.search_path);
  return variables;
}

std::vector<char*> as_pointers(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const std::string& t : texts) pointers.push_back(const_cast<char*>(t.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// Where the child's standard input comes from and its standard error goes when it is kept: names made before
// the fork.
struct child_files {
  const char* input;
  const char* errors;
};

// The child of a process that may run other threads does no more than a signal handler could before it
// execs: its argument list and environment are made before the fork.
[[noreturn]] void run_child(const char* program, char* const* argv, char* const* envp, int output,
                            pid_t parent, const capture_limits& limits, const child_files& files) {
  // A group of its own, so that a limit ends whatever the program starts as well.
  setpgid(0, 0);
  const rlimit memory{static_cast<rlim_t>(limits.memory_bytes), static_cast<rlim_t>(limits.memory_bytes)};
  // The errors kept in a file take no more room than they may fill, however much the program writes.
  const rlimit file_size{static_cast<rlim_t>(limits.error_bytes), static_cast<rlim_t>(limits.error_bytes)};
  if (!tie_child_to_parent(parent, limits.seconds) ||
      (limits.memory_bytes > 0 && setrlimit(RLIMIT_AS, &memory) != 0) ||
      (limits.error_bytes > 0 && setrlimit(RLIMIT_FSIZE, &file_size) != 0))
    _exit(not_found_status);
  const int input = open(files.input, O_RDONLY);
  const int error = limits.with_errors       ? output
                    : limits.error_bytes > 0 ? open(files.errors, O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                             : open("/dev/null", O_WRONLY);
  if (input < 0 || error < 0 || dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0 ||
      dup2(error, STDERR_FILENO) < 0)
    _exit(not_found_status);
  execve(program, argv, envp);
  _exit(not_found_status);
}

// Reads the child's output until it closes it or a limit is passed.
void collect(int from, const capture_limits& limits, captured_output& result) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.seconds);
  std::uint8_t buffer[65536];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      return;
    }
    pollfd watched{from, POLLIN, 0};
    const int ready = poll(&watched, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    const ssize_t n = read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    if (result.output.size() + static_cast<std::size_t>(n) > limits.output_bytes) {
      result.too_large = true;
      return;
    }
    result.output.insert(result.output.end(), buffer, buffer + n);
  }
}

// Writes the text whole to a new file of that name; false when it cannot.
bool write_new_file(const std::string& name, std::string_view text) {
  const int file = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (file < 0) return false;
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(file, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  return close(file) == 0 && written == text.size();
}

// At most `most` bytes from the start of the file; none when it cannot be read.
std::string read_file_start(const std::string& name, std::size_t most) {
  std::string text;
  const int file = open(name.c_str(), O_RDONLY);
  if (file < 0) return text;
  char buffer[65536];
  while (text.size() < most) {
    const ssize_t n = read(file, buffer, std::min(sizeof buffer, most - text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(file);
  return text;
}

// --- Programs run for the files they make, their output logged ---

// How long a stopped program may take to end before it is killed.
constexpr std::time_t seconds_to_end = 2;

sigset_t interruptions() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

sigset_t interruptions_and_children() {
  sigset_t set = interruptions();
  sigaddset(&set, SIGCHLD);
  return set;
}

// As run_child, it allocates nothing: its argument list is made before the fork.
[[noreturn]] void run_logged_child(const char* program, char* const* argv, const char* directory,
                                   const char* log_file, pid_t parent, int seconds) {
  // A group of its own, so that stopping it stops whatever it started too.
  setpgid(0, 0);
  if (!tie_child_to_parent(parent, seconds)) _exit(not_found_status);
  const sigset_t held = interruptions_and_children();
  sigprocmask(SIG_UNBLOCK, &held, nullptr);
  const int input = open("/dev/null", O_RDONLY);
  const int log = open(log_file, O_WRONLY | O_CREAT | O_APPEND, S_IRUSR | S_IWUSR);
  if (input < 0 || log < 0 || dup2(input, STDIN_FILENO) < 0 || dup2(log, STDOUT_FILENO) < 0 ||
      dup2(log, STDERR_FILENO) < 0 || chdir(directory) != 0)
    _exit(not_found_status);
  execv(program, argv);
  _exit(not_found_status);
}

enum class child_state { running, ended, lost };

child_state poll_child(pid_t child, int& status) {
  pid_t done = 0;
  do done = waitpid(child, &status, WNOHANG);
  while (done < 0 && errno == EINTR);
  if (done == child) return child_state::ended;
  return done < 0 ? child_state::lost : child_state::running;
}

// SIGCHLD wakes the wait early; the pause bounds it where SIGCHLD is ignored and never arrives.
constexpr long pause_nanoseconds = 200'000'000;

// Sends the signal to the program and to the group it leads.
void signal_program(pid_t child, int signal) {
  kill(-child, signal);
  kill(child, signal);
}

// Asks the program to end, then makes it.
void stop_program(pid_t child) {
  signal_program(child, SIGTERM);
  sigset_t children;
  sigemptyset(&children);
  sigaddset(&children, SIGCHLD);
  const std::timespec pause{0, pause_nanoseconds};
  int status = 0;
  const std::time_t deadline = std::time(nullptr) + seconds_to_end;
  while (poll_child(child, status) == child_state::running) {
    if (std::time(nullptr) > deadline) {
      signal_program(child, SIGKILL);
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    sigtimedwait(&children, nullptr, &pause);
  }
  kill(-child, SIGKILL);  // whatever it started and left behind
}

// Restores the signal mask however the wait ends.
class signal_mask_restorer {
 public:
  explicit signal_mask_restorer(const sigset_t& previous) : previous_(previous) {}
  signal_mask_restorer(const signal_mask_restorer&) = delete;
  signal_mask_restorer& operator=(const signal_mask_restorer&) = delete;
  ~signal_mask_restorer() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

}  // namespace

captured_output run_captured(const program_places& places, const std::vector<std::string>& arguments,
                             const capture_limits& limits, std::string_view input) {
  captured_output result;
  const std::optional<std::string> program =
      arguments.empty() ? std::nullopt : program_file(places, arguments[0]);
  if (!program) return result;
  const private_directory scratch(places.temporary_root.empty() ? "/tmp" : places.temporary_root);
  if (scratch.path().empty()) return result;
  // The input and the errors are files of the program's own directory: a pipe would have to be written while
  // its output is read.
  const std::string input_file = input.empty() ? "/dev/null" : scratch.path() + "/.input";
  const std::string errors_file = scratch.path() + "/.errors";
  if (!input.empty() && !write_new_file(input_file, input)) return result;
  const child_files files{input_file.c_str(), errors_file.c_str()};
  const std::vector<char*> argv = as_pointers(arguments);
  const std::vector<std::string> environment = child_environment(scratch.path(), places);
  const std::vector<char*> envp = as_pointers(environment);
  const pid_t parent = getpid();
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return result;
  const pid_t child = fork();
  if (child < 0) {
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    return result;
  }
  if (child == 0) {
    close(pipe_ends[0]);
    run_child(program->c_str(), argv.data(), envp.data(), pipe_ends[1], parent, limits, files);
  }
  close(pipe_ends[1]);
  setpgid(child, child);  // also here, so that the group exists before it could be signalled
  collect(pipe_ends[0], limits, result);
  if (result.timed_out || result.too_large) kill(-child, SIGKILL);
  close(pipe_ends[0]);
  const std::optional<int> status = wait_for_exit(child);
  if (!status) return result;
  if (limits.error_bytes > 0 && !limits.with_errors)
    result.errors = read_file_start(errors_file, limits.error_bytes);
  result.started = true;
  result.status = *status;
  return result;
}

std::optional<int> wait_for_exit(int child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return std::nullopt;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<std::string> kpsewhich_path(const program_places& places, const std::string& file_name,
                                          const capture_limits& limits) {
  // Only a plain name is looked up: kpsewhich would expand $VAR and ~user, and take -name for a switch.
  if (!refused_name_reason(file_name).empty()) return std::nullopt;
  const captured_output answer = run_captured(places, {"kpsewhich", file_name}, limits);
  if (answer.status != 0) return std::nullopt;
  std::string path(answer.output.begin(), answer.output.end());
  path.erase(path.find_last_not_of("\r\n") + 1);
  if (path.empty() || path.find('\n') != std::string::npos) return std::nullopt;
  return path;
}

std::optional<std::string> program_file(const program_places& places, const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
  std::istringstream directories(places.search_path);
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) return candidate;
  }
  return std::nullopt;
}

bool program_installed(const program_places& places, const std::string& name) {
  return program_file(places, name).has_value();
}

logged_run run_logged(const program_places& places, const std::vector<std::string>& arguments,
                      const std::string& directory, const std::string& log_file, int seconds) {
  logged_run result;
  const std::optional<std::string> program =
      arguments.empty() ? std::nullopt : program_file(places, arguments[0]);
  if (!program) return result;
  const std::vector<char*> argv = as_pointers(arguments);
  const sigset_t held = interruptions_and_children();
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &held, &previous);
  const signal_mask_restorer restorer(previous);
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) return result;
  if (child == 0)
    run_logged_child(program->c_str(), argv.data(), directory.c_str(), log_file.c_str(), parent, seconds);
  setpgid(child, child);
  const std::timespec pause{0, pause_nanoseconds};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  child_state state = child_state::running;
  while ((state = poll_child(child, status)) == child_state::running) {
    const int signal = sigtimedwait(&held, nullptr, &pause);
    if (signal == SIGINT || signal == SIGTERM) {
      stop_program(child);
      result.started = true;
      result.interrupted_by = signal;
      return result;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      stop_program(child);
      result.started = true;
      result.timed_out = true;
      return result;
    }
  }
  if (state == child_state::lost) return result;
  result.started = true;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

interruption_guard::interruption_guard() {
  const sigset_t held = interruptions();
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

interruption_guard::~interruption_guard() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

int pending_interruption() {
  const sigset_t held = interruptions();
  const std::timespec now{0, 0};
  const int signal = sigtimedwait(&held, nullptr, &now);
  return signal == SIGINT || signal == SIGTERM ? signal : 0;
}

}  // namespace ninepin
