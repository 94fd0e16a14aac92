// Character rasters: their layout, load_character_raster's allocation and bookkeeping, the row callback, and
// the rasters that real fonts of three formats deliver through it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <tuple>

#include "core/messages.h"
#include "core/run_context.h"
#include "core/settings.h"
#include "driver/run.h"
#include "dvi/document.h"
#include "dvi_run_support.h"
#include "fonts/font_files.h"
#include "fonts/font_library.h"
#include "fonts/font_table.h"
#include "fonts/raster.h"
#include "page/page_image.h"
#include "platform/console.h"
#include "platform/stream.h"
#include "printer/device.h"
#include "state_support.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

// A decoder that follows the protocol with rows from a pattern, and counts its calls.
struct scripted_decoder {
  std::function<std::uint32_t(std::uint8_t c, int row, int word)> pattern;
  std::vector<std::int16_t> extra_rows;  // rows handed over after the real ones, all black
  int calls = 0;
  stream* file_seen = nullptr;
};

// A decoder is a plain function of the library, the font and the file it decodes, so the script it follows
// travels with the run: on its console (behind the run's hold), the one object of a run whose type the caller
// chooses. The console keeps the text of the run in `captured`, where the tests read it.
class scripted_console final : public text_sink {
 public:
  void error_text(std::string_view text) override { captured.error_text(text); }
  void output_text(std::string_view text) override { captured.output_text(text); }

  scripted_decoder script;
  captured_text captured;
};

scripted_decoder& script_of(font_library& fonts) {
  return dynamic_cast<scripted_console&>(fonts.run.held_back.destination()).script;
}

// A row with every bit set, wider than any raster row a decoder hands over.
std::array<std::uint32_t, row_buffer_words> all_ones() {
  std::array<std::uint32_t, row_buffer_words> row{};
  row.fill(~0u);
  return row;
}

std::int16_t decode_from_script(font_library& fonts, font_entry& font, stream& file, std::uint8_t c,
                                const row_callback* callback) {
  scripted_decoder& script = script_of(fonts);
  ++script.calls;
  script.file_seen = &file;
  if (callback == nullptr) return 0;
  const char_entry& ch = font.chars[c];
  row_assembly row;
  row.words_in_use = static_cast<std::int16_t>(raster_row_words(ch.wp));
  for (int r = 0; r < ch.hp; ++r) {
    clear_row_buffer(row);
    for (int w = 0; w < row.words_in_use && w < row_buffer_words; ++w)
      row.words[static_cast<std::size_t>(w)] = script.pattern(c, r, w);
    (*callback)(c, static_cast<std::int16_t>(r), row_in_use(row));
  }
  for (std::int16_t r : script.extra_rows) {
    row.words.fill(~0u);
    (*callback)(c, r, row_in_use(row));
  }
  return 0;
}

class raster_test : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.program_name = "ninepin";
    script.pattern = [](std::uint8_t, int row, int word) { return 0x80000000u >> (row % 32) | (word + 1u); };
    settings.font_directory = (dir.path() / "").string();
    settings.font_formats = "PK";
    fonts.substitution.substitution_enabled = false;
    font = &add_font("f1");
    select(*font);
  }

  // A font with the scripted decoder and a file 121/<name>.pk that holds its name.
  font_entry& add_font(const std::string& name) {
    font_entry* f = new_font_entry(fonts);
    f->font_name = name;
    f->font_mag = 603;
    f->decoder = decode_from_script;
    write_file(dir / "121" / (name + ".pk"), name);
    return *f;
  }
  // Opens the font's file as a selection of the font does.
  void select(font_entry& f) { open_font_file(fonts, f, f.font_name); }
  char_entry& shape(std::uint8_t c, std::int16_t wp, std::int16_t hp) {
    char_entry& ch = font->chars.writable(c);
    ch.wp = wp;
    ch.hp = hp;
    return ch;
  }
  // Runs the body in the death-test child; the run's end (run_end) becomes the child's exit status, and what
  // the run said the child's standard error, which the death test reads.
  template <class Body>
  void as_a_run(Body body) {
    int status = 0;
    try {
      body();
    } catch (const run_end& end) {
      status = end.status;
    }
    std::fwrite(console.captured.error.data(), 1, console.captured.error.size(), stderr);
    std::fflush(stderr);
    std::_Exit(status);
  }
  std::vector<std::uint32_t> words_of(const char_entry& ch) {
    std::size_t n = static_cast<std::size_t>(raster_row_words(ch.wp)) * static_cast<std::size_t>(ch.hp);
    return ch.raster ? std::vector<std::uint32_t>(ch.raster.get(), ch.raster.get() + n)
                     : std::vector<std::uint32_t>{};
  }

  temp_dir dir;  // declared first: the font files in it are closed before it goes
  scripted_console console;
  run_settings settings = default_settings();
  run_context run{console, settings};
  font_library fonts{run};
  raster_state& rasters = fonts.rasters;
  scripted_decoder& script = console.script;
  font_entry* font = nullptr;
};

