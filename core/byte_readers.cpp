/*
 * Fetches one byte per read_byte call; in a number longer than four bytes the earlier ones shift
 * out and the last four remain.
 */
#include "core/byte_readers.h"

namespace ninepin {

std::uint32_t read_unsigned_bytewise(stream& s, int n) {
  std::uint32_t value = 0;
  for (int i = 0; i < (n & 255); ++i) value = (value << 8) | static_cast<std::uint32_t>(read_byte(s));
  return value;
}

void read_bytes(stream& s, std::uint8_t* buffer, int n) {
  for (int i = 0; i < (n & 255); ++i) buffer[i] = static_cast<std::uint8_t>(read_byte(s));
}

}  // namespace ninepin
