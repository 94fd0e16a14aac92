// The platform's streams under the readers: names, seeking, pushing back, buffer refills, a full device; and
// files that replace others only once they are whole.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "byte_source.h"
#include "core/byte_readers.h"
#include "platform/replacement.h"
#include "platform/stream.h"
#include "test_support.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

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
    EXPECT_TRUE(seek_stream(s, -2, seek_origin::end));
    EXPECT_EQ(tell_stream(s), 3);
    EXPECT_EQ(read_byte(s), 13);
    unread_byte(s, 13);
    EXPECT_EQ(read_byte(s), 13);
    EXPECT_TRUE(seek_stream(s, -3, seek_origin::current));
    EXPECT_EQ(read_byte(s), 11);
    EXPECT_TRUE(seek_stream(s, 1, seek_origin::start));
    EXPECT_EQ(read_unsigned(s, 2), 0x0b0cu);
    EXPECT_FALSE(seek_stream(s, -1, seek_origin::start));
    EXPECT_TRUE(seek_stream(s, 9, seek_origin::start));  // past the end reads nothing
    EXPECT_EQ(read_byte(s), end_of_file);
  }
}

// A file several times the stream's read buffer, read, sought and pushed back at random: every byte, tell,
// length and seek result is what the C library's own stream gives on the same file.
TEST(streams, FileReadingMatchesTheCLibraryAcrossBufferRefills) {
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
      unread_byte(*s, c == EOF ? end_of_file : c);
    } else if (what == 3) {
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
    ASSERT_EQ(tell_stream(*s), std::ftell(reference)) << step;
  }
  std::fclose(reference);
}

TEST(streams, AFullDeviceIsToldApart) {
  stream_ptr s = open_stream("/dev/full", "wb");
  if (s == nullptr) GTEST_SKIP() << "no /dev/full here";
  std::string block(70000, 'x');
  write_text(*s, block);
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

// The names in a directory, sorted.
std::vector<std::string> names_in(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A process that has ended and been waited for: its number names no process.
pid_t dead_process() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// While it is written, the new file has no name in the directory, so that no signal can leave it behind; it
// takes the old file's place whole, or not at all.
TEST(replacement, TheNewFileHasNoNameUntilItTakesTheOldOnesPlace) {
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "put in place" : "discarded");
    temp_dir dir;
    const fs::path target = dir / "doc.e72";
    write_file(target, "old");
    int error = 0;
    replacement r = open_replacement(target.string(), error);
    ASSERT_NE(r.file, nullptr) << error;
    ASSERT_EQ(std::fputs("new", r.file), 1);
    ASSERT_EQ(std::fflush(r.file), 0);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"doc.e72"});
    ASSERT_EQ(std::fclose(r.file), 0);
    if (keep) {
      EXPECT_TRUE(put_in_place(r, error)) << error;
    } else {
      discard_replacement(r);
    }
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"doc.e72"});
    EXPECT_EQ(read_file(target), keep ? "new" : "old");
  }
}

// What runs that died left beside the file is removed by the next run into the same place: only the names a
// run makes, of that file, and of processes that are gone.
TEST(replacement, TemporariesOfRunsThatDiedAreRemoved) {
  temp_dir dir;
  const std::string dead = std::to_string(dead_process()), alive = std::to_string(getppid());
  const std::vector<std::string> kept{
      ".doc.e72." + alive + "-0", ".doc.e72." + dead + "-0x",  ".doc.e72.-0",
      ".doc.e72." + dead,         ".other.e72." + dead + "-0", "doc.e72." + dead + "-0"};
  for (const std::string& name : kept) write_file(dir / name, "x");
  write_file(dir / (".doc.e72." + dead + "-0"), "left by a run that died");
  write_file(dir / (".doc.e72." + dead + "-17"), "left by a run that died");
  int error = 0;
  replacement r = open_replacement((dir / "doc.e72").string(), error);
  ASSERT_NE(r.file, nullptr);
  std::fclose(r.file);
  EXPECT_TRUE(put_in_place(r, error));
  std::vector<std::string> expected = kept;
  expected.push_back("doc.e72");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(dir.path()), expected);
}

}  // namespace
}  // namespace ninepin
