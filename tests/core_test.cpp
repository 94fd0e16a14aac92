// The core's routines, called directly: the magnification family, the case-blind comparison and search, the
// numbering of the font formats, the page counter text, the byte readers, and the tables and defaults set at
// start-up.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "byte_source.h"
#include "core/bit_tables.h"
#include "core/byte_readers.h"
#include "core/magnification.h"
#include "core/messages.h"
#include "core/run_context.h"
#include "core/settings.h"
#include "legal_magnifications.h"
#include "platform/stream.h"
#include "state_support.h"
#include "test_support.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;
using ninepin::testing::PrintTo;

// The magnification number of the member that nearest_magstep chose.
std::int32_t snapped(const magstep_choice& chosen) {
  return static_cast<std::int32_t>(1000.0 * chosen.factor + 0.5);
}

// The family as a run builds it at its start, before any switch.
class magnification_family_test : public ::testing::Test {
 protected:
  fresh_run state;
  const magnification_family& family = state.run.magnifications;
};

TEST_F(magnification_family_test, HoldsTheNinetyNineLegalNumbersInOrder) {
  ASSERT_EQ(legal_numbers.size(), 99u);
  EXPECT_EQ(family.factor(0), 0.0);
  for (int entry = 1; entry <= 99; ++entry)
    EXPECT_EQ(legal_magnification(family, entry), legal_numbers[static_cast<std::size_t>(entry - 1)])
        << "entry " << entry;
}

TEST_F(magnification_family_test, EveryLegalNumberSnapsToItself) {
  for (int entry = 1; entry <= 99; ++entry) {
    std::int32_t m = legal_numbers[static_cast<std::size_t>(entry - 1)];
    const magstep_choice chosen = nearest_magstep(family, m);
    EXPECT_EQ(snapped(chosen), m);
    EXPECT_EQ(chosen.index, entry - 1) << m;
  }
}

TEST_F(magnification_family_test, TheDefaultAndUnityHaveTheirPlaces) {
  const magstep_choice standard = nearest_magstep(family, 603);
  EXPECT_EQ(snapped(standard), 603);
  EXPECT_EQ(standard.index, 32);
  const magstep_choice unity = nearest_magstep(family, 1000);
  EXPECT_EQ(snapped(unity), 1000);
  EXPECT_EQ(unity.index, 48);
}

struct snap_case {
  std::int32_t m;
  std::int32_t expected;
  std::int16_t index;
};

TEST_F(magnification_family_test, NumbersBetweenAndBeyondMembers) {
  const snap_case cases[] = {
      {1017, 1000, 48},  // below the rounded midpoint 1018 of 1000 and 1037
      {1018, 1037, 49},  // at it
      {1020, 1037, 49},  // above it
      {1036, 1037, 49},
      {1001, 1000, 48},
      {0, 167, 0},
      {1, 167, 0},
      {174, 167, 0},
      {175, 183, 1},  // the rounded midpoint of the first two members
      {100, 167, 0},
      {6450, 6450, 98},
      {6451, 6450, 98},
      {7000, 6450, 98},
      {7067, 6450, 98},
      {6168, 5888, 97},
      {6169, 6450, 98},
      {INT32_MAX, 6450, 98},
      // compared as unsigned numbers: a negative number is larger than every member
      {-1, 6450, 98},
      {-6999, 6450, 98},
      {INT32_MIN, 6450, 98},
  };
  for (const snap_case& c : cases) {
    const magstep_choice chosen = nearest_magstep(family, c.m);
    EXPECT_EQ(snapped(chosen), c.expected) << c.m;
    EXPECT_EQ(chosen.index, c.index) << c.m;
  }
}

// Between two neighbours a number goes to the lower one below their midpoint and to the upper one from it on;
// the midpoint is rounded from the exact factors, so it lies within one of the midpoint of the rounded
// numbers.
TEST_F(magnification_family_test, EveryNumberUpToBeyondTheLastGoesToANeighbour) {
  std::size_t below = 0;  // legal_numbers[below] <= m < legal_numbers[below + 1]
  std::int32_t previous = 0;
  for (std::int32_t m = 167; m <= 7000; ++m) {
    while (below + 1 < legal_numbers.size() && legal_numbers[below + 1] <= m) ++below;
    std::int32_t chosen = snapped(nearest_magstep(family, m));
    EXPECT_GE(chosen, previous) << m;  // never goes back down
    previous = chosen;
    std::int32_t low = legal_numbers[below];
    if (m == low || below + 1 == legal_numbers.size()) {
      EXPECT_EQ(chosen, low) << m;
      continue;
    }
    std::int32_t high = legal_numbers[below + 1];
    double middle = (low + high) / 2.0;
    if (m < middle - 1.0)
      EXPECT_EQ(chosen, low) << m;
    else if (m > middle + 1.0)
      EXPECT_EQ(chosen, high) << m;
    else
      EXPECT_TRUE(chosen == low || chosen == high) << m;
  }
}

