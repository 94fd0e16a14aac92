/*
 * Reads a length such as -2.5cm by hand, taking sign, digits, fraction and unit in turn, and gives
 * it in inches.
 */
#include "switches/dimensions.h"

#include <string>

#include "core/messages.h"
#include "core/settings.h"
#include "core/tex_units.h"

namespace ninepin {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::optional<double> parse_dimension(std::string_view dimension) {
  std::size_t i = 0;
  bool negative = false;
  if (i < dimension.size() && (dimension[i] == '-' || dimension[i] == '+')) negative = dimension[i++] == '-';
  double value = 0.0;
  while (i < dimension.size() && is_digit(dimension[i])) value = value * 10.0 + (dimension[i++] - '0');
  if (i < dimension.size() && dimension[i] == '.') {
    ++i;
    double divisor = 10.0;
    while (i < dimension.size() && is_digit(dimension[i])) {
      // Each further digit weighs a tenth of the one before: .25 adds 2/10, then 5/100.
      value = value + (dimension[i++] - '0') / divisor;
      divisor = divisor * 10.0;
    }
  }
  // All that is left has to be a unit's name, so "2 cm" with its blank gives nothing.
  std::string_view rest = dimension.substr(i);
  for (const tex_unit& u : tex_units) {
    if (compare_ignoring_case(rest, u.name) == 0) {
      const double inches = inches_of(value, u);
      return negative ? -inches : inches;
    }
  }
  return std::nullopt;
}

}  // namespace ninepin
