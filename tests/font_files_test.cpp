// The open font files: at most five at a time, the least selected closed to make room, a font closed that way
// reopened when it is needed again, and whole-file copies with -a.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "core/settings.h"
#include "dvi_run_support.h"
#include "fonts/font_files.h"
#include "fonts/font_library.h"
#include "fonts/font_table.h"
#include "platform/stream.h"
#include "state_support.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

const fs::path fixture_fonts = fixtures_dir / "fonts";

// ---------------------------------------------------------------------------------------------------------------
// The slot table at unit level: font entries made by hand, each selected in turn and handed to
// open_font_file.

class slot_table_test : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.font_directory = (dir.path() / "").string();
    settings.font_formats = "PK";
    fonts.substitution.substitution_enabled = false;
  }
  void TearDown() override {
    close_font_files(fonts);
    release_fonts(fonts);
  }

  // A font entry named `name`, wanted at 603, with its file 121/<name>.pk holding `bytes` (no file when
  // empty).
  font_entry& add_font(const std::string& name, const std::string& bytes = "font file") {
    font_entry* font = new_font_entry(fonts);
    font->font_name = name;
    font->font_mag = 603;
    if (!bytes.empty()) write_file(dir / "121" / (name + ".pk"), bytes);
    return *font;
  }
  font_entry& find(const std::string& name) {
    for (const std::unique_ptr<font_entry>& font : fonts.entries)
      if (font->font_name == name) return *font;
    ADD_FAILURE() << "no font " << name;
    return *fonts.entries.front();
  }
  // Selects the font and asks for its file, as load_font_file and load_character_raster do; gives what the
  // run wrote to standard error.
  std::string select(const std::string& name) {
    selected = &find(name);
    return fresh.error_text_during([&] { open_font_file(fonts, *selected, selected->font_name); });
  }
  std::string open_trace(const std::string& name) {
    return "%Open [" + settings.font_directory + "121\\" + name + ".pk] mode [rb]--[OK]\r\n";
  }

  // Slots 1 to open_font_count as "font:uses" separated by blanks; checks on the way that the table and the
  // fonts agree: each slot holds a distinct open stream that exactly one font names, every font that names a
  // stream is in a slot, the slots past the count are empty, and font_file is the selected font's stream.
  std::string table() {
    std::string text;
    std::vector<stream*> seen;
    for (int k = 1; k <= fonts.files.open_font_count; ++k) {
      const font_file_slot& s = fonts.files.open_font_files[static_cast<std::size_t>(k)];
      EXPECT_NE(s.file, nullptr) << "slot " << k;
      EXPECT_EQ(std::count(seen.begin(), seen.end(), s.file.get()), 0) << "slot " << k;
      seen.push_back(s.file.get());
      std::string owner = "?";
      int owners = 0;
      for (const std::unique_ptr<font_entry>& font : fonts.entries)
        if (font->font_stream == s.file.get()) owner = font->font_name, ++owners;
      EXPECT_EQ(owners, 1) << "slot " << k;
      text += (text.empty() ? "" : " ") + owner + ":" + std::to_string(s.uses);
    }
    for (int k = fonts.files.open_font_count + 1; k <= max_open_font_files; ++k) {
      EXPECT_EQ(fonts.files.open_font_files[static_cast<std::size_t>(k)].file, nullptr) << "slot " << k;
    }
    for (const std::unique_ptr<font_entry>& font : fonts.entries) {
      if (font->font_stream != nullptr) {
        EXPECT_EQ(std::count(seen.begin(), seen.end(), font->font_stream), 1) << font->font_name;
      }
    }
    EXPECT_EQ(fonts.files.font_file_owner, selected);
    EXPECT_EQ(fonts.files.font_file, selected->font_stream);
    return text;
  }

  temp_dir dir;  // made before the run's objects and removed after them, which close the files in it
  fresh_run fresh;
  run_settings& settings = fresh.settings;
  run_context& run = fresh.run;
  font_library& fonts = fresh.fonts;
  font_entry* selected = nullptr;  // the font that select() last handed to open_font_file
};

