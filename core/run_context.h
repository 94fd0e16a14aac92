// The run: what every layer of the translator reads and reports to while the DVI files of one command are
// translated. Made once per run; a second run in the same process makes its own.
#pragma once

#include "core/magnification.h"
#include "core/messages.h"
#include "core/settings.h"
#include "platform/console.h"

namespace ninepin {

struct run_context {
  explicit run_context(text_sink& console_sink, run_settings initial = default_settings())
      : settings(std::move(initial)), console(console_sink) {}

  run_settings settings;
  message_state messages;
  magnification_family magnifications;
  format_preferences preferences;  // numbered from settings.font_formats for every DVI file
  text_sink& console;              // standard error and standard output
};

}  // namespace ninepin
