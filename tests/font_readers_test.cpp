// What the PK, GF and PXL readers have in common, over one table of the formats: the checksum warning, a
// decoding without a row callback, the fonts made by mf (gftopk, gf2pxl) against gftype's images of the GF
// files, the three formats of every fixture font against each other, and damaged files. What only one format
// does is in its own reader's tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "font_test_support.h"
#include "font_writers.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;
using ninepin::testing::PrintTo;

// One font format as the tests meet it.
struct font_format {
  const char* name;                // also the extension of its files
  const char* real_font::*source;  // the fixture of a real font in this format
  directory_reader read;
  decoder_routine decode;
  row_padding padding;
  const char* checksum_prefix;  // the name that begins its checksum warning
  std::vector<std::uint8_t> (*file_with_checksum)(std::uint32_t checksum);
  std::vector<std::uint8_t> (*small_file)();  // a file of a few characters, the codes in small_codes
  std::vector<int> small_codes;
  const char* damaged_fixture;  // under the fixture fonts
  std::vector<int> flip_masks;
  // GF keeps the box mf gave, and the PXL twin keeps the GF box: their offsets are gftype's corners. gftopk's
  // box is the ink's, which lies within the box gftype shows.
  bool keeps_the_gf_box;
  // PXL gives pixel widths from TFM widths, at the page's resolution.
  bool needs_the_resolution;
};

std::vector<std::uint8_t> pk_with_checksum(std::uint32_t checksum) {
  return pk_writer(checksum).finish();
}
std::vector<std::uint8_t> gf_with_checksum(std::uint32_t checksum) {
  return one_gf_character_file(checksum);
}
std::vector<std::uint8_t> pxl_with_checksum(std::uint32_t checksum) {
  return pxl_file({}, checksum);
}

// Code 42 in runs, code 43 as a bitmap.
std::vector<std::uint8_t> small_pk_file() {
  pk_writer w;
  pk_glyph runs;
  runs.code = 42, runs.dyn_f = 13, runs.black_first = true, runs.w = 5, runs.h = 3;
  runs.raster = nybbles({2, 6, 4, 3});
  w.short_packet(runs);
  pk_glyph bitmap;
  bitmap.code = 43, bitmap.dyn_f = 14, bitmap.black_first = true, bitmap.w = 5, bitmap.h = 1;
  bitmap.raster = bit_string("10101");
  w.short_packet(bitmap);
  return w.finish();
}
std::vector<std::uint8_t> small_gf_file() {
  return one_gf_character_file();
}
std::vector<std::uint8_t> small_pxl_file() {
  return pxl_file({pxl_char(1, 3, 2, {0xe0000000u, 0xa0000000u})});
}

const font_format formats[] = {
    {"pk",
     &real_font::pk,
     read_pk_directory,
     decode_pk_character,
     row_padding::white,
     "readpk()",
     pk_with_checksum,
     small_pk_file,
     {42, 43},
     "121/cmr10.pk",
     {0xff, 0x10, 0x01},
     false,
     false},
    {"gf",
     &real_font::gf,
     read_gf_directory,
     decode_gf_character,
     row_padding::white,
     "readgf()",
     gf_with_checksum,
     small_gf_file,
     {7},
     "121/cmr10.gf",
     {0xff, 0x01},
     true,
     false},
    // A damaged PXL file may set the padding bits of its rows; they are copied as they stand.
    {"pxl",
     &real_font::pxl,
     read_pxl_directory,
     decode_pxl_character,
     row_padding::as_stored,
     "readpxl()",
     pxl_with_checksum,
     small_pxl_file,
     {1},
     "603/cmr10.pxl",
     {0xff, 0x80, 0x01},
     true,
     true},
};

const font_format& pk_format = formats[0];
const font_format& gf_format = formats[1];
const font_format& pxl_format = formats[2];

struct format_name {
  std::string operator()(const ::testing::TestParamInfo<font_format>& info) const { return info.param.name; }
};

class font_reader_test : public ::testing::TestWithParam<font_format> {};

// Without a callback the raster is walked and nothing it assembles is left for the next decoding: the rows
// handed over after such walks are the rows handed over before them.
TEST_P(font_reader_test, WithoutCallbackLeavesNothingForTheNextDecoding) {
  const font_format& format = GetParam();
  font_setup setup(format.small_file());
  ASSERT_EQ(setup.read(format.read), 0);
  std::vector<std::vector<std::string>> before;
  for (int code : format.small_codes) {
    before.push_back(pictures_of(setup.decode(format.decode, code), setup.ch(code).wp));
    EXPECT_FALSE(before.back().empty()) << code;
  }
  for (int code : format.small_codes)
    EXPECT_EQ(setup.decode_without_callback(format.decode, code), 0) << code;
  std::size_t i = 0;
  for (int code : format.small_codes) {
    const auto rows = setup.decode(format.decode, code);
    EXPECT_EQ(pictures_of(rows, setup.ch(code).wp), before[i++]) << code;
    for (const auto& row : rows) EXPECT_FALSE(row.set_past_row) << code << " row " << row.r;
  }
}