std::string missing_warning(const std::string& name, int open) {
  return "\r\n" + missing_font(name, 603, open) + "\r\n";
}

struct access {
  std::string font;       // the font selected
  bool opens;             // its file is opened (a new search) rather than found in a slot
  std::string table;      // the slots afterwards
  int missing_open = -1;  // for a font without a file: the open count that its warning gives
};

TEST_F(slot_table_test, LeastSelectedSlotMakesRoomAndTheTableStaysExact) {
  for (const char* name : {"f1", "f2", "f3", "f4", "f5", "f6", "f7"}) add_font(name);
  for (const char* name : {"fm", "fn", "fp"}) add_font(name, "");
  settings.debug_flags = debug_open_ok;
  const std::vector<access> accesses = {
      {"f1", true, "f1:1"},
      {"f2", true, "f1:1 f2:1"},
      {"f1", false, "f1:2 f2:1"},  // open: the same stream again
      {"f1", false, "f1:2 f2:1"},  // already font_file: nothing counted
      {"f3", true, "f1:2 f2:1 f3:1"},
      {"f4", true, "f1:2 f2:1 f3:1 f4:1"},
      {"f5", true, "f1:2 f2:1 f3:1 f4:1 f5:1"},
      {"f6", true, "f1:2 f6:1 f3:1 f4:1 f5:1"},  // fewest selections, lowest slot: f2 closed
      {"f2", true, "f1:2 f2:1 f3:1 f4:1 f5:1"},  // f2 reopened, in the slot of f6 (tie, lowest)
      {"f3", false, "f1:2 f2:1 f3:2 f4:1 f5:1"},
      {"f4", false, "f1:2 f2:1 f3:2 f4:2 f5:1"},
      {"f7", true, "f1:2 f7:1 f3:2 f4:2 f5:1"},  // slot 2 ties with slot 5 and wins
      {"f5", false, "f1:2 f7:1 f3:2 f4:2 f5:2"},
      {"f6", true, "f1:2 f6:1 f3:2 f4:2 f5:2"},
      {"fm", true, "f1:2 f3:2 f4:2 f5:2", 4},    // f6 closed for a file that is not there
      {"fm", false, "f1:2 f3:2 f4:2 f5:2"},      // the missing font is not looked for again
      {"f7", true, "f1:2 f3:2 f4:2 f5:2 f7:1"},  // the free slot is used, nothing closed
      {"f6", true, "f1:2 f3:2 f4:2 f5:2 f6:1"},
      {"fn", true, "f1:2 f3:2 f4:2 f5:2", 4},
      {"fp", true, "f1:2 f3:2 f4:2 f5:2", 4},  // four open: the count goes to five and back
      {"f1", false, "f1:3 f3:2 f4:2 f5:2"},
      {"f6", true, "f1:3 f3:2 f4:2 f5:2 f6:1"},
      {"f2", true, "f1:3 f3:2 f4:2 f5:2 f2:1"},
  };
  for (std::size_t i = 0; i < accesses.size(); ++i) {
    const access& a = accesses[i];
    std::string err = select(a.font);
    std::string expected;
    if (a.missing_open >= 0)
      expected = missing_warning(a.font, a.missing_open);
    else if (a.opens)
      expected = open_trace(a.font);
    EXPECT_EQ(err, expected) << "access " << i << " (" << a.font << ")";
    EXPECT_EQ(table(), a.table) << "access " << i << " (" << a.font << ")";
  }
}

TEST_F(slot_table_test, EvictedFontForgetsItsStream) {
  for (const char* name : {"f1", "f2", "f3", "f4", "f5", "f6"}) add_font(name);
  for (const char* name : {"f1", "f2", "f3", "f4", "f5"}) select(name);
  stream* f1_stream = find("f1").font_stream;
  ASSERT_NE(f1_stream, nullptr);
  select("f6");
  EXPECT_EQ(find("f1").font_stream, nullptr);
  EXPECT_EQ(fonts.files.open_font_files[1].file.get(), find("f6").font_stream);
  EXPECT_EQ(table(), "f6:1 f2:1 f3:1 f4:1 f5:1");
}

