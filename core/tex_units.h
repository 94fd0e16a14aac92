// TeX's units of length, and the two points: TeX's own (72.27 to the inch) and PostScript's big point (72).
#pragma once

#include <optional>
#include <string_view>

namespace ninepin {

inline constexpr double points_per_inch = 72.27;
inline constexpr double big_points_per_inch = 72.0;

// A unit as inches: `multiplier` inches each, or where the divisor is not 1, `divisor` of them to the inch.
struct tex_unit {
  char name[3];
  double multiplier;
  double divisor;
};

// TeX's nine units, in the order in which a dimension's unit is looked for.
inline constexpr tex_unit tex_units[] = {
    {"in", 1.0, 1.0},
    {"cm", 1.0, 2.54},
    {"pt", 1.0, points_per_inch},
    {"bp", 1.0, big_points_per_inch},
    {"cc", 0.1776685169020093, 1.0},
    {"dd", 0.014805709741834108, 1.0},
    {"mm", 1.0, 25.4},
    {"pc", 0.16604400166044003, 1.0},
    {"sp", 1.0, 4736286.72},
};

// `value` of the unit, in inches.
inline double inches_of(double value, const tex_unit& unit) {
  return unit.divisor != 1.0 ? value / unit.divisor : value * unit.multiplier;
}

// The unit of that name, as TeX spells it.
inline const tex_unit* tex_unit_named(std::string_view name) {
  for (const tex_unit& unit : tex_units)
    if (name == unit.name) return &unit;
  return nullptr;
}

}  // namespace ninepin
