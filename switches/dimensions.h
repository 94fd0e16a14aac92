// Dimensions written with one of TeX's nine units.
#pragma once

#include <optional>
#include <string_view>

namespace ninepin {

// The length in inches; nothing for a string that does not end in one of the units.
std::optional<double> parse_dimension(std::string_view dimension);

}  // namespace ninepin
