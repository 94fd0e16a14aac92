/*
 * Wraps a few POSIX and Linux process calls and checks names by plain string work. A pid that
 * process_named_by reads from a name can go to process_gone, which probes it without disturbing
 * it. Ignoring SIGPIPE changes the whole process, while tie_child_to_parent limits only its
 * caller.
 */
#include "platform/process.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace ninepin {

std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void ignore_broken_pipes() {
  std::signal(SIGPIPE, SIG_IGN);
}

namespace {

bool safe_name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '+';
}

std::string shown_character(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte > ' ' && byte < 0x7f) return std::string("\"") + c + "\"";
  const char digits[] = "0123456789abcdef";
  return std::string("byte \\x") + digits[byte >> 4] + digits[byte & 0xf];
}

}  // namespace

std::string refused_name_reason(std::string_view name) {
  if (name.empty()) return "an empty font name";
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
    return "a font name with a directory in it";
  if (name.find("..") != std::string_view::npos) return "a font name with \"..\" in it";
  if (name.front() == '-') return "a font name that starts with \"-\"";
  if (name.front() == '.') return "a font name that starts with \".\"";
  // A pass of its own, so that a control character is reported even when another refused character
  // comes before it.
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < ' ' || byte == 0x7f) return "a font name with a control character in it";
  }
  for (char c : name)
    if (!safe_name_character(c))
      return "a font name with " + shown_character(c) +
             " in it, where only letters, digits and - _ . + are taken";
  return {};
}

std::optional<named_process> process_named_by(std::string_view name) {
  constexpr std::size_t most_digits = 9;  // as many as a pid_t takes
  const std::size_t dash = name.find('-');
  // Nine digits reach 999999999 at most, so the sum below cannot overflow a 32-bit pid_t. "12-a-b"
  // gives 12 and "a-b".
  if (dash == 0 || dash == std::string_view::npos || dash > most_digits) return std::nullopt;
  pid_t process = 0;
  for (const char c : name.substr(0, dash)) {
    if (c < '0' || c > '9') return std::nullopt;
    process = process * 10 + (c - '0');
  }
  return named_process{process, name.substr(dash + 1)};
}

bool process_gone(pid_t process) {
  // Signal 0 only probes. EPERM means the process exists under another user, so only ESRCH counts
  // as gone; zero and negative pids would address groups.
  return process > 0 && process != getpid() && kill(process, 0) != 0 && errno == ESRCH;
}

bool tie_child_to_parent(pid_t parent, int seconds) {
  const rlimit processor{static_cast<rlim_t>(seconds) + 1, static_cast<rlim_t>(seconds) + 2};
  // The parent is compared after the request: had it died earlier, no signal would come, but
  // getppid would already differ.
  return prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() == parent &&
         setrlimit(RLIMIT_CPU, &processor) == 0;
}

}  // namespace ninepin