TEST_F(slot_table_test, MissingFontWhileFiveAreOpenLeavesFourExactSlots) {
  for (const char* name : {"f1", "f2", "f3", "f4", "f5", "f6"}) add_font(name);
  add_font("fm", "");
  for (const char* name : {"f1", "f2", "f3", "f4", "f5", "f1", "f2", "f4"}) select(name);
  // uses: f1 2, f2 2, f3 1, f4 2, f5 1: f3 in slot 3 is closed
  EXPECT_EQ(select("fm"), missing_warning("fm", 4));
  EXPECT_EQ(fonts.files.open_font_count, 4);
  EXPECT_EQ(fonts.files.font_file, nullptr);
  EXPECT_EQ(find("fm").font_stream, nullptr);
  EXPECT_EQ(find("f3").font_stream, nullptr);
  EXPECT_EQ(table(), "f1:2 f2:2 f4:2 f5:1");
  // f3 comes back without closing anything; so does f6 after it only by closing the least used
  select("f3");
  EXPECT_EQ(table(), "f1:2 f2:2 f4:2 f5:1 f3:1");
  select("f6");
  EXPECT_EQ(table(), "f1:2 f2:2 f4:2 f6:1 f3:1");
}

TEST_F(slot_table_test, MissingFontIsNeverMatchedToAnEmptyOrClosedSlot) {
  add_font("f1");
  add_font("fm", "");
  EXPECT_EQ(select("fm"), missing_warning("fm", 0));
  EXPECT_EQ(table(), "");
  select("f1");
  // fm again, now that another font owns font_file: looked for again, never given f1's stream
  EXPECT_EQ(select("fm"), missing_warning("fm", 1));
  EXPECT_EQ(find("fm").font_stream, nullptr);
  EXPECT_EQ(table(), "f1:1");
}

TEST_F(slot_table_test, MissingFontWarningGivesTheWantedMagnification) {
  font_entry& font = add_font("fm", "");
  font.font_mag = 724;  // looked for at 723, the nearest member
  EXPECT_EQ(select("fm"), "\r\n" + missing_font("fm", 723, 0) + "\r\n");
}

TEST_F(slot_table_test, CloseFontFilesEmptiesEverySlot) {
  for (const char* name : {"f1", "f2", "f3"}) add_font(name);
  for (const char* name : {"f1", "f2", "f3"}) select(name);
  close_font_files(fonts);
  EXPECT_EQ(fonts.files.open_font_count, 0);
  EXPECT_EQ(fonts.files.font_file, nullptr);
  EXPECT_EQ(fonts.files.font_file_owner, nullptr);
  for (const char* name : {"f1", "f2", "f3"}) EXPECT_EQ(find(name).font_stream, nullptr) << name;
  for (const auto& s : fonts.files.open_font_files) EXPECT_EQ(s.file, nullptr);
}

// ---------------------------------------------------------------------------------------------------------------
// Whole-file copies (-a) at unit level.

std::string hex(std::uintmax_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "%jx", n);
  return text;
}

