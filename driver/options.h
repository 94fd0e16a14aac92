// Command-line switches, the usage text and the family of legal magnifications.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace ninepin {

struct stream;

inline constexpr int magnification_members = 99;

struct magnification_state {
  // Entry 0 is 0.0 and never chosen; entries 1..99 are the legal factors in ascending order.
  std::array<double, magnification_members + 1> magnification_family{};
  std::int16_t magnification_index = 0;  // 0..98: the member chosen last is entry magnification_index + 1
};

extern magnification_state magnifications;

// Fills magnification_family; init_defaults leaves it to this so that the family is built once.
void build_magnification_family();

// The factor of the legal magnification nearest to m (a magnification number, 1000 = 1.0); sets
// magnification_index. Comparisons are unsigned, so a negative m counts as larger than every member.
double nearest_magstep(std::int32_t m);

// The legal magnification number of family entry i (1..99): 1000 x factor, rounded.
std::int32_t legal_magnification(int entry);

// 0 when a and b are equal ignoring the case of ASCII letters; else the difference of the first pair of
// characters that differ, each taken in upper case.
int compare_nocase(std::string_view a, std::string_view b);

void print_usage();
void option(std::string_view argument);

}  // namespace ninepin
