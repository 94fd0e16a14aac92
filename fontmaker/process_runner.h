// Outside programs as the font tool runs them: through the one runner, ending the tool when interrupted.
#pragma once

#include <string>
#include <vector>

#include "core/messages.h"
#include "platform/subprocess.h"

namespace ninepin::fontmaker {

using process_result = logged_run;

// How long a program may run for one font, unless --program-seconds says otherwise: METAFONT makes the
// largest font of a document at 240 x 216 in a few seconds.
inline constexpr int default_program_seconds = 300;

// The end of the tool after SIGINT or SIGTERM: status 128 + the signal, as a shell reports it.
struct interrupted : run_end {
  int signal = 0;
};

// Runs the program as run_logged runs it; SIGINT or SIGTERM while it runs ends the tool through
// `interrupted`, so that the directories being worked in are removed on the way out.
process_result run_program(const program_places& places, const std::vector<std::string>& arguments,
                           const std::string& directory, const std::string& log_file, int seconds);

// Ends the tool through `interrupted` when SIGINT or SIGTERM has arrived and been held back.
void check_interruption();

}  // namespace ninepin::fontmaker
