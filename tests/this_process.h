// Outside programs as this test process's own environment finds them, as a program's entry reads it: the
// library takes the places from its settings, a test from here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"
#include "platform/subprocess.h"

namespace ninepin::testing {

inline program_places places_of_this_process() {
  return default_settings().programs;
}

inline bool program_installed(const std::string& name) {
  return ninepin::program_installed(places_of_this_process(), name);
}

inline captured_output run_captured(const std::vector<std::string>& arguments, const capture_limits& limits,
                                    std::string_view input = {}) {
  return ninepin::run_captured(places_of_this_process(), arguments, limits, input);
}

}  // namespace ninepin::testing
