// The PXL reader: the trailer and directory read from the end of the file, and the rows copied word for word.
// What all three readers share (checksums, damaged files, gftype's images) is in font_readers_test.cpp.
#include <gtest/gtest.h>

#include "font_test_support.h"
#include "font_writers.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

TEST(read_pxl_directory, ReadsTrailerAndDirectory) {
  pxl_glyph a = pxl_char(65, 5, 2, {0xf8000000u, 0x50000000u});
  a.xoff = -2, a.yoff = 7, a.tfm = 0x080000;
  pxl_glyph b = pxl_char(127, 3, 1, {0xe0000000u});
  b.xoff = 1, b.yoff = -1, b.tfm = 0x100000;
  font_setup setup(pxl_file({a, b}, 0, 128, 1500, 0x00a00000));
  setup.fonts().scale.pixels_per_dvi_unit = pixels_per_dvi_unit_at(120.6);
  ASSERT_EQ(setup.read(read_pxl_directory), 0);
  EXPECT_EQ(setup.font().file_mag, 1500);
  EXPECT_EQ(setup.font().file_design_size, 0x00a00000);
  EXPECT_EQ(setup.font().hppp, 0);
  EXPECT_EQ(setup.font().vppp, 0);
  const char_entry& ea = setup.ch(65);
  EXPECT_EQ(ea.wp, 5);
  EXPECT_EQ(ea.hp, 2);
  EXPECT_EQ(ea.xoffp, -2);
  EXPECT_EQ(ea.yoffp, 7);
  EXPECT_EQ(ea.raster_position, 4);  // word 1
  EXPECT_EQ(ea.tfm_width, 327680);   // half of 655360
  EXPECT_EQ(ea.pixel_width, 8);      // 5 points at 120.6 dpi: 8.34 pixels
  EXPECT_EQ(ea.dx, 0);
  EXPECT_EQ(ea.dy, 0);
  const char_entry& eb = setup.ch(127);
  EXPECT_EQ(eb.raster_position, 12);  // word 3
  EXPECT_EQ(eb.tfm_width, 655360);
  EXPECT_EQ(eb.pixel_width, 17);  // 16.69 pixels
  EXPECT_EQ(eb.xoffp, 1);
  EXPECT_EQ(eb.yoffp, -1);
  EXPECT_EQ(setup.ch(66).wp, 0);
  EXPECT_EQ(setup.ch(66).raster_position, 0);  // an empty entry, never read
  EXPECT_EQ(pictures_of(setup.decode(decode_pxl_character, 65), 5),
            (std::vector<std::string>{"*****", ".*.*."}));
}

// The scaled size is taken as signed: a width comes out negative for a size with the top bit set.
TEST(read_pxl_directory, ScaledSizeIsSigned) {
  pxl_glyph a = pxl_char(1, 1, 1, {0x80000000u});
  a.tfm = 0x100000;
  font_setup setup(pxl_file({a}), backing::file, 0, 0xffff0000u);
  ASSERT_EQ(setup.read(read_pxl_directory), 0);
  EXPECT_EQ(setup.ch(1).tfm_width, -65536);
}

// A character 40 pixels wide takes two words per row; the padding of the second word stays white.
TEST(decode_pxl_character, FortyPixelsWideIsTwoWordsPerRow) {
  std::string row0 = std::string(33, '*') + "......*";
  std::string row1 = "*" + std::string(38, '.') + "*";
  std::vector<std::uint32_t> words;
  for (const auto& row : {row0, row1})
    for (std::uint32_t w : row_words_of(row)) words.push_back(w);
  ASSERT_EQ(words.size(), 4u);
  font_setup setup(pxl_file({pxl_char(40, 40, 2, words)}));
  ASSERT_EQ(setup.read(read_pxl_directory), 0);
  auto rows = setup.decode(decode_pxl_character, 40);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(pictures_of(rows, 40), (std::vector<std::string>{row0, row1}));
  EXPECT_EQ(rows[0].words, (std::vector<std::uint32_t>{0xffffffffu, 0x81000000u}));
  EXPECT_EQ(rows[1].words, (std::vector<std::uint32_t>{0x80000000u, 0x01000000u}));
  EXPECT_EQ(row_numbers_of(rows), (std::vector<int>{0, 1}));
  // Only the words in use are written.
  for (const auto& row : rows) {
    EXPECT_EQ(row.words.size(), 2u);
    EXPECT_FALSE(row.set_past_row) << "row " << row.r;
  }
}