// --- case-blind comparison and search ---

struct compare_case {
  const char* a;
  const char* b;
  int result;
};

TEST(compare_ignoring_case, DifferenceOfTheFirstPairInUpperCase) {
  const compare_case cases[] = {
      {"DVIHELP", "dvihelp", 0},
      {"texFonts", "TEXFONTS", 0},
      {"", "", 0},
      {"a", "b", 'A' - 'B'},
      {"b", "A", 'B' - 'A'},
      {"abc", "ab", 'C'},  // the shorter one ends first
      {"ab", "abc", -'C'},
      {"", "x", -'X'},
      {"TEXFONTS", "texinputs", 'F' - 'I'},
      {"[", "{", '[' - '{'},  // only letters change: "{" is not "[" in another case
      {"@", "`", '@' - '`'},
      {"a", "[", 'A' - '['},
      {"~", "^", '~' - '^'},
      {"_", "_", 0},
      {"z", "Z", 0},
      {"1in", "1IN", 0},
      {"\xe9", "\xc9", 0xe9 - 0xc9},  // letters beyond ASCII keep their case
  };
  for (const compare_case& c : cases)
    EXPECT_EQ(compare_ignoring_case(c.a, c.b), c.result) << c.a << " / " << c.b;
}

TEST(compare_ignoring_case, AZeroCharacterInsideATextDoesNotEndIt) {
  using namespace std::string_view_literals;
  EXPECT_EQ(compare_ignoring_case("a\0x"sv, "A\0y"sv), 'X' - 'Y');
  EXPECT_EQ(compare_ignoring_case("a\0x"sv, "A\0X"sv), 0);
  EXPECT_EQ(compare_ignoring_case("ab\0"sv, "AB"sv), 0);
  EXPECT_EQ(string_position("pk\0gf"sv, "GF"), 3);
}

struct position_case {
  std::string text;
  std::string pattern;
  int position;
};

TEST(string_position, FirstPlaceIgnoringCase) {
  const position_case cases[] = {
      {"PK-GF-PXL", "GF", 3},
      {"PK-GF-PXL", "PXL", 6},
      {"PK-GF-PXL", "PK", 0},
      {"pk-gf", "PK", 0},
      {"pk-gf", "GF", 3},
      {"xxpxl", "PXL", 2},
      {"xyzPk", "pk", 3},  // the last candidate place
      {"abab", "BA", 1},
      {"gf gf", "GF", 0},
      {"aaa", "aa", 0},
      {"PXL", "PK", -1},
      {"ab", "abc", -1},  // a pattern longer than the text
      {"", "a", -1},
      {"abc", "", 0},  // an empty pattern
      {"", "", 0},
      {"a[b", "A{B", -1},  // "[" and "{" are different characters
      {"x@y", "X`Y", -1},
      {"g", "GF", -1},
      {std::string(40000, 'x') + "PK", "pk", 40000},  // far beyond a short text
  };
  for (const position_case& c : cases)
    EXPECT_EQ(string_position(c.text, c.pattern), c.position) << c.text.substr(0, 20) << " / " << c.pattern;
}

struct formats_case {
  std::string text;
  int gf, pk, pxl;
};

