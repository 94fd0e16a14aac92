#include "fontmaker/process_runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "platform/process.h"

namespace ninepin::fontmaker {

namespace {

// What the child reports through its exit status when exec failed, as shells do.
constexpr int not_found_status = 127;
// How long a stopped program may take to end before it is killed.
constexpr std::time_t seconds_to_end = 2;
constexpr int shell_signal_base = 128;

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

[[noreturn]] void run_child(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& directory, const std::string& log_file, pid_t parent,
                            int seconds) {
  // A group of its own, so that stopping it stops whatever it started too.
  setpgid(0, 0);
  if (!tie_child_to_parent(parent, seconds)) _exit(not_found_status);
  const sigset_t held = interruptions_and_children();
  sigprocmask(SIG_UNBLOCK, &held, nullptr);
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int input = open("/dev/null", O_RDONLY);
  const int log = open(log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, S_IRUSR | S_IWUSR);
  if (input < 0 || log < 0 || dup2(input, STDIN_FILENO) < 0 || dup2(log, STDOUT_FILENO) < 0 ||
      dup2(log, STDERR_FILENO) < 0 || chdir(directory.c_str()) != 0)
    _exit(not_found_status);
  execv(program.c_str(), argv.data());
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

[[noreturn]] void end_interrupted(int signal) {
  interrupted end;
  end.status = shell_signal_base + signal;
  end.signal = signal;
  throw end;
}

}  // namespace

process_result run_program(const program_places& places, const std::vector<std::string>& arguments,
                           const std::string& directory, const std::string& log_file, int seconds) {
  process_result result;
  const std::optional<std::string> program =
      arguments.empty() ? std::nullopt : program_file(places, arguments[0]);
  if (!program) return result;
  const sigset_t held = interruptions_and_children();
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &held, &previous);
  const signal_mask_restorer restorer(previous);
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) return result;
  if (child == 0) run_child(*program, arguments, directory, log_file, parent, seconds);
  setpgid(child, child);
  const std::timespec pause{0, pause_nanoseconds};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  child_state state = child_state::running;
  while ((state = poll_child(child, status)) == child_state::running) {
    const int signal = sigtimedwait(&held, nullptr, &pause);
    if (signal == SIGINT || signal == SIGTERM) {
      stop_program(child);
      end_interrupted(signal);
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

void check_interruption() {
  const sigset_t held = interruptions();
  const std::timespec now{0, 0};
  const int signal = sigtimedwait(&held, nullptr, &now);
  if (signal == SIGINT || signal == SIGTERM) end_interrupted(signal);
}

}  // namespace ninepin::fontmaker
