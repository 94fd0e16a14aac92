// The process's environment and signals.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ninepin {

std::optional<std::string> environment_value(const char* name);

// A write to a pipe whose reader has gone fails with EPIPE instead of ending the process, so that the run can
// say what happened.
void ignore_broken_pipes();

// Runs arguments[0], looked up on PATH, with the arguments as they are (never through a shell), its standard
// input and error empty, and gives what it wrote to its standard output when it ended with status 0 within
// the time limit; nothing when it is not installed, failed or took too long (it is then stopped).
std::optional<std::string> program_output(const std::vector<std::string>& arguments, int time_limit_seconds);

}  // namespace ninepin
