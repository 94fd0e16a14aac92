// Command-line switches and the usage text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"

namespace ninepin {

struct device_description;

// A switch that cannot be read, thrown by select_device and apply_switch. ninepin shows its usage text, then
// ends the run with the reporter's name and the reason; ninepin-fonts gives the reason in its own words.
struct switch_refusal {
  std::string_view reporter;  // as in "option():  "
  std::string reason;         // as in "-z is not a legal switch"
  bool after_usage = true;    // false for a dimension that cannot be read: ninepin shows no usage for it
};

// The settings a command line's switches make, read one switch at a time. The reader says nothing itself:
// what it would warn of is kept, in order, for whoever reads the line to say.
struct switch_reading {
  // Starts from the given settings, at the device's magnification.
  switch_reading(run_settings start, const device_description& chosen);

  run_settings settings;
  const device_description& device;   // the printer -g chose, which magsteps count from
  std::vector<std::string> warnings;  // as report_warning says them
};

// The first line of the banner: the version.
std::string version_line();
// The banner: the version and the device.
std::string banner_text(const device_description& device);
// The banner and the usage text.
std::string usage_text(const run_settings& settings, const device_description& device);
// What --help shows: the banner, then every switch with a line each.
std::string help_text(const run_settings& settings, const device_description& device);
// The printer that the -g switches of a command line choose, the last one counting; the original single
// density without one. A value that names no device is refused (switch_refusal).
const device_description& select_device(const std::vector<std::string>& words);
// The long switch that has the head print both ways at every density; spelled out whole, as --help is.
inline constexpr std::string_view bidirectional_switch = "--bidirectional";
// The long switch that sends each printout to a print queue: --print, or --print=QUEUE.
inline constexpr std::string_view print_switch = "--print";
// The long switch that takes figures only by names within the DVI file's directory.
inline constexpr std::string_view confine_figures_switch = "--confine-figures";

// Applies one switch to the reading; a bad one is refused (switch_refusal), and the reading holds what the
// switches before it made. -g is left to select_device, which the reading starts from.
void apply_switch(switch_reading& reading, std::string_view argument);

}  // namespace ninepin
