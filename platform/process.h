// The process's environment and signals.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ninepin {

std::optional<std::string> environment_value(const char* name);

// A write to a pipe whose reader has gone fails with EPIPE instead of ending the process, so that the run can
// say what happened.
void ignore_broken_pipes();

// Why a name may not be handed to another program (METAFONT, kpsewhich, gs) as a font or file name: only
// letters, digits and "-", "_", ".", "+" pass, with no "." or "-" first and no "..", so that no program
// expands it ($V, ~user), reads it as a switch or as a path out of its tree. Empty when the name may go.
std::string refused_name_reason(std::string_view name);

}  // namespace ninepin