TEST_F(raster_test, FivePixelsWideThreeHighTakesOneWordPerRow) {
  const std::uint32_t rows[3] = {0xf8000000u, 0x50000000u, 0x88000000u};
  script.pattern = [&](std::uint8_t, int row, int) { return rows[row]; };
  char_entry& ch = shape('a', 5, 3);
  load_character_raster(fonts, *font, 'a');
  EXPECT_EQ(words_of(ch), (std::vector<std::uint32_t>{0xf8000000u, 0x50000000u, 0x88000000u}));
  EXPECT_EQ(rasters.raster_words_used, 3);
  EXPECT_EQ(ch.raster_words, 3);
  EXPECT_EQ(script.calls, 1);
  EXPECT_EQ(script.file_seen, font->font_stream);
}

TEST_F(raster_test, ThirtyThreePixelsWideTakesTwoWordsPerRow) {
  script.pattern = [](std::uint8_t, int row, int word) {
    return word == 0 ? 0xffffffffu - row : 0x80000000u;
  };
  char_entry& ch = shape('b', 33, 2);
  load_character_raster(fonts, *font, 'b');
  EXPECT_EQ(words_of(ch), (std::vector<std::uint32_t>{0xffffffffu, 0x80000000u, 0xfffffffeu, 0x80000000u}));
  EXPECT_EQ(rasters.raster_words_used, 4);
  EXPECT_EQ(ch.raster_words, 4);
}

TEST_F(raster_test, WordsUsedAddUpOverCharacters) {
  struct size_case {
    std::uint8_t c;
    std::int16_t wp, hp;
    int words;
  };
  const size_case sizes[] = {{1, 1, 1, 1},  {2, 32, 1, 1}, {3, 33, 1, 2},    {4, 64, 3, 6},
                             {5, 65, 2, 6}, {6, 5, 3, 3},  {7, 2016, 1, 63}, {8, 31, 40, 40},
                             {9, 0, 7, 0},  {10, 7, 0, 0}, {11, -4, 3, 0},   {12, 4, -3, 0}};
  int total = 0;
  for (const size_case& s : sizes) {
    char_entry& ch = shape(s.c, s.wp, s.hp);
    load_character_raster(fonts, *font, s.c);
    total += s.words;
    EXPECT_EQ(rasters.raster_words_used, total) << int(s.c);
    EXPECT_EQ(static_cast<bool>(ch.raster), s.words > 0) << int(s.c);
  }
  EXPECT_EQ(script.calls, 8);  // the four without pixels never reach the decoder
}

TEST_F(raster_test, RowsThatTheDecoderDoesNotDeliverStayWhite) {
  // A decoder that stops after the first row, as one does when it warns part way.
  font->decoder = [](font_library&, font_entry&, stream&, std::uint8_t c,
                     const row_callback* callback) -> std::int16_t {
    row_assembly row;
    row.words_in_use = 1;
    row.words[0] = 0xc0000000u;
    (*callback)(c, 0, row_in_use(row));
    return -1;
  };
  char_entry& ch = shape('c', 2, 3);
  load_character_raster(fonts, *font, 'c');
  EXPECT_EQ(words_of(ch), (std::vector<std::uint32_t>{0xc0000000u, 0, 0}));
}

TEST_F(raster_test, RasterOfMoreThan16383WordsIsHeldWhole) {
  script.pattern = [](std::uint8_t, int row, int word) {
    return word == 0 ? static_cast<std::uint32_t>(row) : ~0u;
  };
  char_entry& ch = shape('d', 64, 9000);
  load_character_raster(fonts, *font, 'd');
  EXPECT_EQ(rasters.raster_words_used, 18000);
  std::vector<std::uint32_t> words = words_of(ch);
  ASSERT_EQ(words.size(), 18000u);
  for (int row : {0, 8191, 8192, 8999}) {
    EXPECT_EQ(words[static_cast<std::size_t>(2 * row)], static_cast<std::uint32_t>(row)) << row;
    EXPECT_EQ(words[static_cast<std::size_t>(2 * row + 1)], ~0u) << row;
  }
}