TEST_F(slot_table_test, WholeFileCopyHoldsFilesOf64KiBAndMore) {
  std::string bytes(70001, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  add_font("big", bytes);
  settings.buffer_font_files = true;
  settings.debug_flags = debug_font_buffers;
  std::string err = select("big");
  stream* s = fonts.files.font_file;
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->in_memory);
  EXPECT_EQ(s->copy.size(), bytes.size());
  ASSERT_TRUE(seek_stream(*s, 70000, seek_origin::start));
  EXPECT_EQ(read_byte(*s), static_cast<unsigned char>(bytes[70000]));
  EXPECT_EQ(read_byte(*s), end_of_file);
  ASSERT_TRUE(seek_stream(*s, 65536, seek_origin::start));
  EXPECT_EQ(read_byte(*s), static_cast<unsigned char>(bytes[65536]));
  const std::regex trace("\nopenfont\\(\\): Font file " + std::to_string(stream_handle(*s)) + " \\[" +
                         std::regex_replace(find("big").file_name, std::regex(R"([\\/.\[\]])"), R"(\$&)") +
                         "\\] buffer length 0x" + hex(bytes.size()) +
                         "\told buffer at 0x[0-9a-f]+\tnew buffer at 0x[0-9a-f]+\n");
  EXPECT_TRUE(std::regex_match(err, trace)) << err;
  release_font_buffer(fonts, s);
  EXPECT_FALSE(s->in_memory);
  EXPECT_TRUE(s->copy.empty());
}

TEST_F(slot_table_test, WithoutSwitchReleaseLeavesTheStreamAlone) {
  add_font("f1");
  select("f1");
  ASSERT_NE(fonts.files.font_file, nullptr);
  EXPECT_FALSE(fonts.files.font_file->in_memory);
  release_font_buffer(fonts, fonts.files.font_file);
  release_font_buffer(fonts, nullptr);
  EXPECT_FALSE(fonts.files.font_file->in_memory);
  EXPECT_EQ(read_byte(*fonts.files.font_file), 'f');
}

TEST_F(slot_table_test, EvictedCopyIsReleasedAndTheReopenedFileCopiedAgain) {
  for (const char* name : {"f1", "f2", "f3", "f4", "f5", "f6"})
    add_font(name, "bytes of " + std::string(name));
  settings.buffer_font_files = true;
  for (const char* name : {"f1", "f2", "f3", "f4", "f5", "f6", "f1"}) select(name);
  EXPECT_EQ(table(), "f1:1 f2:1 f3:1 f4:1 f5:1");
  stream* s = find("f1").font_stream;
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->in_memory);
  std::string read;
  for (int c = read_byte(*s); c != end_of_file; c = read_byte(*s)) read.push_back(static_cast<char>(c));
  EXPECT_EQ(read, "bytes of f1");
}

// A file whose length the system states larger than what a read gives (a kernel attribute file is 4096 bytes
// long by its status and holds a few): the copy is given up and the stream used from its start.
TEST_F(slot_table_test, ShortWholeFileReadFallsBackToTheStream) {
  const fs::path attribute = "/sys/devices/system/cpu/online";
  std::error_code error;
  if (!fs::exists(attribute, error) || fs::file_size(attribute, error) <= read_file(attribute).size() ||
      read_file(attribute).empty())
    GTEST_SKIP() << "no attribute file that reads shorter than its length";
  add_font("short", "");
  fs::create_directories(dir / "121");
  fs::create_symlink(attribute, dir / "121" / "short.pk");
  settings.buffer_font_files = true;
  settings.debug_flags = debug_font_buffers;
  std::string err = select("short");
  stream* s = fonts.files.font_file;
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->in_memory);
  EXPECT_EQ(tell_stream(*s), 0);
  EXPECT_EQ(read_byte(*s), static_cast<unsigned char>(read_file(attribute)[0]));
  const std::regex trace("\nopenfont\\(\\): Font file " + std::to_string(stream_handle(*s)) +
                         " \\[[^\\]]*short\\.pk\\] buffer length 0x" + hex(fs::file_size(attribute)) +
                         "\told buffer at 0x0\tnew buffer at 0x[0-9a-f]+\n");
  EXPECT_TRUE(std::regex_match(err, trace)) << err;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NINEPIN_UNDER_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define NINEPIN_UNDER_SANITIZER_ALLOCATOR 1
#endif
#endif
#ifdef NINEPIN_UNDER_SANITIZER_ALLOCATOR
// The address and thread sanitizers' allocator ends the process when a throwing allocation cannot be met.
constexpr bool copy_allocation_can_fail = false;
#else
constexpr bool copy_allocation_can_fail = true;
#endif