TEST(number_font_formats, OrderOfFirstOccurrence) {
  const formats_case cases[] = {
      {"PK-GF-PXL", 1, 0, 2},
      {"GF-PK", 1, 2, -1},
      {"pk", -1, 2, -1},
      {"pk-gf", 2, 1, -1},
      {"gf", 2, -1, -1},
      {"PXL", -1, -1, 2},
      {"pxl,gf,pk", 1, 2, 0},
      {"pxlpkgf", 2, 1, 0},
      {"PKPXL", -1, 1, 2},
      {"gf gf pk", 1, 2, -1},
      {"GFPXLPK", 0, 2, 1},
      {"xyz", -1, -1, -1},
      {"", -1, -1, -1},
      {"P K G F", -1, -1, -1},
      {std::string(40000, '-') + "PK", -1, 2, -1},
      {std::string(40000, '-') + "PK" + std::string(40000, '-') + "GF", 2, 1, -1},
  };
  for (const formats_case& c : cases) {
    const format_preferences preferences = number_font_formats(c.text);
    EXPECT_EQ(preferences.gf_preference, c.gf) << c.text.substr(0, 20);
    EXPECT_EQ(preferences.pk_preference, c.pk) << c.text.substr(0, 20);
    EXPECT_EQ(preferences.pxl_preference, c.pxl) << c.text.substr(0, 20);
  }
}

// --- the TeX page counters ---

struct counters_case {
  page_counters counters;
  std::string text;
};

