// Unit tests build the objects of a fresh run: defaults, the magnification family, no messages or log,
// substitution on, no fonts and no open font files.
#pragma once

#include "core/run_context.h"
#include "fonts/font_library.h"
#include "platform/console.h"

namespace ninepin::testing {

// Messages go to the process's standard error and output, where tests capture them. The test owns the
// settings, as a command line's reader does, and may change them before it runs anything.
struct fresh_run {
  fresh_run() { settings.program_name = "ninepin"; }
  fresh_run(const fresh_run&) = delete;
  fresh_run& operator=(const fresh_run&) = delete;

  console_sink console;
  run_settings settings = default_settings();
  run_context run{console, settings};
  font_library fonts{run};
};

}  // namespace ninepin::testing
