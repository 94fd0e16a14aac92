// Big-endian numbers as DVI and font files store them.
#pragma once

#include <cstdint>

#include "platform/stream.h"

namespace ninepin {

// read_unsigned a byte at a time: for numbers that run into the end of the buffer or of the file.
std::uint32_t read_unsigned_bytewise(stream& s, int n);

// Big-endian numbers of n bytes (n taken modulo 256, meant to be 1..4). A byte read at the end of the file
// counts as all ones, so a number that runs into the end reads as all ones too.
inline std::uint32_t read_unsigned(stream& s, int n) {
  const int count = n & 255;
  if (count <= 4) {
    if (const std::uint8_t* bytes = take_bytes(s, static_cast<std::size_t>(count))) {
      std::uint32_t value = 0;
      for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
      return value;
    }
  }
  return read_unsigned_bytewise(s, n);
}
inline std::int32_t read_signed(stream& s, int n) {
  const int count = n & 255;
  std::uint32_t value = read_unsigned(s, count);
  if (count > 0 && count < 4 && (value & (1u << (8 * count - 1))) != 0) value |= ~0u << (8 * count);
  return static_cast<std::int32_t>(value);
}
// Copies the next n bytes (n modulo 256); a byte at the end of the file is stored as 255.
void read_bytes(stream& s, std::uint8_t* buffer, int n);

}  // namespace ninepin
