#include "fontmaker/process_runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace ninepin::fontmaker {

namespace {

// What the child reports through its exit status when exec failed, as shells do.
constexpr int not_found_status = 127;

[[noreturn]] void run_child(const std::vector<std::string>& arguments, const std::string& directory,
                            const std::string& log_file) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int input = open("/dev/null", O_RDONLY);
  const int log = open(log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, S_IRUSR | S_IWUSR);
  if (input < 0 || log < 0 || dup2(input, STDIN_FILENO) < 0 || dup2(log, STDOUT_FILENO) < 0 ||
      dup2(log, STDERR_FILENO) < 0 || chdir(directory.c_str()) != 0)
    _exit(not_found_status);
  execvp(argv[0], argv.data());
  _exit(not_found_status);
}

}  // namespace

process_result run_program(const std::vector<std::string>& arguments, const std::string& directory,
                           const std::string& log_file) {
  process_result result;
  if (arguments.empty() || !program_installed(arguments[0])) return result;
  const pid_t child = fork();
  if (child < 0) return result;
  if (child == 0) run_child(arguments, directory, log_file);
  const std::optional<int> status = wait_for_exit(child);
  if (!status) return result;
  result.started = true;
  result.status = *status;
  return result;
}

}  // namespace ninepin::fontmaker
