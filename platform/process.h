// Process exit and the environment.
#pragma once

#include <optional>
#include <string>

namespace ninepin {

// Thrown by exit_process and caught at the program entry, so that a run can end from deep inside a routine
// while tests still call such routines and look at what they did.
struct process_exit {
  int status;
};

[[noreturn]] void exit_process(int status);

std::optional<std::string> environment_value(const char* name);

}  // namespace ninepin
