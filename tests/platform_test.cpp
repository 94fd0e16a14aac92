// The platform's streams under the readers: names, seeking, pushing back, buffer refills, a full device.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "byte_source.h"
#include "core/byte_readers.h"
#include "platform/stream.h"
#include "test_support.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

// Opens streams on real files and on memory, moves the read position about, and checks bytes,
// positions and results against known values or against the C library's stream on the same file.
// Input is written to a temporary directory or handed to a byte_source before reading begins.
// Write errors are looked for after a flush, because buffered text may not have met the device
// before then.
TEST(streams, BackslashesInANameAreDirectorySeparators) {
  temp_dir dir;
  write_file(dir / "sub" / "f.dvi", std::string("x"));
  stream_ptr s = open_stream((dir.path() / "sub").string() + "\\f.dvi", "rb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(read_byte(*s), 'x');
  s.reset();
  EXPECT_EQ(system_file_name("a\\b/c\\d"), "a/b/c/d");
}

TEST(streams, SeekTellUnreadAndLength) {
  for (bool in_memory : {false, true}) {
    byte_source source({10, 11, 12, 13, 14}, in_memory);
    stream& s = source.get();
    EXPECT_EQ(stream_length(s), 5);
    // Two before the end of five bytes is position 3. Reading 13 moves to 4, pushing it back
    // returns to 3 and reading it again gives 4, so three back from there is 1, where 11 lies.
    EXPECT_TRUE(seek_stream(s, -2, seek_origin::end));
    EXPECT_EQ(tell_stream(s), 3);
    EXPECT_EQ(read_byte(s), 13);
    unread_byte(s, 13);
    EXPECT_EQ(read_byte(s), 13);
    EXPECT_TRUE(seek_stream(s, -3, seek_origin::current));
    EXPECT_EQ(read_byte(s), 11);
    EXPECT_TRUE(seek_stream(s, 1, seek_origin::start));
    // The first byte read is the high one: 11 and 12 give 0x0b0c.
    EXPECT_EQ(read_unsigned(s, 2), 0x0b0cu);
    EXPECT_FALSE(seek_stream(s, -1, seek_origin::start));
    EXPECT_TRUE(seek_stream(s, 9, seek_origin::start));  // past the end reads nothing
    EXPECT_EQ(read_byte(s), end_of_file);
  }
}

// A file several times the stream's read buffer, read, sought and pushed back at random: every byte, tell,
// length and seek result is what the C library's own stream gives on the same file.
TEST(streams, FileReadingMatchesTheCLibraryAcrossBufferRefills) {
  // The fixed seed repeats the same bytes and steps on every run, so the step number in a failure
  // message leads back to the same operation.
  std::mt19937 numbers(2026);
  std::vector<std::uint8_t> bytes(50000);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(numbers());
  temp_dir dir;
  write_file(dir / "big", bytes);
  stream_ptr s = open_stream((dir / "big").string(), "rb");
  std::FILE* reference = std::fopen((dir / "big").c_str(), "rb");
  ASSERT_NE(s, nullptr);
  ASSERT_NE(reference, nullptr);
  const auto random_below = [&](int n) { return static_cast<int>(numbers() % static_cast<unsigned>(n)); };
  for (int step = 0; step < 800; ++step) {
    const int what = random_below(6);
    if (what <= 1) {
      for (int i = random_below(what == 0 ? 5 : 20000); i > 0; --i) {
        const int c = std::getc(reference);
        ASSERT_EQ(read_byte(*s), c == EOF ? end_of_file : c) << step;
      }
    } else if (what == 2) {
      const int c = std::getc(reference);
      ASSERT_EQ(read_byte(*s), c == EOF ? end_of_file : c) << step;
      if (c != EOF) std::ungetc(c, reference);
      // At the end of the file the C stream gets nothing back, so pushing back end_of_file must
      // leave the position alone for the tell below to agree.
      unread_byte(*s, c == EOF ? end_of_file : c);
    } else if (what == 3) {
      // Offsets run from -5000 to 54999, which covers refused seeks before the start and accepted
      // ones past the 50000 bytes.
      const long offset = random_below(60000) - 5000;
      ASSERT_EQ(seek_stream(*s, offset, seek_origin::start), std::fseek(reference, offset, SEEK_SET) == 0);
    } else if (what == 4) {
      const long offset = random_below(40000) - 20000;
      const bool from_here = random_below(2) == 0;
      ASSERT_EQ(seek_stream(*s, offset, from_here ? seek_origin::current : seek_origin::end),
                std::fseek(reference, offset, from_here ? SEEK_CUR : SEEK_END) == 0)
          << step;
    } else {
      ASSERT_EQ(stream_length(*s), static_cast<long>(bytes.size())) << step;
    }
    // Compared after every kind of step, so a length query or a refused seek that moved the
    // position would show here.
    ASSERT_EQ(tell_stream(*s), std::ftell(reference)) << step;
  }
  std::fclose(reference);
}

TEST(streams, AFullDeviceIsToldApart) {
  stream_ptr s = open_stream("/dev/full", "wb");
  if (s == nullptr) GTEST_SKIP() << "no /dev/full here";
  std::string block(70000, 'x');
  write_text(*s, block);
  // The device refuses the data for want of space. The flush reports that something failed, and
  // device_full tells this cause from others.
  EXPECT_FALSE(flush_stream(*s));
  EXPECT_TRUE(device_full(*s));
  s.reset();

  temp_dir dir;
  stream_ptr fine = open_stream((dir / "out").string(), "wb");
  ASSERT_NE(fine, nullptr);
  write_text(*fine, block);
  EXPECT_TRUE(flush_stream(*fine));
  EXPECT_FALSE(device_full(*fine));
  fine.reset();  // flushed and closed before the file is read back
  EXPECT_EQ(read_file(dir / "out"), block);
}

}  // namespace
}  // namespace ninepin