// No memory for the copy: a sparse file of 1 GiB under a limit on the address space of a child process.
TEST_F(slot_table_test, NoMemoryForTheCopyReadsThroughTheStream) {
  if (!copy_allocation_can_fail) GTEST_SKIP() << "a failed allocation ends the process under the sanitizer";
  add_font("huge", "");
  fs::create_directories(dir / "121");
  { std::ofstream(dir / "121" / "huge.pk") << "\xf7\x59"; }
  fs::resize_file(dir / "121" / "huge.pk", std::uintmax_t{1} << 30);
  settings.buffer_font_files = true;
  settings.debug_flags = debug_font_buffers;
  font_entry& huge = find("huge");
  EXPECT_EXIT(
      {
        std::ifstream statm("/proc/self/statm");
        std::size_t pages = 0;
        statm >> pages;
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max =
            pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + (64u << 20);
        setrlimit(RLIMIT_AS, &limit);
        open_font_file(fonts, huge, "huge");
        stream* s = fonts.files.font_file;
        bool through_stream = s != nullptr && !s->in_memory && tell_stream(*s) == 0 && read_byte(*s) == 0xf7;
        // The death test reads the child's standard error.
        std::fwrite(fresh.console.error.data(), 1, fresh.console.error.size(), stderr);
        std::fflush(stderr);
        std::_Exit(through_stream ? 7 : 8);
      },
      ::testing::ExitedWithCode(7),
      "^\nopenfont\\(\\): Font file [0-9]+ \\[[^]]*huge\\.pk\\] cannot callocate buffer for entire file\n$");
}

// ---------------------------------------------------------------------------------------------------------------
// End to end: DVI files whose fonts are copies of real fonts under several names.

struct font_run {
  run_result result;
  std::string output;
};

// Runs t.dvi in a fresh directory whose fonts/ (the default font directory) holds the given files (place
// below it, fixture font).
font_run run_with_fonts(const std::vector<std::pair<std::string, std::string>>& fonts_placed,
                        const std::vector<std::uint8_t>& dvi, std::vector<std::string> switches,
                        const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& made = {}) {
  temp_dir dir;
  for (const auto& [place, fixture] : fonts_placed) {
    fs::create_directories((dir / "fonts" / place).parent_path());
    fs::copy_file(fixture_fonts / fixture, dir / "fonts" / place);
  }
  for (const auto& [place, bytes] : made) write_file(dir / "fonts" / place, bytes);
  write_file(dir / "t.dvi", dvi);
  switches.push_back("t.dvi");
  font_run run;
  run.result = run_ninepin(dir.path(), switches);
  run.output = read_file(dir / "t.e72");
  return run;
}

// The font opens of a -d24 trace (only "%Open" lines of .pk files), as the names opened and OK or FAILED.
std::vector<std::string> font_file_opens(const std::string& err) {
  std::vector<std::string> opens;
  std::istringstream in(err);
  const std::regex open_line(R"(%Open \[(.*\.pk)\] mode \[rb\]--\[(OK|FAILED)\]\r)");
  std::smatch m;
  for (std::string line; std::getline(in, line);)
    if (std::regex_match(line, m, open_line)) opens.push_back(m[1].str() + " " + m[2].str());
  return opens;
}

font_def named(std::uint32_t k, const std::string& name) {
  return font_def{k, 0, 655360, 655360, "", name};
}

// Seven fonts, all cmr10 under other names, defined in the postamble as f1 to f7 (numbers 0 to 6); the page
// sets one new character in each of them in turn and then one more in f1.
std::vector<std::uint8_t> seven_fonts_dvi(bool one_font_only) {
  dvi_builder b;
  b.bop({1});
  for (std::uint32_t k = 0; k < 7; ++k)
    b.fnt(1, one_font_only ? 0 : k).set_char(static_cast<std::uint8_t>('A' + k));
  b.fnt(1, 0).set_char('Z').eop();
  std::vector<font_def> defs;
  for (std::uint32_t k = 0; k < 7; ++k) defs.push_back(named(k, "f" + std::to_string(k + 1)));
  return b.finish(defs);
}