TEST(format_page_counters, CountZeroThenUpToTheLastNonZero) {
  const counters_case cases[] = {
      {{5}, "5"},
      {{1, 0, 3}, "1.0.3"},
      {{-2, 4}, "-2.4"},
      {{}, "0"},
      {{0, 1}, "0.1"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, "0.0.0.0.0.0.0.0.0.7"},
      {{-1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "-1"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "1.2.3.4.5.6.7.8.9.10"},
      {{INT32_MAX, -1}, "2147483647.-1"},
  };
  for (const counters_case& c : cases) {
    document_context messages;
    messages.tex_counters = c.counters;
    EXPECT_EQ(format_page_counters(messages.tex_counters), c.text);
  }
}

TEST(format_page_counters, TheLongestTextHasAHundredAndNineteenCharacters) {
  document_context messages;
  messages.tex_counters.fill(INT32_MIN);
  std::string text = format_page_counters(messages.tex_counters);
  EXPECT_EQ(text.size(), 119u);
  std::string expected = "-2147483648";
  for (int k = 1; k < 10; ++k) expected += ".-2147483648";
  EXPECT_EQ(text, expected);
}

// --- the byte readers ---
struct number_case {
  const char* name;
  std::vector<std::uint8_t> bytes;
  int n;
  std::uint32_t as_unsigned;
  std::int32_t as_signed;
  int next;  // the byte that the next read gives
};

const number_case number_cases[] = {
    {"TwoBytes", {255, 254}, 2, 65534u, -2, end_of_file},
    {"OneByteTop", {0x80}, 1, 128u, -128, end_of_file},
    {"OneBytePositive", {0x7f, 9}, 1, 127u, 127, 9},
    {"FourBytes", {0x12, 0x34, 0x56, 0x78, 0x9a}, 4, 0x12345678u, 0x12345678, 0x9a},
    {"FourBytesNegative", {0xff, 0xff, 0xff, 0xfe}, 4, 4294967294u, -2, end_of_file},
    {"ThreeBytesNegative", {0x80, 0, 0}, 3, 8388608u, -8388608, end_of_file},
    {"ThreeBytesPositive", {0x7f, 0xff, 0xff, 1}, 3, 8388607u, 8388607, 1},
    {"TwoBytesTopClear", {0x7f, 0xff}, 2, 32767u, 32767, end_of_file},
    {"AtTheEnd", {}, 1, 0xffffffffu, -1, end_of_file},
    {"FourAtTheEnd", {}, 4, 0xffffffffu, -1, end_of_file},
    {"RunsIntoTheEnd", {0x01}, 2, 0xffffffffu, -1, end_of_file},
    {"ZeroRunsIntoTheEnd", {0x00, 0x00}, 4, 0xffffffffu, -1, end_of_file},
    {"CountZero", {7}, 0, 0u, 0, 7},
    {"CountModulo256", {0x81, 2}, 257, 0x81u, -127, 2},
    {"Count260IsFour", {0, 0, 1, 2, 3}, 260, 0x0102u, 0x0102, 3},
    {"Count256IsNothing", {5}, 256, 0u, 0, 5},
};

// Failures name the case rather than dumping its bytes.
class byte_reader_test : public ::testing::TestWithParam<number_case> {};

TEST_P(byte_reader_test, UnsignedAndSignedFromFileAndMemory) {
  const number_case& c = GetParam();
  for (bool in_memory : {false, true}) {
    {
      byte_source source(c.bytes, in_memory);
      ASSERT_TRUE(source.ok());
      EXPECT_EQ(read_unsigned(source.get(), c.n), c.as_unsigned) << (in_memory ? "memory" : "file");
      EXPECT_EQ(read_byte(source.get()), c.next);
    }
    {
      byte_source source(c.bytes, in_memory);
      EXPECT_EQ(read_signed(source.get(), c.n), c.as_signed) << (in_memory ? "memory" : "file");
      EXPECT_EQ(read_byte(source.get()), c.next);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(numbers, byte_reader_test, ::testing::ValuesIn(number_cases), case_name());

TEST(read_bytes, CopiesInFileOrderAndFillsThePastEndWithAllOnes) {
  for (bool in_memory : {false, true}) {
    byte_source source({1, 2, 3}, in_memory);
    std::uint8_t buffer[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    read_bytes(source.get(), buffer, 5);
    const std::uint8_t expected[8] = {1, 2, 3, 255, 255, 9, 9, 9};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(buffer[i], expected[i]) << i;
  }
}

TEST(read_bytes, CountIsTakenModulo256) {
  byte_source source({1, 2, 3, 4}, false);
  std::uint8_t buffer[4] = {9, 9, 9, 9};
  read_bytes(source.get(), buffer, 256);  // nothing
  EXPECT_EQ(buffer[0], 9);
  read_bytes(source.get(), buffer, 258);  // two bytes
  EXPECT_EQ(buffer[0], 1);
  EXPECT_EQ(buffer[1], 2);
  EXPECT_EQ(buffer[2], 9);
  EXPECT_EQ(read_byte(source.get()), 3);
}

TEST(read_bytes, ReadsEveryByteValue) {
  std::vector<std::uint8_t> all(255);
  for (int i = 0; i < 255; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(254 - i);
  byte_source source(all, false);
  std::vector<std::uint8_t> buffer(255);
  read_bytes(source.get(), buffer.data(), 255);
  EXPECT_EQ(buffer, all);
}

// A number whose bytes lie on both sides of the end of the stream's buffer (16 KiB of the file) reads as the
// same bytes wholly inside it would, and one cut by the end of the file as all ones; the next byte is the one
// after the number.
TEST(read_unsigned, NumbersReadTheSameWhereverTheBufferEnds) {
  constexpr long buffer_end = 16384;
  std::mt19937 numbers(9);
  std::vector<std::uint8_t> bytes(40000);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(numbers());
  const long size = static_cast<long>(bytes.size());
  const auto byte_at = [&](long p) { return p < size ? bytes[static_cast<std::size_t>(p)] : end_of_file; };
  const auto number_at = [&](long p, int n) {
    std::uint32_t value = 0;
    for (long i = p; i < p + n; ++i) value = (value << 8) | static_cast<std::uint32_t>(byte_at(i));
    return value;
  };
  std::vector<long> places;
  for (long p = buffer_end - 6; p <= buffer_end + 2; ++p) places.push_back(p);
  for (long p = size - 5; p <= size; ++p) places.push_back(p);
  for (bool in_memory : {false, true}) {
    byte_source source(bytes, in_memory);
    ASSERT_TRUE(source.ok());
    for (int n = 1; n <= 4; ++n)
      for (long p : places) {
        // From the start, so that the buffer holds the file's first 16 KiB again.
        ASSERT_TRUE(seek_stream(source.get(), 0, seek_origin::start));
        EXPECT_EQ(read_byte(source.get()), bytes[0]);
        ASSERT_TRUE(seek_stream(source.get(), p, seek_origin::start));
        const std::string where =
            (in_memory ? "memory, " : "file, ") + std::to_string(n) + " bytes at " + std::to_string(p);
        EXPECT_EQ(read_unsigned(source.get(), n), number_at(p, n)) << where;
        EXPECT_EQ(read_byte(source.get()), byte_at(p + n)) << where;
      }
  }
}

// --- start-up tables and defaults ---

// The tables are made once, when the program is compiled, so every run starts with the same masks.
TEST(default_settings, FillsTheFourBitTables) {
  for (int n = 0; n < 32; ++n) {
    EXPECT_EQ(bits.fill_masks[static_cast<std::size_t>(n)], 0xffffffffu >> n) << n;
    EXPECT_EQ(bits.single_bit_masks[static_cast<std::size_t>(n)], 0x80000000u >> n) << n;
    EXPECT_EQ(bits.powers_of_two[static_cast<std::size_t>(n)], 1u << n) << n;
    EXPECT_EQ(bits.low_bit_masks[static_cast<std::size_t>(n)], (1u << n) - 1u) << n;
  }
  EXPECT_EQ(bits.low_bit_masks[32], 0xffffffffu);
}

// The font cache of the user: XDG_CACHE_HOME first, then HOME, then a folder of the working directory; an
// empty variable counts as unset, and TEXFONTS overrides them all.
TEST(default_settings, FontDirectoryIsTheUsersOwnCache) {
  struct cache_case {
    const char* xdg_cache_home;
    const char* home;
    const char* texfonts;
    std::string expected;
  };
  const cache_case cases[] = {
      {"/x/cache", "/home/u", nullptr, "/x/cache/ninepin/fonts/"},
      {nullptr, "/home/u", nullptr, "/home/u/.cache/ninepin/fonts/"},
      {"", "/home/u", nullptr, "/home/u/.cache/ninepin/fonts/"},
      {nullptr, nullptr, nullptr, "fonts/"},
      {nullptr, "", nullptr, "fonts/"},
      {"/x/cache", "/home/u", "/mine/", "/mine/"},
  };
  for (const cache_case& c : cases) {
    environment_guard env({{"XDG_CACHE_HOME", c.xdg_cache_home}, {"HOME", c.home}, {"TEXFONTS", c.texfonts}});
    fresh_run state;
    EXPECT_EQ(state.settings.font_directory, c.expected)
        << (c.xdg_cache_home ? c.xdg_cache_home : "-") << " " << (c.home ? c.home : "-");
  }
}

TEST(default_settings, BuiltInDefaultsWithoutEnvironment) {
  environment_guard none({});
  // What an earlier run in the same process was left with must not reach the next one.
  fresh_run earlier;
  earlier.settings.quiet = true;
  earlier.settings.page_ranges.push_back(page_range{1, 2, 1});
  earlier.run.messages.exit_status = 1;
  fresh_run state;
  const run_settings& settings = state.settings;
  EXPECT_EQ(settings.help_command, "man ninepin");
  EXPECT_EQ(settings.input_directory, "d:\\tex\\inputs\\");
  EXPECT_EQ(settings.font_directory, "fonts/");
  EXPECT_EQ(settings.font_formats, "PK-GF-PXL");
  EXPECT_EQ(settings.substitution_base_name, "texfonts");
  EXPECT_EQ(settings.substitution_extension, ".sub");
  EXPECT_EQ(settings.substitution_file_name, "");
  EXPECT_EQ(settings.debug_flags, 0);
  EXPECT_EQ(settings.run_magnification, 603);
  EXPECT_TRUE(settings.page_ranges.empty());
  EXPECT_EQ(settings.x_offset_inches, 1.0);
  EXPECT_EQ(settings.y_offset_inches, 1.0);
  EXPECT_FALSE(settings.buffer_font_files);
  EXPECT_TRUE(settings.log_enabled);
  EXPECT_TRUE(settings.preload_fonts);
  EXPECT_FALSE(settings.quiet);
  EXPECT_FALSE(settings.backwards);
  EXPECT_FALSE(settings.run_length_encoding);
  EXPECT_EQ(state.run.messages.exit_status, 0);
}

TEST(default_settings, EnvironmentValuesReplaceTheDefaultsWhole) {
  const std::string long_directory = std::string(300, 'd') + "\\";  // far beyond a directory's 63 characters
  const std::string long_help = "help " + std::string(1000, 'h');
  environment_guard env({{"DVIHELP", long_help.c_str()},
                         {"TEXINPUTS", "c:\\in\\"},
                         {"TEXFONTS", long_directory.c_str()},
                         {"FONTLIST", "gf"}});
  const run_settings settings = default_settings();
  EXPECT_EQ(settings.help_command, long_help);
  EXPECT_EQ(settings.input_directory, "c:\\in\\");
  EXPECT_EQ(settings.font_directory, long_directory);
  EXPECT_EQ(settings.font_formats, "gf");
}

TEST(default_settings, AnEmptyVariableEmptiesItsSetting) {
  environment_guard env({{"TEXFONTS", ""}, {"FONTLIST", ""}});
  const run_settings settings = default_settings();
  EXPECT_EQ(settings.font_directory, "");
  EXPECT_EQ(settings.font_formats, "");
  EXPECT_EQ(settings.input_directory, "d:\\tex\\inputs\\");
}

}  // namespace
}  // namespace ninepin
