// The turn from row words to column bytes: the portable one against the column bytes worked out one bit at a
// time, and the vector one against the portable one.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "printer/column_transpose.h"

namespace ninepin {
namespace {

constexpr int words_per_block = 3;

// Eight rows of a few words each: the pass the band writer would read.
struct row_block {
  std::array<std::vector<std::uint32_t>, pins_per_column_byte> words;

  row_block() { words.fill(std::vector<std::uint32_t>(words_per_block, 0u)); }
  pass_rows rows() const {
    pass_rows rows{};
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = words[i].data();
    return rows;
  }
  // Column x of the block is bit 31 - x % 32 of word x / 32; bit 7 of a column byte is the top row.
  std::uint8_t expected_column(int x) const {
    int byte = 0;
    for (std::size_t pin = 0; pin < words.size(); ++pin)
      if ((words[pin][static_cast<std::size_t>(x / 32)] >> (31 - x % 32)) & 1u) byte |= 0x80 >> pin;
    return static_cast<std::uint8_t>(byte);
  }
};

using transpose = void (*)(const pass_rows&, std::size_t, std::uint8_t*);

std::array<std::uint8_t, columns_per_row_word> turned(transpose f, const row_block& block, std::size_t word) {
  std::array<std::uint8_t, columns_per_row_word> columns{};
  // Bytes the transpose fails to write show as 0xee.
  columns.fill(0xee);
  f(block.rows(), word, columns.data());
  return columns;
}

// Blocks of random words, dense and sparse (a sparse block leaves whole groups of eight columns blank, which
// the portable code takes a path of its own for).
std::vector<row_block> random_blocks() {
  std::mt19937 numbers(21);
  std::vector<row_block> blocks;
  for (int i = 0; i < 400; ++i) {
    row_block block;
    for (auto& row : block.words)
      for (auto& word : row) {
        word = static_cast<std::uint32_t>(numbers());
        if (i % 2 == 1) word &= static_cast<std::uint32_t>(numbers()) & static_cast<std::uint32_t>(numbers());
        if (i % 4 == 3) word &= 0xff00ff00u >> (8 * (numbers() % 2));
      }
    blocks.push_back(block);
  }
  row_block full;
  for (auto& row : full.words) row.assign(words_per_block, ~0u);
  blocks.push_back(full);
  blocks.emplace_back();
  return blocks;
}

// Every block with a single pixel: each of the eight rows and 32 columns of a word, in each word.
std::vector<row_block> single_bit_blocks() {
  std::vector<row_block> blocks;
  for (std::size_t pin = 0; pin < pins_per_column_byte; ++pin)
    for (int x = 0; x < columns_per_row_word * words_per_block; ++x) {
      row_block block;
      block.words[pin][static_cast<std::size_t>(x / 32)] = 0x80000000u >> (x % 32);
      blocks.push_back(block);
    }
  return blocks;
}

void expect_bit_by_bit(transpose f, const std::vector<row_block>& blocks) {
  for (std::size_t b = 0; b < blocks.size(); ++b)
    for (std::size_t word = 0; word < words_per_block; ++word) {
      const auto columns = turned(f, blocks[b], word);
      for (int c = 0; c < columns_per_row_word; ++c)
        ASSERT_EQ(columns[static_cast<std::size_t>(c)],
                  blocks[b].expected_column(32 * static_cast<int>(word) + c))
            << "block " << b << ", word " << word << ", column " << c;
    }
}

TEST(portable_transpose, TurnsRandomBlocksBitByBit) {
  expect_bit_by_bit(portable_row_word_columns, random_blocks());
}

TEST(portable_transpose, TurnsEverySingleBitToItsColumnAndPin) {
  expect_bit_by_bit(portable_row_word_columns, single_bit_blocks());
}

#ifdef NINEPIN_VECTOR_TRANSPOSE
void expect_as_portable(const std::vector<row_block>& blocks) {
  for (std::size_t b = 0; b < blocks.size(); ++b)
    for (std::size_t word = 0; word < words_per_block; ++word)
      ASSERT_EQ(turned(vector_row_word_columns, blocks[b], word),
                turned(portable_row_word_columns, blocks[b], word))
          << "block " << b << ", word " << word;
}
#endif

TEST(vector_transpose, RandomBlocksAsThePortableOne) {
#ifdef NINEPIN_VECTOR_TRANSPOSE
  expect_as_portable(random_blocks());
#else
  GTEST_SKIP() << "this build has no vector transpose (no SSE2 or little-endian NEON)";
#endif
}

TEST(vector_transpose, EverySingleBitBlockAsThePortableOne) {
#ifdef NINEPIN_VECTOR_TRANSPOSE
  expect_as_portable(single_bit_blocks());
#else
  GTEST_SKIP() << "this build has no vector transpose (no SSE2 or little-endian NEON)";
#endif
}

}  // namespace
}  // namespace ninepin