std::vector<std::pair<std::string, std::string>> seven_font_files() {
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 1; i <= 7; ++i) files.push_back({"121/f" + std::to_string(i) + ".pk", "121/cmr10.pk"});
  return files;
}

TEST(font_files_run, SevenFontsInTurnOpenAndCloseAsTheTableSays) {
  font_run run = run_with_fonts(seven_font_files(), seven_fonts_dvi(false), {"-q", "-d24"});
  EXPECT_EQ(run.result.status, 0);
  auto opened = [](int i) { return R"(fonts/121\f)" + std::to_string(i) + ".pk OK"; };
  // The postamble opens f1 to f5, then f6 closes f1 and f7 closes f6 (all selected once: the lowest slot). On
  // the page f1 closes f7, f2 to f5 are found open, f6 closes f1, f7 closes f6, and f1 at last closes f7.
  EXPECT_EQ(font_file_opens(run.result.err),
            (std::vector<std::string>{opened(1), opened(2), opened(3), opened(4), opened(5), opened(6),
                                      opened(7), opened(1), opened(6), opened(7), opened(1)}));
  // Reopened files read the same characters: the page is the one printed from a single font.
  font_run single = run_with_fonts(seven_font_files(), seven_fonts_dvi(true), {"-q"});
  EXPECT_EQ(run.output, single.output);
  EXPECT_NE(run.output, blank_page);
}

TEST(font_files_run, WholeFileCopiesPrintTheSameBytes) {
  for (bool one_font_only : {false, true}) {
    font_run plain = run_with_fonts(seven_font_files(), seven_fonts_dvi(one_font_only), {"-q"});
    font_run copied = run_with_fonts(seven_font_files(), seven_fonts_dvi(one_font_only), {"-q", "-a"});
    EXPECT_EQ(plain.result.status, 0);
    EXPECT_EQ(copied.result.status, 0);
    EXPECT_EQ(copied.result.err, "");
    EXPECT_EQ(copied.output, plain.output) << one_font_only;
  }
}

TEST(font_files_run, WholeFileTraceForEveryFileOpened) {
  font_run run = run_with_fonts(seven_font_files(), seven_fonts_dvi(false), {"-q", "-a", "-d64"});
  EXPECT_EQ(run.result.status, 0);
  const auto size = fs::file_size(fixture_fonts / "121/cmr10.pk");
  const std::regex line(
      "\nopenfont\\(\\): Font file [0-9]+ \\[fonts/121\\\\(f[1-7])\\.pk\\] buffer length 0x" + hex(size) +
      "\told buffer at 0x[0-9a-f]+\tnew buffer at 0x[0-9a-f]+\n");
  std::vector<std::string> traced;
  std::string rest = run.result.err;
  std::smatch m;
  while (std::regex_search(rest, m, line)) {
    EXPECT_EQ(m.position(0), 0) << rest;
    traced.push_back(m[1].str());
    rest = m.suffix().str();
  }
  EXPECT_EQ(rest, "");
  EXPECT_EQ(traced,
            (std::vector<std::string>{"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f1", "f6", "f7", "f1"}));
}

// cmr10.pk with a special of 70000 bytes after its preamble, so that every character lies beyond 64 KiB.
std::vector<std::uint8_t> padded_cmr10() {
  std::string pk = read_file(fixture_fonts / "121/cmr10.pk");
  std::size_t preamble = 3 + static_cast<unsigned char>(pk[2]) + 16;
  std::string special = "\xf2";         // xxx3
  special += {'\x01', '\x11', '\x70'};  // 70000
  special += std::string(70000, '%');
  pk.insert(preamble, special);
  return std::vector<std::uint8_t>(pk.begin(), pk.end());
}

