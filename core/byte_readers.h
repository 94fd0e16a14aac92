// Big-endian numbers as DVI and font files store them.
#pragma once

#include <cstdint>

#include "platform/stream.h"

namespace ninepin {

// Big-endian numbers of n bytes (n taken modulo 256, meant to be 1..4). A byte read at the end of the file
// counts as all ones, so a number that runs into the end reads as all ones too.
std::uint32_t read_unsigned(stream& s, int n);
std::int32_t read_signed(stream& s, int n);
// Copies the next n bytes (n modulo 256); a byte at the end of the file is stored as 255.
void read_bytes(stream& s, std::uint8_t* buffer, int n);

}  // namespace ninepin
