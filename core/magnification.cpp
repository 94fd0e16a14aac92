/*
 * Builds a sorted table of 99 factors and finds the entry nearest to a requested magnification.
 * Comparisons use rounded thousandths, not the doubles, so requests and members meet as whole
 * numbers.
 */
#include "core/magnification.h"

#include <algorithm>
#include <cmath>

namespace ninepin {

namespace {

// The three series of the family: the magsteps of 1, of 0.72 (held slightly below it, as the family always
// was) and of 1.25.
constexpr double series_0720 = 0.71999999;
constexpr double series_1250 = 1.25;
constexpr double magstep_ratio = 1.2;

}  // namespace

magnification_family::magnification_family() {
  std::array<double, magnification_members> members{};
  int n = 0;
  // Each series takes 33 half-step exponents; the three together must fill exactly
  // magnification_members places.
  for (int j = -16; j <= 16; ++j) members[n++] = std::pow(magstep_ratio, j / 2.0);
  for (int j = -16; j <= 16; ++j) members[n++] = series_0720 * std::pow(magstep_ratio, j / 2.0);
  for (int j = -14; j <= 18; ++j) members[n++] = series_1250 * std::pow(magstep_ratio, j / 2.0);
  std::sort(members.begin(), members.end());
  family_[0] = 0.0;
  for (int i = 0; i < magnification_members; ++i) family_[static_cast<std::size_t>(i + 1)] = members[i];
}

std::uint32_t rounded_thousandths(double factor) {
  return static_cast<std::uint32_t>(1000.0 * factor + 0.5);
}

std::int32_t legal_magnification(const magnification_family& family, int entry) {
  return static_cast<std::int32_t>(rounded_thousandths(family.factor(entry)));
}

magstep_choice nearest_magstep(const magnification_family& family, std::int32_t m) {
  auto wanted = static_cast<std::uint32_t>(m);
  int chosen = magnification_members;
  // Testing starts at entry 2, so a request below the smallest member still lands on entry 1 by
  // way of the midpoint; one above the largest leaves entry 99 chosen.
  for (int i = 1; i < magnification_members; ++i) {
    std::uint32_t next = rounded_thousandths(family.factor(i + 1));
    if (wanted < next) {
      std::uint32_t midpoint = rounded_thousandths((family.factor(i) + family.factor(i + 1)) / 2.0);
      // A tie goes up: between 1000 and 1037 the midpoint is 1018, so 1017 gives 1000 and 1018
      // gives 1037.
      chosen = midpoint > wanted ? i : i + 1;
      break;
    }
    if (wanted == next) {
      chosen = i + 1;
      break;
    }
  }
  return {family.factor(chosen), static_cast<std::int16_t>(chosen - 1)};
}

}  // namespace ninepin
