// Unit tests build the objects of a fresh run: defaults, the magnification family, no messages or log,
// substitution on, no fonts and no open font files.
#pragma once

#include <functional>
#include <string>

#include "core/run_context.h"
#include "fonts/font_library.h"
#include "platform/console.h"

namespace ninepin::testing {

// What a run sends to standard error and output is kept in its console, where tests read it. The test owns
// the settings, as a command line's reader does, and may change them before it runs anything.
struct fresh_run {
  fresh_run() { settings.program_name = "ninepin"; }
  fresh_run(const fresh_run&) = delete;
  fresh_run& operator=(const fresh_run&) = delete;

  // Runs `body` and gives what the run wrote to standard error meanwhile.
  std::string error_text_during(const std::function<void()>& body) {
    const std::size_t before = console.error.size();
    body();
    return console.error.substr(before);
  }

  captured_text console;
  run_settings settings = default_settings();
  run_context run{console, settings};
  font_library fonts{run};
};

}  // namespace ninepin::testing
