// Runs another program with an argument list, never through a shell.
#pragma once

#include <signal.h>

#include <string>
#include <vector>

#include "core/messages.h"
#include "platform/subprocess.h"

namespace ninepin::fontmaker {

struct process_result {
  bool started = false;    // false when the program could not be run at all (not installed)
  int status = -1;         // its exit status; -1 when a signal ended it
  bool timed_out = false;  // stopped for running longer than its time
};

// How long a program may run for one font, unless --program-seconds says otherwise: METAFONT makes the
// largest font of a document at 240 x 216 in a few seconds.
inline constexpr int default_program_seconds = 300;

// The end of the tool after SIGINT or SIGTERM: status 128 + the signal, as a shell reports it.
struct interrupted : run_end {
  int signal = 0;
};

// Runs arguments[0] (looked up on the run's search path) in the directory given, its standard input empty and
// its standard output and error appended to log_file. SIGINT or SIGTERM while it runs stops it, with
// everything it started, and ends the tool through `interrupted`, so that the directories being worked in are
// removed on the way out. Past `seconds` it is stopped (timed_out); it dies with the tool, however the tool
// ends, and has no more processor time than its time.
process_result run_program(const program_places& places, const std::vector<std::string>& arguments,
                           const std::string& directory, const std::string& log_file, int seconds);

// While one lives, SIGINT and SIGTERM are held back instead of ending the process wherever it is: they end
// it in run_program or at check_interruption, never halfway through putting a file in place.
class interruption_guard {
 public:
  interruption_guard();
  interruption_guard(const interruption_guard&) = delete;
  interruption_guard& operator=(const interruption_guard&) = delete;
  ~interruption_guard();

 private:
  sigset_t previous_{};
};

// Ends the tool through `interrupted` when SIGINT or SIGTERM has arrived and been held back.
void check_interruption();

}  // namespace ninepin::fontmaker