TEST_F(raster_test, PaintingTwiceLoadsOnce) {
  page_image image;
  allocate_page_image(run, image, epson_9pin_60x72.rows, epson_9pin_60x72.columns);
  clear_bitmap(image);
  char_entry& ch = shape('e', 5, 3);
  ch.yoffp = 2;
  paint_character(image, fonts, *font, 'e', 100, 400);
  const std::uint32_t* raster = ch.raster.get();
  paint_character(image, fonts, *font, 'e', 100, 400);
  EXPECT_EQ(script.calls, 1);
  EXPECT_EQ(ch.raster.get(), raster);
  EXPECT_EQ(rasters.raster_words_used, 3);
}

TEST_F(raster_test, WithoutAFontFileTheRasterIsAllocatedWhite) {
  font_entry& gone = add_font("gone");
  fs::remove(dir / "121" / "gone.pk");
  console.captured.error.clear();
  select(gone);
  std::string warning = console.captured.error;
  EXPECT_NE(warning.find("Font file [gone [mag 603]] could not be opened"), std::string::npos);
  font = &gone;
  char_entry& ch = shape('f', 40, 2);
  console.captured.error.clear();
  load_character_raster(fonts, *font, 'f');
  EXPECT_EQ(console.captured.error, "");
  EXPECT_EQ(words_of(ch), std::vector<std::uint32_t>(4, 0));
  EXPECT_EQ(rasters.raster_words_used, 4);
  EXPECT_EQ(script.calls, 0);
}

TEST_F(raster_test, FileOfTheFontIsMadeCurrentBeforeDecoding) {
  font_entry& other = add_font("f2");
  select(other);  // f2 now owns font_file
  char_entry& ch = shape('g', 8, 1);
  load_character_raster(fonts, *font, 'g');
  ASSERT_TRUE(ch.raster);
  EXPECT_EQ(fonts.files.font_file_owner, font);
  ASSERT_NE(script.file_seen, nullptr);
  EXPECT_EQ(script.file_seen, font->font_stream);
  EXPECT_NE(script.file_seen, other.font_stream);
  seek_stream(*script.file_seen, 0, seek_origin::start);
  EXPECT_EQ(read_byte(*script.file_seen), 'f');
  EXPECT_EQ(read_byte(*script.file_seen), '1');
}

TEST_F(raster_test, FileClosedToMakeRoomIsReopenedForItsCharacters) {
  for (const char* name : {"f2", "f3", "f4", "f5", "f6"}) select(add_font(name));
  ASSERT_EQ(font->font_stream, nullptr);  // f1 was closed for f6
  shape('h', 3, 1);
  load_character_raster(fonts, *font, 'h');
  ASSERT_NE(script.file_seen, nullptr);
  EXPECT_EQ(script.file_seen, font->font_stream);
  seek_stream(*script.file_seen, 0, seek_origin::start);
  EXPECT_EQ(read_byte(*script.file_seen), 'f');
  EXPECT_EQ(read_byte(*script.file_seen), '1');
}

TEST_F(raster_test, RowsOutsideTheRasterAreDropped) {
  script.extra_rows = {2, 3, 32767, -1, -32768};
  char_entry& ch = shape('i', 32, 2);
  load_character_raster(fonts, *font, 'i');
  EXPECT_EQ(words_of(ch), (std::vector<std::uint32_t>{0x80000001u, 0x40000001u}));
  // A raster with room after its last row shows that nothing is stored there.
  const std::uint32_t guard = 0x5a5a5a5au;
  ch.raster.reset(new std::uint32_t[4]{0, 0, guard, guard});
  ch.raster_words = 4;
  const std::array<std::uint32_t, row_buffer_words> ones = all_ones();
  for (std::int16_t r : std::initializer_list<std::int16_t>{2, 3, 100, -1})
    store_raster_row(*font, 'i', r, ones);
  EXPECT_EQ(std::vector<std::uint32_t>(ch.raster.get(), ch.raster.get() + 4),
            (std::vector<std::uint32_t>{0, 0, guard, guard}));
  store_raster_row(*font, 'i', 1, ones);
  EXPECT_EQ(std::vector<std::uint32_t>(ch.raster.get(), ch.raster.get() + 4),
            (std::vector<std::uint32_t>{0, ~0u, guard, guard}));
}

TEST_F(raster_test, RowWiderThanTheWordsHandedOverIsNotStored) {
  char_entry& ch = shape('j', 2100, 1);  // 66 words
  ch.raster.reset(new std::uint32_t[66]());
  ch.raster_words = 66;
  store_raster_row(*font, 'j', 0, all_ones());
  EXPECT_EQ(std::vector<std::uint32_t>(ch.raster.get(), ch.raster.get() + 66),
            std::vector<std::uint32_t>(66, 0));
}