// Only 128 entries are read, whatever follows them.
TEST(read_pxl_directory, CodesFrom128OnAreLeftAlone) {
  std::vector<pxl_glyph> glyphs;
  for (int code = 0; code < 256; ++code) {
    pxl_glyph g = pxl_char(code, 1, 1, {0x80000000u});
    g.tfm = 0x100000;
    glyphs.push_back(g);
  }
  font_setup setup(pxl_file(glyphs, 0, 256));
  ASSERT_EQ(setup.read(read_pxl_directory), 0);
  EXPECT_EQ(setup.ch(127).wp, 1);
  EXPECT_EQ(setup.ch(127).tfm_width, 655360);
  for (int code = 128; code < 256; ++code) {
    EXPECT_EQ(setup.ch(code).wp, 0) << code;
    EXPECT_EQ(setup.ch(code).hp, 0) << code;
    EXPECT_EQ(setup.ch(code).tfm_width, 0) << code;
    EXPECT_EQ(setup.ch(code).pixel_width, 0) << code;
    EXPECT_EQ(setup.ch(code).raster_position, -1) << code;
  }
}

// A file shorter than its trailer: the position 20 bytes before its end cannot be taken.
TEST(read_pxl_directory, FileShorterThanTheTrailer) {
  for (std::size_t length = 0; length < 20; ++length) {
    font_setup setup(std::vector<std::uint8_t>(length, 0));
    std::int16_t result = 0;
    std::string err = setup.error_text_during([&] { result = setup.read(read_pxl_directory); });
    EXPECT_EQ(result, -1) << length;
    EXPECT_EQ(err, warning_text("readpxl():  FSEEK() failed--PXL font file may be empty")) << length;
  }
  // Twenty bytes are a trailer: it is read, and the directory it points to reads as it stands.
  font_setup setup(std::vector<std::uint8_t>(20, 0));
  EXPECT_EQ(setup.read(read_pxl_directory), 0);
}

// A word address of 2^29 or more gives a negative byte position: the character counts as missing.
TEST(decode_pxl_character, NegativeRasterPositionIsNotInTheFile) {
  pxl_glyph g = pxl_char(3, 4, 1, {0xf0000000u});
  g.address = 0x20000000;
  font_setup setup(pxl_file({g}));
  ASSERT_EQ(setup.read(read_pxl_directory), 0);
  EXPECT_LT(setup.ch(3).raster_position, 0);
  std::int16_t result = 0;
  std::string err = setup.error_text_during([&] { result = setup.decode_recorded(decode_pxl_character, 3); });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(err, warning_text("charpxl():  Requested character not found in PXL font file"));
  EXPECT_TRUE(setup.handed_rows().empty());
}

TEST(decode_pxl_character, RefusesCharactersWiderThanTheRowBuffer) {
  font_setup setup(pxl_file({pxl_char(9, 2017, 1, std::vector<std::uint32_t>(64, 0xffffffffu))}),
                   backing::file, 0, 655360, "wide.pxl");
  ASSERT_EQ(setup.read(read_pxl_directory), 0);
  const long before = tell_stream(setup.file());
  std::int16_t result = 0;
  std::string err = setup.error_text_during([&] { result = setup.decode_recorded(decode_pxl_character, 9); });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(err,
            warning_text(
                "charpxl():  Character 9 of PXL font file [wide.pxl] is 2017 pixels wide, more than 2016"));
  EXPECT_TRUE(setup.handed_rows().empty());
  EXPECT_EQ(tell_stream(setup.file()), before);  // not a word of the raster is read, so none is assembled
}

TEST(decode_pxl_character, WidestCharacterFillsTheRowBuffer) {
  std::vector<std::uint32_t> words(63, 0xffffffffu);
  font_setup setup(pxl_file({pxl_char(9, 2016, 1, words)}));
  ASSERT_EQ(setup.read(read_pxl_directory), 0);
  auto rows = setup.decode(decode_pxl_character, 9);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].words, words);
}

// An entry of width or height 0 is not read at all, whatever its raster address says.
TEST(decode_pxl_character, CharacterWithoutPixelsReadsNothing) {
  pxl_glyph g = pxl_char(5, 0, 3, {});
  g.address = 0x20000000;
  font_setup setup(pxl_file({g, pxl_char(6, 3, 0, {})}));
  ASSERT_EQ(setup.read(read_pxl_directory), 0);
  long before = tell_stream(setup.file());
  std::string err = setup.error_text_during([&] {
    EXPECT_EQ(setup.decode_recorded(decode_pxl_character, 5), 0);
    EXPECT_EQ(setup.decode_recorded(decode_pxl_character, 6), 0);
    EXPECT_EQ(setup.decode_recorded(decode_pxl_character, 200), 0);
  });
  EXPECT_EQ(err, "");
  EXPECT_EQ(tell_stream(setup.file()), before);
  EXPECT_TRUE(setup.handed_rows().empty());
}

}  // namespace
}  // namespace ninepin