// Cut at every length, from both kinds of stream: every call returns or ends the run, and the protocol holds.
TEST_P(font_reader_test, EveryTruncationEndsCleanly) {
  const font_format& format = GetParam();
  sweep_truncations(format.damaged_fixture, format.read, format.decode, format.padding);
}

// Read whole, then cut: the characters run into the end of the file.
TEST_P(font_reader_test, CharactersCutShortEndCleanly) {
  const font_format& format = GetParam();
  sweep_cuts_after_reading(format.damaged_fixture, format.read, format.decode, format.padding);
}

TEST_P(font_reader_test, EveryFlippedByteEndsCleanly) {
  const font_format& format = GetParam();
  sweep_flipped_bytes(format.damaged_fixture, format.flip_masks, format.read, format.decode, format.padding);
}

INSTANTIATE_TEST_SUITE_P(formats, font_reader_test, ::testing::ValuesIn(formats), format_name());

// ---------------------------------------------------------------------------------------------------------------
// The checksum of the file against the DVI file's.

struct checksum_case {
  const char* name;
  std::uint32_t dvi;
  std::uint32_t file;
  bool warns;
};

const checksum_case checksum_cases[] = {
    {"Different", 0x9abcdef0, 0x12345678, true},
    {"Same", 0x12345678, 0x12345678, false},
    {"DviZero", 0, 0x12345678, false},
    {"FileZero", 0x9abcdef0, 0, false},
};

class checksum_test : public ::testing::TestWithParam<std::tuple<font_format, checksum_case>> {};

