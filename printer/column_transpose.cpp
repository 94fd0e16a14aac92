#include "printer/column_transpose.h"

#include <bit>
#include <cstring>

#if defined(NINEPIN_VECTOR_TRANSPOSE) && defined(__SSE2__)
#include <emmintrin.h>
#elif defined(NINEPIN_VECTOR_TRANSPOSE)
#include <arm_neon.h>
#endif

namespace ninepin {

namespace {

// The 8 x 8 bit matrix of eight row bytes, row 0 in the top byte, transposed in three steps of swapping 1 x
// 1, 2 x 2 and 4 x 4 blocks across the diagonal: column 0 comes out in the top byte.
std::uint64_t transposed(std::uint64_t x) {
  std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
  x ^= t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
  x ^= t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
  x ^= t ^ (t << 28);
  return x;
}

// Column 0 is the top byte: the bytes go out most significant first, in one store.
void store_columns(std::uint64_t columns, std::uint8_t* out) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t swapped = 0;
    for (int c = 0; c < pins_per_column_byte; ++c) swapped |= ((columns >> (56 - 8 * c)) & 0xffu) << (8 * c);
    columns = swapped;
  }
  std::memcpy(out, &columns, sizeof columns);
}

#if defined(NINEPIN_VECTOR_TRANSPOSE) && defined(__SSE2__)

// The row bytes of two groups of eight columns, the bottom row in the lowest byte of each half, so that the
// top bit of each byte gathered by movemask makes a column byte with the top row in bit 7. `group_pair`
// holds the groups of word byte 0 and 1 (columns 24..31, 16..23) in its halves, and `other_pair` those of
// word bytes 2 and 3 (columns 8..15, 0..7).
struct gathered_rows {
  __m128i group_pair;
  __m128i other_pair;
};

// Three rounds of byte interleaving turn the 8 x 4 bytes of the row words (in memory row after row) into
// groups of eight row bytes; taking the later rows first puts the bottom row lowest.
gathered_rows gather_row_bytes(const pass_rows& rows, std::size_t word) {
  const auto row_word = [&](std::size_t i) { return static_cast<int>(rows[i][word]); };
  const __m128i top = _mm_setr_epi32(row_word(0), row_word(1), row_word(2), row_word(3));
  const __m128i bottom = _mm_setr_epi32(row_word(4), row_word(5), row_word(6), row_word(7));
  const __m128i low = _mm_unpacklo_epi8(bottom, top);
  const __m128i high = _mm_unpackhi_epi8(bottom, top);
  const __m128i even = _mm_unpacklo_epi8(high, low);
  const __m128i odd = _mm_unpackhi_epi8(high, low);
  return {_mm_unpacklo_epi8(odd, even), _mm_unpackhi_epi8(odd, even)};
}

// The eight column bytes of a group whose row bytes are the low half of `rows` and, shifted on by one
// column, its high half: each movemask gathers a column and the next, ready for one two-byte store.
void store_group(__m128i rows, std::uint8_t* out) {
  for (int pair = 0; pair < pins_per_column_byte / 2; ++pair) {
    const auto two_columns = static_cast<std::uint16_t>(_mm_movemask_epi8(rows));
    std::memcpy(out + 2 * pair, &two_columns, sizeof two_columns);
    // Bits shifted across a byte border reach no top bit within the eight columns.
    rows = _mm_slli_epi64(rows, 2);
  }
}

// Both groups of a pair: the first into out + 8, the second into out (the pairs hold later columns first).
void store_group_pair(__m128i pair, std::uint8_t* out) {
  const __m128i next_columns = _mm_slli_epi64(pair, 1);
  store_group(_mm_unpacklo_epi64(pair, next_columns), out + 8);
  store_group(_mm_unpackhi_epi64(pair, next_columns), out);
}

#elif defined(NINEPIN_VECTOR_TRANSPOSE)

