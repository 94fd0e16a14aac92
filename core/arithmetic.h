// Conversions between floating point and the fixed integer widths that positions and sizes are held in.
#pragma once

#include <cmath>
#include <cstdint>

namespace ninepin {

// Truncates toward zero into 32 bits; values beyond the range (and NaN) saturate instead of being undefined.
inline std::int32_t truncate_to_int32(double x) {
  if (std::isnan(x)) return 0;
  if (x <= -2147483648.0) return INT32_MIN;
  if (x >= 2147483647.0) return INT32_MAX;
  return static_cast<std::int32_t>(x);
}

// Keeps the low 16 bits as a two's-complement number, as a 16-bit register does.
inline std::int16_t wrap16(std::int64_t x) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(x & 0xffff));
}

// Adds 0.5 and truncates toward zero: 2.5 gives 3, -1.7 gives -1, -2.5 gives -2.
inline std::int32_t round_half_up_truncated(double x) {
  return truncate_to_int32(x + 0.5);
}

}  // namespace ninepin