std::vector<std::uint8_t> alphabet_dvi() {
  dvi_builder b;
  b.bop({1}).fnt(1, 0);
  for (char c = 'a'; c <= 'z'; ++c) b.set_char(static_cast<std::uint8_t>(c));
  b.eop();
  return b.finish({font_def{}});
}

TEST(font_files_run, FilesOf64KiBAndMoreAreCopiedWhole) {
  std::vector<std::uint8_t> big = padded_cmr10();
  ASSERT_GT(big.size(), 70000u);
  font_run reference = run_with_fonts({{"121/cmr10.pk", "121/cmr10.pk"}}, alphabet_dvi(), {"-q"});
  font_run plain = run_with_fonts({}, alphabet_dvi(), {"-q"}, {{"121/cmr10.pk", big}});
  font_run copied = run_with_fonts({}, alphabet_dvi(), {"-q", "-a", "-d64"}, {{"121/cmr10.pk", big}});
  EXPECT_EQ(plain.result.status, 0);
  EXPECT_EQ(copied.result.status, 0);
  EXPECT_EQ(plain.result.err, "");
  EXPECT_EQ(plain.output, reference.output);
  EXPECT_EQ(copied.output, reference.output);
  const std::regex trace("\nopenfont\\(\\): Font file [0-9]+ \\[fonts/121\\\\cmr10\\.pk\\] buffer length 0x" +
                         hex(big.size()) + "\told buffer at 0x[0-9a-f]+\tnew buffer at 0x[0-9a-f]+\n");
  EXPECT_TRUE(std::regex_match(copied.result.err, trace)) << copied.result.err;
}

TEST(font_files_run, FontClosedToMakeRoomIsReopenedWithItsWarningAgain) {
  // f1 exists only one step below; f2 to f6 where they are wanted. The postamble opens f1 to f5, f6 closes
  // f1; the page's first character is in f1, which is looked for again.
  std::vector<std::pair<std::string, std::string>> files = {{"120/f1.pk", "121/cmr10.pk"}};
  std::vector<font_def> defs = {named(0, "f1")};
  for (int i = 2; i <= 6; ++i) {
    files.push_back({"121/f" + std::to_string(i) + ".pk", "121/cmr10.pk"});
    defs.push_back(named(static_cast<std::uint32_t>(i - 1), "f" + std::to_string(i)));
  }
  dvi_builder b;
  b.bop({7}).fnt(1, 0).set_char('A').eop();
  font_run run = run_with_fonts(files, b.finish(defs), {"-q"});
  const std::string nearest =
      "Font file [f1 [mag 603]] could not be opened.\n---using nearest neighbor [fonts/120\\f1.pk "
      "[mag 600]] "
      "instead.";
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.result.err,
            "[Log file [t.err] created]\r\n" + warning_entry(nearest, "0") + warning_entry(nearest, "7"));
  EXPECT_NE(run.output, blank_page);
}

TEST(font_files_run, FontMissingWithFourOthersOpenPrintsNothingAndTheRunGoesOn) {
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<font_def> defs;
  for (int i = 1; i <= 4; ++i) {
    files.push_back({"121/f" + std::to_string(i) + ".pk", "121/cmr10.pk"});
    defs.push_back(named(static_cast<std::uint32_t>(i), "f" + std::to_string(i)));
  }
  defs.push_back(named(9, "gone"));
  dvi_builder with_missing;
  with_missing.bop({1}).fnt(1, 9).set_char('W').set_char('M').fnt(1, 1).set_char('A').eop();
  dvi_builder without;
  without.bop({1}).fnt(1, 1).set_char('A').eop();
  font_run run = run_with_fonts(files, with_missing.finish(defs), {"-q"});
  font_run reference = run_with_fonts(files, without.finish(defs), {"-q"});
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.result.err, "[Log file [t.err] created]\r\n" +
                                warning_entry(missing_font("gone", 603, 4), "0") +
                                missing_fonts_entry(1, "t.dvi", "1"));
  EXPECT_EQ(run.output, reference.output);
  EXPECT_NE(run.output, blank_page);
}

}  // namespace
}  // namespace ninepin
