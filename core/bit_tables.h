// Masks of the one-bit rasters and page rows: pixel x of a word is bit 31 - x.
#pragma once

#include <array>
#include <cstdint>

namespace ninepin {

struct bit_tables {
  std::array<std::uint32_t, 32> fill_masks{};        // entry n: the low 32 - n bits set
  std::array<std::uint32_t, 32> single_bit_masks{};  // entry n: bit 31 - n
  std::array<std::uint32_t, 32> powers_of_two{};     // entry n: bit n
  std::array<std::uint32_t, 33> low_bit_masks{};     // entry n: the low n bits set
};

constexpr bit_tables make_bit_tables() {
  bit_tables t;
  t.fill_masks[31] = 1;
  t.single_bit_masks[31] = 1;
  for (int n = 30; n >= 0; --n) {
    t.fill_masks[n] = t.fill_masks[n + 1] * 2 + 1;
    t.single_bit_masks[n] = t.single_bit_masks[n + 1] * 2;
  }
  t.powers_of_two[0] = 1;
  for (int n = 1; n < 32; ++n) t.powers_of_two[n] = t.powers_of_two[n - 1] * 2;
  t.low_bit_masks[0] = 0;
  for (int n = 1; n <= 32; ++n) t.low_bit_masks[n] = t.powers_of_two[n - 1] | t.low_bit_masks[n - 1];
  return t;
}

inline constexpr bit_tables bits = make_bit_tables();

}  // namespace ninepin
