// Runs another program with an argument list, never through a shell, and takes what it writes to its
// standard output, within a time limit and a size limit.
#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ninepin {

// Where the programs a run starts are looked for (PATH), and where their private temporary directories are
// made (TMPDIR): read from the environment where a program starts, and handed down from there.
struct program_places {
  std::string search_path = "/usr/bin:/bin";
  std::string temporary_root = "/tmp";
};

struct capture_limits {
  int seconds = 20;                     // the program is ended when it runs longer
  std::size_t output_bytes = 1u << 26;  // ... or when it writes more than this
  std::size_t memory_bytes = 0;         // the most address space it may take; 0 for no limit of its own
  bool with_errors = false;             // its standard error is taken with its output, not dropped
  std::size_t error_bytes = 0;          // past 0, its standard error is kept apart, as far as this many bytes
};

struct captured_output {
  bool started = false;    // false when the program could not be run at all (not installed, or no private
                           // temporary directory could be made for it)
  bool timed_out = false;  // ended for running longer than the limit
  bool too_large = false;  // ended for writing more than the limit
  int status = -1;         // its exit status; -1 when a signal ended it
  std::vector<std::uint8_t> output;
  std::string errors;  // what it wrote to its standard error, when the limits keep it apart
};

// Runs arguments[0], looked up on the search path (which is its PATH too), with `input` as its standard input
// and its standard error dropped (or kept, as the limits say), and collects its standard output. The program
// and whatever it starts are ended at a limit; it dies with this process, however that ends, and has no more
// processor time than its time limit; where its errors are kept, it can write no file larger than they may
// be. Its temporary directory (TMPDIR, TEMP, TMP) is one of its own, made empty under this process's and
// removed afterwards, so that it can neither see nor touch what others keep in theirs.
captured_output run_captured(const program_places& places, const std::vector<std::string>& arguments,
                             const capture_limits& limits, std::string_view input = {});

// Waits for the child process to end: its exit status, -1 when a signal ended it; nothing when it cannot be
// waited for.
std::optional<int> wait_for_exit(int child);

// The one file that kpsewhich names for file_name; nothing for a name that may not be handed to another
// program (refused_name_reason), and when kpsewhich cannot be run, fails, or answers with no single line.
std::optional<std::string> kpsewhich_path(const program_places& places, const std::string& file_name,
                                          const capture_limits& limits);

// A program run for the files it makes, its output logged: whether it started, how it ended.
struct logged_run {
  bool started = false;    // false when the program could not be run at all (not installed)
  int status = -1;         // its exit status; -1 when a signal ended it
  bool timed_out = false;  // stopped for running longer than its time
  int interrupted_by = 0;  // SIGINT or SIGTERM, where one reached this process and stopped the program
};

// Runs arguments[0], looked up on the search path, in the directory given, its standard input empty and its
// standard output and error appended to log_file. SIGINT or SIGTERM while it runs stops it, with everything
// it started, and is given back (interrupted_by) for the caller to end with. Past `seconds` it is stopped
// (timed_out); it dies with this process, however that ends, and has no more processor time than its time.
logged_run run_logged(const program_places& places, const std::vector<std::string>& arguments,
                      const std::string& directory, const std::string& log_file, int seconds);

// While one lives, SIGINT and SIGTERM are held back instead of ending the process wherever it is: run_logged
// and pending_interruption take them, never halfway through putting a file in place.
class interruption_guard {
 public:
  interruption_guard();
  interruption_guard(const interruption_guard&) = delete;
  interruption_guard& operator=(const interruption_guard&) = delete;
  ~interruption_guard();

 private:
  sigset_t previous_{};
};

// The SIGINT or SIGTERM that arrived and was held back, taken; 0 when none did.
int pending_interruption();

// The file of the program of this name on the search path; none when it is not there.
std::optional<std::string> program_file(const program_places& places, const std::string& name);
// Whether a program of this name is on the search path.
bool program_installed(const program_places& places, const std::string& name);

}  // namespace ninepin