TEST_P(checksum_test, WarnsOnlyWhenBothAreSetAndDiffer) {
  const font_format& format = std::get<0>(GetParam());
  const checksum_case& c = std::get<1>(GetParam());
  const std::string file_name = std::string("cmr10.") + format.name;
  font_setup setup(format.file_with_checksum(c.file), backing::file, c.dvi, 655360, file_name);
  std::int16_t result = 1;
  std::string err = setup.error_text_during([&] { result = setup.read(format.read); });
  EXPECT_EQ(result, 0);
  if (c.warns) {
    EXPECT_EQ(err, warning_text(std::string(format.checksum_prefix) + ":  font [" + file_name +
                                "] has checksum = 10#0305419896 [16#12345678] [8#02215053170] different from "
                                "DVI checksum = 10#2596069104 [16#9abcdef0] [8#23257157360].  TeX preloaded "
                                ".fmt file is probably out-of-date with respect to new fonts."));
  } else {
    EXPECT_EQ(err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(checksums, checksum_test,
                         ::testing::Combine(::testing::ValuesIn(formats),
                                            ::testing::ValuesIn(checksum_cases)),
                         [](const ::testing::TestParamInfo<std::tuple<font_format, checksum_case>>& param) {
                           return std::string(std::get<0>(param.param).name) + "_" +
                                  std::get<1>(param.param).name;
                         });

// ---------------------------------------------------------------------------------------------------------------
// Every character of the fonts made by mf, in each format, against gftype's image of the GF file.

class oracle_font_test : public ::testing::TestWithParam<std::tuple<font_format, real_font>> {};

TEST_P(oracle_font_test, GlyphsMatchGftypeImages) {
  const font_format& format = std::get<0>(GetParam());
  const real_font& f = std::get<1>(GetParam());
  auto images = read_gftype_images(std::string(f.name) + ".txt");
  ASSERT_FALSE(images.empty());
  font_setup setup(font_fixture(f.*format.source), 0, design_size_of(f.name));
  ASSERT_TRUE(setup.opened());
  if (format.needs_the_resolution) setup.fonts().scale.pixels_per_dvi_unit = pixels_per_dvi_unit_at(f.dpi);
  ASSERT_EQ(setup.read(format.read), 0);
  int compared = 0;
  for (const auto& [code, image] : images) {
    const char_entry& ch = setup.ch(code);
    SCOPED_TRACE("character " + std::to_string(code));
    ASSERT_GE(ch.raster_position, 0);
    auto rows = setup.decode(format.decode, code);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(ch.hp));
    for (int r = 0; r < ch.hp; ++r) EXPECT_EQ(rows[static_cast<std::size_t>(r)].r, r);
    EXPECT_EQ(pixels_of(ch, rows), image.black);
    if (format.keeps_the_gf_box) {
      // gftype prints the box from its left column and top row; it leaves out blank rows at the bottom and
      // blank columns at the right.
      EXPECT_EQ(-ch.xoffp, image.min_m);
      EXPECT_EQ(ch.yoffp, image.max_n);
      EXPECT_LE(ch.yoffp - ch.hp + 1, image.lowest_n);
      EXPECT_GE(ch.wp - ch.xoffp - 1, image.max_ink_m);
    } else if (!image.black.empty()) {
      EXPECT_GE(-ch.xoffp, image.min_m);
      EXPECT_LE(ch.yoffp, image.max_n);
    }
    ++compared;
  }
  EXPECT_EQ(compared, 128);
}

INSTANTIATE_TEST_SUITE_P(fixtures, oracle_font_test,
                         ::testing::Combine(::testing::ValuesIn(formats),
                                            ::testing::ValuesIn(fonts_with_oracle())),
                         [](const ::testing::TestParamInfo<std::tuple<font_format, real_font>>& param) {
                           std::string font = std::get<1>(param.param).name;
                           std::replace(font.begin(), font.end(), '-', '_');
                           return std::string(std::get<0>(param.param).name) + "_" + font;
                         });

// ---------------------------------------------------------------------------------------------------------------
// Every font in all three formats: the same pixels in the same places, and the same metrics where the
// formats carry the same ones.
class font_formats_test : public ::testing::TestWithParam<real_font> {};

struct decoded_font {
  std::array<char_entry, 256> chars;
  std::array<pixel_set, 256> pixels;
  std::int32_t file_mag = 0, file_design_size = 0, hppp = 0, vppp = 0;
};

// The font of `f` in `format` read and decoded in a run of its own whose page has the given resolution.
decoded_font decode_font(const font_format& format, const real_font& f, double pixels_per_dvi_unit) {
  const std::filesystem::path path = font_fixture(f.*format.source);
  decoded_font out;
  font_setup setup(path, 0, design_size_of(f.name));
  EXPECT_TRUE(setup.opened()) << path;
  if (!setup.opened()) return out;
  setup.fonts().scale.pixels_per_dvi_unit = pixels_per_dvi_unit;
  std::string err = setup.error_text_during([&] {
    EXPECT_EQ(setup.read(format.read), 0) << path;
    for (int code = 0; code < 256; ++code) {
      const char_entry& ch = setup.ch(code);
      if (ch.wp > 0 && ch.hp > 0)
        out.pixels[static_cast<std::size_t>(code)] = pixels_of(ch, setup.decode(format.decode, code));
      char_entry& copy = out.chars[static_cast<std::size_t>(code)];
      copy.wp = ch.wp, copy.hp = ch.hp, copy.xoffp = ch.xoffp, copy.yoffp = ch.yoffp;
      copy.raster_position = ch.raster_position, copy.tfm_width = ch.tfm_width;
      copy.dx = ch.dx, copy.dy = ch.dy, copy.pixel_width = ch.pixel_width;
    }
  });
  EXPECT_EQ(err, "") << path;
  out.file_mag = setup.font().file_mag;
  out.file_design_size = setup.font().file_design_size;
  out.hppp = setup.font().hppp;
  out.vppp = setup.font().vppp;
  return out;
}

TEST_P(font_formats_test, AgreeOnEveryCharacter) {
  const real_font& f = GetParam();
  double pixels_per_dvi_unit = pixels_per_dvi_unit_at(f.dpi);
  decoded_font gf = decode_font(gf_format, f, pixels_per_dvi_unit);
  decoded_font pk = decode_font(pk_format, f, pixels_per_dvi_unit);
  decoded_font pxl = decode_font(pxl_format, f, pixels_per_dvi_unit);
  EXPECT_EQ(gf.file_design_size, pk.file_design_size);
  EXPECT_EQ(gf.file_design_size, pxl.file_design_size);
  EXPECT_EQ(gf.hppp, pk.hppp);
  EXPECT_EQ(gf.vppp, pk.vppp);
  EXPECT_EQ(gf.file_mag, pk.file_mag);
  EXPECT_EQ(gf.file_mag, pxl.file_mag);
  int characters = 0;
  for (std::size_t code = 0; code < 256; ++code) {
    SCOPED_TRACE("character " + std::to_string(code));
    const char_entry& g = gf.chars[code];
    const char_entry& p = pk.chars[code];
    EXPECT_EQ(g.raster_position >= 0, p.raster_position >= 0);
    if (g.raster_position < 0) continue;
    ++characters;
    EXPECT_EQ(gf.pixels[code], pk.pixels[code]);
    EXPECT_EQ(g.tfm_width, p.tfm_width);
    EXPECT_EQ(g.dx, p.dx);
    EXPECT_EQ(g.dy, p.dy);
    EXPECT_EQ(g.pixel_width, p.pixel_width);
    if (code >= 128) continue;
    const char_entry& x = pxl.chars[code];
    // The PXL twin keeps the GF box as it is.
    EXPECT_EQ(gf.pixels[code], pxl.pixels[code]);
    EXPECT_EQ(g.wp, x.wp);
    EXPECT_EQ(g.hp, x.hp);
    EXPECT_EQ(g.xoffp, x.xoffp);
    EXPECT_EQ(g.yoffp, x.yoffp);
    EXPECT_EQ(g.tfm_width, x.tfm_width);
    // PXL's pixel width comes from the TFM width, GF's from the escapement that mf rounded: they may differ
    // by the rounding, never by more.
    EXPECT_NEAR(g.pixel_width, x.pixel_width, 1);
  }
  EXPECT_GE(characters, 128);
}

INSTANTIATE_TEST_SUITE_P(fixtures, font_formats_test, ::testing::ValuesIn(real_fonts), font_name());

}  // namespace
}  // namespace ninepin