TEST_F(raster_test, RowOfACharacterWithoutRasterGoesNowhere) {
  char_entry& ch = shape('k', 8, 2);
  store_raster_row(*font, 'k', 0, all_ones());
  EXPECT_FALSE(ch.raster);
}

TEST_F(raster_test, ClearRowBufferClearsTheWordsInUseOnly) {
  struct clear_case {
    std::int16_t row_words;
    int cleared;
  };
  for (const clear_case& c : {clear_case{3, 3}, clear_case{1, 1}, clear_case{63, 63}, clear_case{0, 0},
                              clear_case{200, 63}, clear_case{-5, 0}}) {
    row_assembly row;
    row.words.fill(~0u);
    row.words_in_use = c.row_words;
    clear_row_buffer(row);
    EXPECT_EQ(row_in_use(row).size(), static_cast<std::size_t>(c.cleared)) << c.row_words;
    for (int w = 0; w < row_buffer_words; ++w)
      EXPECT_EQ(row.words[static_cast<std::size_t>(w)], w < c.cleared ? 0u : ~0u)
          << c.row_words << " word " << w;
  }
}

// ---------------------------------------------------------------------------------------------------------------
// No memory for a raster: the fatal message gives the words asked for and the words used so far in this DVI
// file. The run is made to fail by a limit on the address space, in a child process.

#if defined(__SANITIZE_ADDRESS__)
#define NINEPIN_UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NINEPIN_UNDER_ADDRESS_SANITIZER 1
#endif
#endif

// Under the address sanitizer a nothrow allocation that cannot be met gives null only when the sanitizer is
// told to (allocator_may_return_null=1, as CI does); otherwise it ends the process.
bool nothrow_allocation_can_fail() {
#ifdef NINEPIN_UNDER_ADDRESS_SANITIZER
  const char* options = std::getenv("ASAN_OPTIONS");
  return options != nullptr && std::string(options).find("allocator_may_return_null=1") != std::string::npos;
#else
  return true;
#endif
}

void limit_address_space_to_current_plus(std::size_t headroom) {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + headroom;
  setrlimit(RLIMIT_AS, &limit);
}

constexpr std::int16_t largest = 32767;  // 1024 words per row, 32767 rows: 33553408 words, 134 MB

TEST_F(raster_test, NoMemoryForARasterIsFatalWithBothCounts) {
  if (!nothrow_allocation_can_fail())
    GTEST_SKIP() << "a failed allocation ends the process under the sanitizer";
  settings.program_name = "ninepin";
  EXPECT_EXIT(
      as_a_run([&] {
        shape('a', 5, 3);
        shape('b', 40, 5);
        shape('z', largest, largest);
        load_character_raster(fonts, *font, 'a');
        load_character_raster(fonts, *font, 'b');
        limit_address_space_to_current_plus(32u << 20);
        load_character_raster(fonts, *font, 'z');
      }),
      ::testing::ExitedWithCode(1),
      "\r\nninepin: FATAL--loadchar\\(\\):  Could not allocate 33553408 words of raster space--used 13 "
      "words so far\r\nCurrent TeX page counters: \\[0\\]\r\n\r\n");
}

TEST_F(raster_test, WordsUsedSoFarStartAgainWithEveryDviFile) {
  if (!nothrow_allocation_can_fail())
    GTEST_SKIP() << "a failed allocation ends the process under the sanitizer";
  settings.program_name = "ninepin";
  settings.quiet = true;
  settings.log_enabled = false;
  dvi_builder one;
  write_file(dir / "a.dvi", one.bop().eop().finish());
  write_file(dir / "b.dvi", read_file(dir / "a.dvi"));
  EXPECT_EXIT(
      as_a_run([&] {
        document a;
        open_document(run, a, fonts, (dir / "a.dvi").string(), nullptr, resolution_of(epson_9pin_60x72));
        font = &add_font("fa");
        select(*font);
        shape('a', 64, 50);  // 100 words
        load_character_raster(fonts, *font, 'a');
        close_document(run, a, fonts);
        document b;
        open_document(run, b, fonts, (dir / "b.dvi").string(), nullptr, resolution_of(epson_9pin_60x72));
        font = &add_font("fb");
        select(*font);
        shape('a', 5, 7);
        shape('z', largest, largest);
        load_character_raster(fonts, *font, 'a');
        limit_address_space_to_current_plus(32u << 20);
        load_character_raster(fonts, *font, 'z');
      }),
      ::testing::ExitedWithCode(1),
      "loadchar\\(\\):  Could not allocate 33553408 words of raster space--used 7 words so far\r\n");
}

