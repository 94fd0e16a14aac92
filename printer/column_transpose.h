// The turn from the page image's rows to the printer's columns: a column byte holds one pixel column of the
// eight rows one pass of the head prints, bit 7 from the top row (the top pin) down to bit 0 from the bottom
// one. The band writer turns a row word (32 columns) of all eight rows at a time, read straight from the
// rows: gathered through memory first, the words would reach the vector registers only after a stall. Where
// the machine has vector instructions that every processor of its family carries (SSE2 on x86-64, NEON on
// little-endian aarch64) the turn is made in vector registers; elsewhere in 64-bit arithmetic, which is also
// the reference the vector code is tested against.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "printer/device.h"

#if defined(__SSE2__) || (defined(__aarch64__) && defined(__ARM_NEON) && defined(__BYTE_ORDER__) && \
                          __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
#define NINEPIN_VECTOR_TRANSPOSE 1
#endif

namespace ninepin {

// The pixel columns a row word of the page image holds: column x of the word is its bit 31 - x.
inline constexpr int columns_per_row_word = 32;

// The eight rows of a pass (one a bit of its column bytes), top row first.
using pass_rows = std::array<const std::uint32_t*, pins_per_column_byte>;

// The column bytes of eight pixel columns, leftmost first, from the byte of those columns in each of the
// eight rows, top row first.
void column_bytes(const std::array<std::uint8_t, pins_per_column_byte>& row_bytes, std::uint8_t* columns);

// The 32 column bytes of row word `word` of the pass's rows, leftmost column first, in 64-bit arithmetic.
void portable_row_word_columns(const pass_rows& rows, std::size_t word, std::uint8_t* columns);

#ifdef NINEPIN_VECTOR_TRANSPOSE
// The same bytes as portable_row_word_columns, turned in vector registers.
void vector_row_word_columns(const pass_rows& rows, std::size_t word, std::uint8_t* columns);
#endif

// The 32 column bytes of row word `word` of the pass's rows, by the fastest way this build has.
inline void row_word_columns(const pass_rows& rows, std::size_t word, std::uint8_t* columns) {
#ifdef NINEPIN_VECTOR_TRANSPOSE
  vector_row_word_columns(rows, word, columns);
#else
  portable_row_word_columns(rows, word, columns);
#endif
}

}  // namespace ninepin