// transposed() in both 64-bit lanes at once.
uint64x2_t transposed_lanes(uint64x2_t x) {
  uint64x2_t t = vandq_u64(veorq_u64(x, vshrq_n_u64(x, 7)), vdupq_n_u64(0x00AA00AA00AA00AAull));
  x = veorq_u64(x, veorq_u64(t, vshlq_n_u64(t, 7)));
  t = vandq_u64(veorq_u64(x, vshrq_n_u64(x, 14)), vdupq_n_u64(0x0000CCCC0000CCCCull));
  x = veorq_u64(x, veorq_u64(t, vshlq_n_u64(t, 14)));
  t = vandq_u64(veorq_u64(x, vshrq_n_u64(x, 28)), vdupq_n_u64(0x00000000F0F0F0F0ull));
  return veorq_u64(x, veorq_u64(t, vshlq_n_u64(t, 28)));
}

// Byte b of the word of row r sits at 4r + b of the two loaded vectors; each lane of the result holds the
// eight row bytes of a group of eight columns (word byte 3 - group), the top row in the lane's top byte, as
// transposed() wants them.
constexpr std::array<std::uint8_t, 16> first_groups{31, 27, 23, 19, 15, 11, 7, 3,
                                                    30, 26, 22, 18, 14, 10, 6, 2};
constexpr std::array<std::uint8_t, 16> last_groups{29, 25, 21, 17, 13, 9, 5, 1, 28, 24, 20, 16, 12, 8, 4, 0};

// The column bytes of the groups `order` picks, the top byte of each lane (column 0) put first.
void store_groups(const uint8x16x2_t& rows, const std::array<std::uint8_t, 16>& order, std::uint8_t* out) {
  const uint8x16_t row_bytes = vqtbl2q_u8(rows, vld1q_u8(order.data()));
  const uint64x2_t columns = transposed_lanes(vreinterpretq_u64_u8(row_bytes));
  vst1q_u8(out, vrev64q_u8(vreinterpretq_u8_u64(columns)));
}

#endif

}  // namespace

void column_bytes(const std::array<std::uint8_t, pins_per_column_byte>& row_bytes, std::uint8_t* columns) {
  std::uint64_t x = 0;
  for (std::uint8_t byte : row_bytes) x = (x << 8) | byte;
  store_columns(transposed(x), columns);
}

void portable_row_word_columns(const pass_rows& rows, std::size_t word, std::uint8_t* columns) {
  for (int k = 0; k < 4; ++k) {
    std::uint64_t row_bytes = 0;
    for (const std::uint32_t* row : rows)
      row_bytes = (row_bytes << 8) | ((row[word] >> (24 - 8 * k)) & 0xffu);
    // Eight blank columns inside a word with ink are common in text: they need no transpose.
    store_columns(row_bytes == 0 ? 0 : transposed(row_bytes), columns + 8 * k);
  }
}

#if defined(NINEPIN_VECTOR_TRANSPOSE) && defined(__SSE2__)

void vector_row_word_columns(const pass_rows& rows, std::size_t word, std::uint8_t* columns) {
  const gathered_rows gathered = gather_row_bytes(rows, word);
  store_group_pair(gathered.group_pair, columns + 16);
  store_group_pair(gathered.other_pair, columns);
}

#elif defined(NINEPIN_VECTOR_TRANSPOSE)

void vector_row_word_columns(const pass_rows& rows, std::size_t word, std::uint8_t* columns) {
  uint32x4_t top = vdupq_n_u32(0), bottom = vdupq_n_u32(0);
  top = vld1q_lane_u32(rows[0] + word, top, 0);
  top = vld1q_lane_u32(rows[1] + word, top, 1);
  top = vld1q_lane_u32(rows[2] + word, top, 2);
  top = vld1q_lane_u32(rows[3] + word, top, 3);
  bottom = vld1q_lane_u32(rows[4] + word, bottom, 0);
  bottom = vld1q_lane_u32(rows[5] + word, bottom, 1);
  bottom = vld1q_lane_u32(rows[6] + word, bottom, 2);
  bottom = vld1q_lane_u32(rows[7] + word, bottom, 3);
  const uint8x16x2_t row_bytes{vreinterpretq_u8_u32(top), vreinterpretq_u8_u32(bottom)};
  store_groups(row_bytes, first_groups, columns);
  store_groups(row_bytes, last_groups, columns + 16);
}

#endif

}  // namespace ninepin
