// The process's environment and signals.
#pragma once

#include <optional>
#include <string>

namespace ninepin {

std::optional<std::string> environment_value(const char* name);

// A write to a pipe whose reader has gone fails with EPIPE instead of ending the process, so that the run can
// say what happened.
void ignore_broken_pipes();

}  // namespace ninepin
