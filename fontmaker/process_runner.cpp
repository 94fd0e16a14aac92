/*
 * Turns an interruption that the platform's runner reports, whether it came while a program ran or
 * was held back until asked for, into a thrown `interrupted`, so that callers' destructors run as
 * the stack unwinds.
 */
#include "fontmaker/process_runner.h"

namespace ninepin::fontmaker {

namespace {

constexpr int shell_signal_base = 128;

[[noreturn]] void end_interrupted(int signal) {
  interrupted end;
  // SIGINT, signal 2, gives 130; SIGTERM, 15, gives 143.
  end.status = shell_signal_base + signal;
  end.signal = signal;
  throw end;
}

}  // namespace

process_result run_program(const program_places& places, const std::vector<std::string>& arguments,
                           const std::string& directory, const std::string& log_file, int seconds) {
  const logged_run run = run_logged(places, arguments, directory, log_file, seconds);
  if (run.interrupted_by != 0) end_interrupted(run.interrupted_by);
  return run;
}

void check_interruption() {
  if (const int signal = pending_interruption(); signal != 0) end_interrupted(signal);
}

}  // namespace ninepin::fontmaker
