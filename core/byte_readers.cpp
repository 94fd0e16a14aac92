#include "core/byte_readers.h"

namespace ninepin {

std::uint32_t read_unsigned(stream& s, int n) {
  std::uint32_t value = 0;
  for (int i = 0; i < (n & 255); ++i) value = (value << 8) | static_cast<std::uint32_t>(read_byte(s));
  return value;
}

std::int32_t read_signed(stream& s, int n) {
  int count = n & 255;
  std::uint32_t value = read_unsigned(s, count);
  if (count > 0 && count < 4 && (value & (1u << (8 * count - 1))) != 0) value |= ~0u << (8 * count);
  return static_cast<std::int32_t>(value);
}

void read_bytes(stream& s, std::uint8_t* buffer, int n) {
  for (int i = 0; i < (n & 255); ++i) buffer[i] = static_cast<std::uint8_t>(read_byte(s));
}

}  // namespace ninepin
