// The run: what every layer of the translator reads and reports to while the DVI files of one command are
// translated. Made once per run; a second run in the same process makes its own. The run reads settings that
// it does not own, made whole before it (the switches are read first); neither it nor their maker changes
// them while it lasts.
#pragma once

#include "core/magnification.h"
#include "core/message_hold.h"
#include "core/messages.h"
#include "core/settings.h"
#include "platform/console.h"

namespace ninepin {

struct run_context {
  // The log goes to `log` where it is given, else to the file the settings name.
  run_context(text_sink& console_sink, const run_settings& given, byte_sink* log = nullptr)
      : settings(given), messages(log), held_back(console_sink), console(held_back) {}
  // Settings that go before the run would leave it reading nothing.
  run_context(text_sink& console_sink, run_settings&& passing, byte_sink* log = nullptr) = delete;
  run_context(const run_context&) = delete;
  run_context& operator=(const run_context&) = delete;

  const run_settings& settings;
  message_state messages;
  magnification_family magnifications;
  message_hold held_back;  // what is said while earlier pages are printed, held back
  text_sink& console;      // standard error and standard output, through the hold
};

}  // namespace ninepin
