// Command-line switches and the usage text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ninepin {

struct device_description;
struct run_context;

// The first line of the banner: the version.
std::string version_line();
// The banner: the version and the device.
std::string banner_text(const device_description& device);
// The banner and the usage text.
std::string usage_text(const run_context& run, const device_description& device);
// The banner and the usage text, on standard error.
void print_usage(run_context& run, const device_description& device);
// The printer that the -g switches of a command line choose, the last one counting; the original single
// density without one. Its magnification becomes the run's, which the other switches' magsteps count from.
// A value that names no device gets the usage text and ends the run.
const device_description& select_device(run_context& run, const std::vector<std::string>& words);
// Applies one switch to the run's settings; a bad one gets the usage text and ends the run. -g is left to
// select_device, which the other switches need first: magsteps count from the device's magnification.
void apply_switch(run_context& run, const device_description& device, std::string_view argument);

}  // namespace ninepin