// ---------------------------------------------------------------------------------------------------------------
// Real fonts: cmr10 at 250 dots per inch in PK, GF and PXL, each character loaded through
// load_character_raster.

class real_raster_test : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh.settings.font_directory = (fixtures_dir / "fonts" / "").string();
    fonts.substitution.substitution_enabled = false;
    fonts.scale.dvi_mag = 1000;
  }
  // Defines cmr10 at \magstep4 (1250, the 250 and 1250 folders) read in the one given format.
  font_entry& define(const std::string& format) {
    fresh.settings.font_formats = format;
    temp_dir dir;
    // c = 0, s = 1358954 (2.0736 x 10pt), d = 655360, no area, the name cmr10
    write_file(dir / "def", std::string("\0\0\0\0\0\x14\xbc\x6a\0\x0a\0\0\0\x05", 14) + "cmr10");
    stream_ptr dvi_file = open_stream((dir / "def").string(), "rb");
    font_entry* font = nullptr;
    const std::size_t before = fresh.console.error.size();
    try {
      font = read_font_definition(fonts, *dvi_file, 0);
    } catch (const run_end& end) {
      ADD_FAILURE() << "the run ended, status " << end.status << ":\n" << fresh.console.error.substr(before);
      throw;
    }
    EXPECT_EQ(fresh.console.error.substr(before), "") << format;
    return *font;
  }

  fresh_run fresh;
  run_context& run = fresh.run;
  font_library& fonts = fresh.fonts;
};

// The black pixels of a character as (column, row) from its reference point, so that characters whose boxes
// differ (GF boxes may be wider than the ink; PK boxes are tight) compare by their ink.
std::set<std::pair<int, int>> ink_of(const char_entry& ch) {
  std::set<std::pair<int, int>> ink;
  const int n = raster_row_words(ch.wp);
  for (int r = 0; r < ch.hp; ++r)
    for (int x = 0; x < ch.wp; ++x)
      if ((ch.raster[static_cast<std::size_t>(r * n + x / 32)] >> (31 - x % 32)) & 1u)
        ink.insert({x - ch.xoffp, ch.yoffp - r});
  return ink;
}

TEST_F(real_raster_test, ThreeFormatsGiveTheSameInkWithNothingBeyondTheWidth) {
  font_entry& pk = define("PK");
  font_entry& gf = define("GF");
  font_entry& pxl = define("PXL");
  EXPECT_EQ(pk.file_name, run.settings.font_directory + R"(250\cmr10.pk)");
  EXPECT_EQ(gf.file_name, run.settings.font_directory + R"(250\cmr10.gf)");
  EXPECT_EQ(pxl.file_name, run.settings.font_directory + R"(1250\cmr10.pxl)");
  int loaded = 0;
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    for (font_entry* f : {&pk, &gf, &pxl}) {
      load_character_raster(fonts, *f, c);
      const char_entry& ch = f->chars[c];
      if (!ch.raster) continue;
      const int n = raster_row_words(ch.wp);
      const std::uint32_t beyond = ch.wp % 32 == 0 ? 0u : ~0u >> (ch.wp % 32);
      for (int r = 0; r < ch.hp; ++r)
        EXPECT_EQ(ch.raster[static_cast<std::size_t>(r * n + n - 1)] & beyond, 0u)
            << f->file_name << " " << code;
    }
    if (!pk.chars[c].raster) continue;
    ++loaded;
    std::set<std::pair<int, int>> ink = ink_of(pk.chars[c]);
    EXPECT_FALSE(ink.empty()) << code;
    ASSERT_TRUE(gf.chars[c].raster) << code;
    ASSERT_TRUE(pxl.chars[c].raster) << code;
    EXPECT_EQ(ink_of(gf.chars[c]), ink) << code;
    EXPECT_EQ(ink_of(pxl.chars[c]), ink) << code;
  }
  EXPECT_GT(loaded, 100);
  // W and the em-dash are wider than 32 pixels: two words per row, ink in the second
  for (font_entry* f : {&pk, &gf, &pxl}) {
    for (std::uint8_t c : {std::uint8_t{'W'}, std::uint8_t{124}}) {
      const char_entry& ch = f->chars[c];
      ASSERT_EQ(raster_row_words(ch.wp), 2) << f->file_name << " " << int(c);
      std::uint32_t second = 0;
      for (int r = 0; r < ch.hp; ++r) second |= ch.raster[static_cast<std::size_t>(2 * r + 1)];
      EXPECT_NE(second, 0u) << f->file_name << " " << int(c);
    }
  }
}

}  // namespace
}  // namespace ninepin
