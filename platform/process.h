// The process's environment.
#pragma once

#include <optional>
#include <string>

namespace ninepin {

std::optional<std::string> environment_value(const char* name);

}  // namespace ninepin
