// Command-line switches and the usage text.
#pragma once

#include <string>
#include <string_view>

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
// Applies one switch to the run's settings; a bad one gets the usage text and ends the run.
void option(run_context& run, const device_description& device, std::string_view argument);

}  // namespace ninepin
