// Dimensions written with one of TeX's nine units.
#pragma once

#include <string_view>

namespace ninepin {

struct run_context;

// The length in inches; a string that does not end in one of the units ends the run.
double parse_dimension(run_context& run, std::string_view dimension);

}  // namespace ninepin
