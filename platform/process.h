// The process's environment and signals.
#pragma once

#include <sys/types.h>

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

// Files a run names after itself ("<process>-<rest>"): the process that `name` begins with, in decimal digits
// before a "-", and what follows the "-"; nothing when name does not begin so.
struct named_process {
  pid_t process;
  std::string_view rest;
};
std::optional<named_process> process_named_by(std::string_view name);

// Whether the process that left a file named after it is gone (and not this one), so that what it left may be
// removed.
bool process_gone(pid_t process);

// In a child just forked, before it runs its program: it dies when the parent dies, however the parent ends
// (also when that was before the request was made), and is given the processor time of a wall-clock limit of
// `seconds` and one more, in case no one is left to stop it. False when that cannot be set up.
bool tie_child_to_parent(pid_t parent, int seconds);

}  // namespace ninepin
