// Unit tests build the objects of a fresh run: defaults, the magnification family, no messages or log,
// substitution on, no fonts and no open font files.
#pragma once

#include <functional>
#include <string>

#include "core/run_context.h"
#include "fonts/font_library.h"
#include "platform/console.h"

namespace ninepin::testing {

// What a run sends to standard error and output is kept in its console, where tests read it.
struct fresh_run {
  fresh_run() { run.settings.program_name = "ninepin"; }
  fresh_run(const fresh_run&) = delete;
  fresh_run& operator=(const fresh_run&) = delete;

  // Runs `body` and gives what the run wrote to standard error meanwhile.
  std::string error_text_during(const std::function<void()>& body) {
    const std::size_t before = console.error.size();
    body();
    return console.error.substr(before);
  }

  captured_text console;
  run_context run{console};
  font_library fonts{run};
};

}  // namespace ninepin::testing
