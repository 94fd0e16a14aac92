// Runs another program with an argument list, never through a shell.
#pragma once

#include <string>
#include <vector>

#include "platform/subprocess.h"

namespace ninepin::fontmaker {

struct process_result {
  bool started = false;  // false when the program could not be run at all (not installed)
  int status = -1;       // its exit status; -1 when a signal ended it
};

// Runs arguments[0] (looked up on PATH) in the directory given, its standard input empty and its standard
// output and error appended to log_file.
process_result run_program(const std::vector<std::string>& arguments, const std::string& directory,
                           const std::string& log_file);

}  // namespace ninepin::fontmaker
