#include "platform/subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>

namespace ninepin {

namespace {

// What the child reports through its exit status when exec failed, as shells do.
constexpr int not_found_status = 127;

// The child of a process that may run other threads does no more than a signal handler could before it
// execs: its argument list is made before the fork.
[[noreturn]] void run_child(char* const* argv, int output) {
  // A group of its own, so that a limit ends whatever the program starts as well.
  setpgid(0, 0);
  const int input = open("/dev/null", O_RDONLY);
  const int error = open("/dev/null", O_WRONLY);
  if (input < 0 || error < 0 || dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0 ||
      dup2(error, STDERR_FILENO) < 0)
    _exit(not_found_status);
  execvp(argv[0], argv);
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

}  // namespace

captured_output run_captured(const std::vector<std::string>& arguments, const capture_limits& limits) {
  captured_output result;
  if (arguments.empty() || !program_installed(arguments[0])) return result;
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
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
    run_child(argv.data(), pipe_ends[1]);
  }
  close(pipe_ends[1]);
  setpgid(child, child);  // also here, so that the group exists before it could be signalled
  collect(pipe_ends[0], limits, result);
  if (result.timed_out || result.too_large) kill(-child, SIGKILL);
  close(pipe_ends[0]);
  const std::optional<int> status = wait_for_exit(child);
  if (!status) return result;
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

std::optional<std::string> kpsewhich_path(const std::string& file_name, const capture_limits& limits) {
  const captured_output answer = run_captured({"kpsewhich", file_name}, limits);
  if (answer.status != 0) return std::nullopt;
  std::string path(answer.output.begin(), answer.output.end());
  path.erase(path.find_last_not_of("\r\n") + 1);
  if (path.empty() || path.find('\n') != std::string::npos) return std::nullopt;
  return path;
}

bool program_installed(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream places(path != nullptr ? path : "/usr/bin:/bin");
  std::string place;
  while (std::getline(places, place, ':')) {
    const std::string candidate = (place.empty() ? "." : place) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace ninepin
