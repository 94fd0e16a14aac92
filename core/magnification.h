// The family of legal magnifications: the 99 factors at which font files are made.
#pragma once

#include <array>
#include <cstdint>

namespace ninepin {

inline constexpr int magnification_members = 99;

// A member of the family as nearest_magstep chooses it.
struct magstep_choice {
  double factor = 0.0;     // the member's factor, 1.0 = unmagnified
  std::int16_t index = 0;  // 0..98: the member is entry index + 1 of the family
};

class magnification_family {
 public:
  magnification_family();

  // The factor of family entry i (1..99); entry 0 is 0.0 and never chosen.
  double factor(int entry) const { return family_[static_cast<std::size_t>(entry)]; }

 private:
  std::array<double, magnification_members + 1> family_{};  // ascending from entry 1
};

// The legal magnification nearest to m (a magnification number, 1000 = 1.0). Comparisons are unsigned, so a
// negative m counts as larger than every member.
magstep_choice nearest_magstep(const magnification_family& family, std::int32_t m);

// The magnification number of a factor: 1000 x factor, rounded, unsigned as the family's comparisons are.
std::uint32_t rounded_thousandths(double factor);

// The legal magnification number of family entry i (1..99): 1000 x factor, rounded.
std::int32_t legal_magnification(const magnification_family& family, int entry);

}  // namespace ninepin
