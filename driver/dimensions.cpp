/*
 * Turns text such as "1.5cm" into inches: a sign, digits and a fraction are read by hand, and all
 * that is left must be a unit from the table.
 */
#include "driver/dimensions.h"

#include <string>

#include "core/messages.h"
#include "core/settings.h"

namespace ninepin {

namespace {

// A row uses one of its two numbers and leaves the other at 1.0.
struct unit {
  char name[3];
  double multiplier;  // inches per unit, or
  double divisor;     // units per inch
};

// In the order in which they are tried.
constexpr unit units[] = {
    {"in", 1.0, 1.0},
    {"cm", 1.0, 2.54},
    {"pt", 1.0, 72.27},
    {"bp", 1.0, 72.0},
    {"cc", 0.1776685169020093, 1.0},
    {"dd", 0.014805709741834108, 1.0},
    {"mm", 1.0, 25.4},
    {"pc", 0.16604400166044003, 1.0},
    {"sp", 1.0, 4736286.72},
};

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::optional<double> parse_dimension(std::string_view dimension) {
  std::size_t i = 0;
  bool negative = false;
  if (i < dimension.size() && (dimension[i] == '-' || dimension[i] == '+')) negative = dimension[i++] == '-';
  // Digits are not required, so "in" alone gives 0 inches.
  double value = 0.0;
  while (i < dimension.size() && is_digit(dimension[i])) value = value * 10.0 + (dimension[i++] - '0');
  if (i < dimension.size() && dimension[i] == '.') {
    ++i;
    double divisor = 10.0;
    while (i < dimension.size() && is_digit(dimension[i])) {
      value = value + (dimension[i++] - '0') / divisor;
      divisor = divisor * 10.0;
    }
  }
  std::string_view rest = dimension.substr(i);
  // The rest must equal a unit name in full, so "1 in" with its blank gives nothing. "2.5cm" reads
  // as 2 + 5/10 and is divided by 2.54, about 0.984 inches.
  for (const unit& u : units) {
    if (compare_ignoring_case(rest, u.name) == 0) {
      double inches = u.divisor != 1.0 ? value / u.divisor : value * u.multiplier;
      return negative ? -inches : inches;
    }
  }
  return std::nullopt;
}

}  // namespace ninepin
