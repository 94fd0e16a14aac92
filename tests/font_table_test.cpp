// The font table: entries made from DVI font definitions, the magnification a font is wanted at, and the
// recognition of a font file's format by its first bytes.
#include <gtest/gtest.h>

#include "core/messages.h"
#include "core/settings.h"
#include "dvi/document.h"
#include "dvi/page_interpreter.h"
#include "dvi_run_support.h"
#include "fonts/font_files.h"
#include "fonts/font_library.h"
#include "fonts/font_table.h"
#include "fonts/gf_reader.h"
#include "fonts/pk_reader.h"
#include "fonts/pxl_reader.h"
#include "fonts/raster.h"
#include "picture_stand_in.h"
#include "platform/stream.h"
#include "printer/device.h"
#include "printer/epson.h"
#include "printer/printing_sink.h"
#include "state_support.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

const fs::path fixture_fonts = fixtures_dir / "fonts";

// The bytes of a font definition after its opcode and font number, followed by one sentinel byte.
std::string definition(std::uint32_t c, std::uint32_t s, std::uint32_t d, const std::string& area,
                       const std::string& name) {
  std::string bytes;
  for (std::uint32_t v : {c, s, d})
    for (int i = 3; i >= 0; --i) bytes.push_back(static_cast<char>(v >> (8 * i)));
  bytes.push_back(static_cast<char>(area.size()));
  bytes.push_back(static_cast<char>(name.size()));
  return bytes + area + name + "\xab";
}

constexpr std::uint32_t ten_point = 655360;

// Unit level: read_font_definition reads from a DVI stream over a file of definitions; fonts are looked for
// in a temporary font directory, PK only, without a substitution file.
class font_table_test : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.font_directory = (dir.path() / "").string();
    settings.font_formats = "PK";
    fonts.substitution.substitution_enabled = false;
    fonts.scale.dvi_mag = 1000;
  }

  // Puts the definitions in the DVI stream, positioned at the first.
  void dvi_holds(const std::string& bytes) {
    dvi_file.reset();
    write_file(dir / "defs", bytes);
    dvi_file = open_stream((dir / "defs").string(), "rb");
    ASSERT_NE(dvi_file, nullptr);
  }
  void font_file(const std::string& place, const std::string& bytes) { write_file(dir / place, bytes); }
  void fixture_font(const std::string& place, const std::string& fixture) {
    font_file(place, read_file(fixture_fonts / fixture));
  }
  // read_font_definition with what it writes to standard error; the entry it gives is `defined`.
  std::string define(std::uint32_t k) {
    defined = nullptr;
    const std::size_t before = fresh.console.error.size();
    try {
      defined = read_font_definition(fonts, *dvi_file, k);
    } catch (const run_end& end) {
      ADD_FAILURE() << "the run ended, status " << end.status << ":\n" << fresh.console.error.substr(before);
      return "";
    }
    return fresh.console.error.substr(before);
  }
  std::string missing(const std::string& name, int mag) {
    return "\r\n" + missing_font(name, mag, 0) + "\r\n";
  }

  temp_dir dir;  // declared first: the font files in it are closed before it goes
  fresh_run fresh;
  run_settings& settings = fresh.settings;
  run_context& run = fresh.run;
  font_library& fonts = fresh.fonts;
  stream_ptr dvi_file;
  font_entry* defined = nullptr;  // the entry of the latest definition, which the definition selects
};

TEST_F(font_table_test, DefinitionFieldsAreStoredAndTheStreamStandsAfterTheName) {
  dvi_holds(definition(0x12345678, 786432, ten_point, "", "cmr10"));
  EXPECT_EQ(define(4000000000u), missing("cmr10", 723));
  ASSERT_EQ(fonts.entries.size(), 1u);
  font_entry* font = fonts.entries.front().get();
  EXPECT_EQ(defined, font);
  EXPECT_EQ(font->font_number, 4000000000u);
  EXPECT_EQ(font->checksum, 0x12345678u);
  EXPECT_EQ(font->scaled_size, 786432u);
  EXPECT_EQ(font->design_size, 655360);
  EXPECT_EQ(font->font_space, 131072);
  EXPECT_EQ(font->area_length, 0);
  EXPECT_EQ(font->name_length, 5);
  EXPECT_EQ(font->font_name, "cmr10");
  EXPECT_EQ(font->font_mag, 724);
  EXPECT_EQ(font->decoder, nullptr);
  EXPECT_EQ(read_byte(*dvi_file), 0xab);
}

TEST_F(font_table_test, FontSpaceIsASixthOfTheScaledSizeTruncated) {
  dvi_holds(definition(0, 655365, ten_point, "", "cmr10"));
  define(0);
  ASSERT_NE(defined, nullptr);
  EXPECT_EQ(defined->font_space, 109227);  // 655365 / 6 = 109227.5
}

TEST_F(font_table_test, EntriesAreKeptInOrderAndTheNewestIsCurrent) {
  fixture_font("121/cmr10.pk", "121/cmr10.pk");
  fixture_font("121/cmbx10.pk", "121/cmbx10.pk");
  dvi_holds(definition(0, ten_point, ten_point, "", "cmr10") +
            definition(0, ten_point, ten_point, "", "cmbx10"));
  EXPECT_EQ(define(3), "");
  font_entry* first = defined;
  read_byte(*dvi_file);  // the sentinel
  EXPECT_EQ(define(3), "");
  font_entry* second = defined;
  EXPECT_NE(first, second);
  ASSERT_EQ(fonts.entries.size(), 2u);
  EXPECT_EQ(fonts.entries[0].get(), first);
  EXPECT_EQ(fonts.entries[1].get(), second);
  EXPECT_EQ(second->font_name, "cmbx10");
  // the same number defined again: a lookup finds the newer entry
  document doc;
  testing::stand_in_pictures pictures;
  printing_sink sink(run, epson_9pin_60x72, pictures);
  page_interpreter interpreter{run, fonts, doc, sink, {}, {}};
  interpreter.page.current_font = first;
  select_font(interpreter, 3);
  EXPECT_EQ(interpreter.page.current_font, second);
  release_fonts(fonts);
  EXPECT_TRUE(fonts.entries.empty());
  // Released, the number names no font any more: selecting it ends the run.
  EXPECT_EQ(fresh.error_text_during([&] { EXPECT_THROW(select_font(interpreter, 3), fatal_error); }),
            fatal_text("setfntnm():  font 3 undefined"));
}

TEST_F(font_table_test, AreaAndNameBeyond256CharactersAreHeldWholeAndConsumed) {
  const std::string area = std::string(120, 'a') + "\\" + std::string(129, 'b') + "\\";  // 251 characters
  const std::string name(240, 'n');
  dvi_holds(definition(0, ten_point, ten_point, area, name));
  EXPECT_EQ(define(0), missing(area + name, 603));
  ASSERT_NE(defined, nullptr);
  font_entry& font = *defined;
  EXPECT_EQ(font.area_length, 251);
  EXPECT_EQ(font.name_length, 240);
  EXPECT_EQ(font.font_name, area + name);
  EXPECT_EQ(read_byte(*dvi_file), 0xab);
}

struct mag_case {
  const char* name;
  std::uint32_t s, d, dvi_mag;
  std::int32_t run_magnification;
  std::int32_t font_mag;
  int looked_for_at;  // the family member that names the font file's folder
};

class font_mag_test : public font_table_test, public ::testing::WithParamInterface<mag_case> {};

TEST_P(font_mag_test, ComesFromTheDefinitionTheFileAndTheRun) {
  const mag_case& c = GetParam();
  fonts.scale.dvi_mag = c.dvi_mag;
  settings.run_magnification = c.run_magnification;
  dvi_holds(definition(0, c.s, c.d, "", "cmr10"));
  EXPECT_EQ(define(0), missing("cmr10", c.looked_for_at));
  ASSERT_NE(defined, nullptr);
  EXPECT_EQ(defined->font_mag, c.font_mag);
}

INSTANTIATE_TEST_SUITE_P(
    definitions, font_mag_test,
    ::testing::Values(
        mag_case{"Unmagnified", ten_point, ten_point, 1000, 603, 603, 603},
        mag_case{"ScaledBy1200", 786432, ten_point, 1000, 603, 724, 723},
        mag_case{"RunMagnification724", ten_point, ten_point, 1000, 724, 724, 723},
        mag_case{"RunMagnification1000", ten_point, ten_point, 1000, 1000, 1000, 1000},
        mag_case{"DviMagnification1200", ten_point, ten_point, 1200, 603, 724, 723},
        mag_case{"DviMagnificationSnapped", ten_point, ten_point, 1201, 603, 724, 723},
        mag_case{"Magstep4", 1358954, ten_point, 1000, 603, 1250, 1250},
        mag_case{"HalfMagstep", 717897, ten_point, 1000, 603, 661, 660},
        // 0.5 is the member 0.71999999 / 1.44, a hair below one half: 603 x 0.49999999 + 0.5 truncates to 301
        mag_case{"HalfSize", 327680, ten_point, 1000, 603, 301, 306},
        mag_case{"BothMagnified", 786432, ten_point, 1200, 603, 868, 868},
        mag_case{"DesignSizeZeroIsUnmagnified", ten_point, 0, 1000, 603, 603, 603},
        mag_case{"DesignSizeZeroUnderMagnifiedRun", 786432, 0, 1200, 603, 724, 723},
        // d is signed: a negative design size asks for a magnification above every member
        mag_case{"NegativeDesignSize", ten_point, 0xfff60000u, 1000, 603, 3889, 3925},
        mag_case{"RunMagnificationZero", ten_point, ten_point, 1000, 0, 0, 167}),
    case_name{});

// A font whose file is found nowhere keeps an entry with no decoder and every character at its reset values,
// whatever the entry held before.
TEST_F(font_table_test, LoadingResetsTheCharactersEvenWithoutAFile) {
  font_entry* font = new_font_entry(fonts);
  font->font_name = "cmr10";
  font->scaled_size = font->design_size = ten_point;
  font->hppp = font->min_m = font->max_n = 7;
  font->chars.writable(65).wp = 9;
  font->chars.writable(65).raster_position = 1234;
  font->chars.writable(200).tfm_width = 99;
  font->chars.writable(200).pixel_width = 3;
  EXPECT_EQ(fresh.error_text_during([&] { load_font_file(fonts, *font); }), missing("cmr10", 603));
  EXPECT_EQ(font->decoder, nullptr);
  EXPECT_EQ(font->hppp, 0);
  EXPECT_EQ(font->min_m, 0);
  EXPECT_EQ(font->max_n, 0);
  for (const char_entry& ch : font->chars) {
    EXPECT_EQ(ch.wp, 0);
    EXPECT_EQ(ch.hp, 0);
    EXPECT_EQ(ch.raster_position, -1);
    EXPECT_EQ(ch.tfm_width, 0);
    EXPECT_EQ(ch.pixel_width, 0);
    EXPECT_FALSE(ch.raster);
  }
  EXPECT_EQ(fonts.files.font_file_owner, font);
}

// Two definitions of one font that read the same directory hold one set of records; reading a record leaves
// them shared, and storing a raster gives the definition that stores it records of its own.
TEST_F(font_table_test, SharedRecordsAreCopiedOnlyWhenARasterIsStored) {
  fixture_font("121/cmr10.pk", "121/cmr10.pk");
  dvi_holds(definition(0, ten_point, ten_point, "", "cmr10"));
  EXPECT_EQ(define(0), "");
  font_entry* first = defined;
  dvi_holds(definition(0, ten_point, ten_point, "", "cmr10"));
  EXPECT_EQ(define(1), "");
  font_entry* second = defined;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(first->chars.shared(), nullptr);
  ASSERT_EQ(second->chars.shared(), first->chars.shared());
  const std::int16_t width = second->chars['A'].wp;
  EXPECT_GT(width, 0);
  EXPECT_FALSE(second->chars['A'].raster);
  EXPECT_EQ(second->chars.shared(), first->chars.shared());
  load_character_raster(fonts, *second, 'A');
  EXPECT_NE(second->chars.shared(), first->chars.shared());
  EXPECT_TRUE(second->chars['A'].raster);
  EXPECT_EQ(second->chars['A'].wp, width);
  EXPECT_FALSE(first->chars['A'].raster);
  EXPECT_EQ(first->chars['A'].wp, width);
}

struct format_case {
  const char* name;
  std::string fixture;  // a real font file, copied under the name 121/cmr10.pk
  font_file_format format;
  decoder_routine decoder;
};

class font_format_test : public font_table_test, public ::testing::WithParamInterface<format_case> {};

TEST_P(font_format_test, IsKnownByTheFirstBytesWhateverTheFileIsCalled) {
  const format_case& c = GetParam();
  fixture_font("121/cmr10.pk", c.fixture);
  dvi_holds(definition(0, ten_point, ten_point, "", "cmr10"));
  EXPECT_EQ(define(0), "");
  ASSERT_NE(defined, nullptr);
  EXPECT_EQ(defined->font_format, c.format);
  EXPECT_EQ(defined->decoder, c.decoder);
  EXPECT_EQ(defined->file_name, run.settings.font_directory + R"(121\cmr10.pk)");
  EXPECT_GT(defined->chars['A'].wp, 0);
}

INSTANTIATE_TEST_SUITE_P(
    files, font_format_test,
    ::testing::Values(format_case{"Pk", "121/cmr10.pk", font_file_format::pk, decode_pk_character},
                      format_case{"Gf", "121/cmr10.gf", font_file_format::gf, decode_gf_character},
                      format_case{"Pxl", "603/cmr10.pxl", font_file_format::pxl, decode_pxl_character}),
    case_name{});

// ---------------------------------------------------------------------------------------------------------------
// End to end, with the default font directory fonts/ as a folder of the working directory.

struct tree_run {
  run_result result;
  std::string output;
};

tree_run run_in_tree(const std::vector<std::pair<std::string, std::string>>& files,
                     const std::vector<std::uint8_t>& dvi, std::vector<std::string> switches = {"-q"}) {
  temp_dir dir;
  for (const auto& [place, bytes] : files) write_file(dir / place, bytes);
  write_file(dir / "t.dvi", dvi);
  switches.push_back("t.dvi");
  tree_run run;
  run.result = run_ninepin(dir.path(), switches);
  run.output = read_file(dir / "t.e72");
  return run;
}

std::string fixture(const std::string& name) {
  return read_file(fixture_fonts / name);
}

std::vector<std::uint8_t> one_character(const font_def& font = font_def{}, std::uint8_t c = 'A') {
  dvi_builder b;
  b.bop({1}).fnt(1, font.k).set_char(c).eop();
  return b.finish({font});
}

const std::string cmr10_place = "fonts/121/cmr10.pk";
const std::string not_valid =
    R"(reldfont():  Font file [fonts/121\cmr10.pk] is not a valid GF, PK, or PXL file)";

struct bad_start_case {
  const char* name;
  std::string bytes;
};

class unknown_format_test : public ::testing::TestWithParam<bad_start_case> {};

TEST_P(unknown_format_test, EndsTheRunNamingTheFile) {
  tree_run run = run_in_tree({{cmr10_place, GetParam().bytes}}, one_character());
  EXPECT_EQ(run.result.status, 1);
  EXPECT_EQ(run.result.err, quiet_fatal(not_valid, "0"));
  EXPECT_EQ(run.output, "");
}

INSTANTIATE_TEST_SUITE_P(starts, unknown_format_test,
                         ::testing::Values(bad_start_case{"Empty", ""}, bad_start_case{"Only247", "\xf7"},
                                           bad_start_case{"Pre247Then90", std::string("\xf7\x5a\x00\x00", 4)},
                                           bad_start_case{"Pre247Then247", "\xf7\xf7\x59\x83"},
                                           bad_start_case{"Id1002", std::string("\x00\x00\x03\xea", 4)},
                                           bad_start_case{"Id1001Shifted",
                                                          std::string("\x00\x03\xe9\x00", 4)},
                                           bad_start_case{"Text", "PK font"}),
                         case_name{});

// A start that names a format hands the file to that format's reader; when the reader gives up (it warns why)
// the run ends with the same message.
struct reader_case {
  const char* name;
  std::string bytes;
  std::string reader;  // the prefix of the reader's warning
};

// A PK preamble and one long-form packet for character 300.
std::string pk_with_character_300() {
  std::string pk = "\xf7\x59";
  pk += std::string(1 + 16, '\0');  // no comment; design size, checksum, hppp, vppp
  pk += "\x07";                     // flag byte of the long form
  pk += std::string("\x00\x00\x00\x00\x00\x00\x01\x2c", 8);
  return pk;
}

class rejected_by_reader_test : public ::testing::TestWithParam<reader_case> {};

TEST_P(rejected_by_reader_test, ReaderWarnsThenTheRunEnds) {
  tree_run run = run_in_tree({{cmr10_place, GetParam().bytes}}, one_character());
  EXPECT_EQ(run.result.status, 1);
  const std::string& err = run.result.err;
  std::size_t warning = err.find("\r\n" + GetParam().reader + "  ");
  EXPECT_NE(warning, std::string::npos) << err;
  const std::string tail = fatal_entry(not_valid, "0") + "\r\n";
  ASSERT_GE(err.size(), tail.size());
  EXPECT_NE(err.find(tail), std::string::npos) << err;
  EXPECT_LT(warning, err.find(tail)) << err;
}

INSTANTIATE_TEST_SUITE_P(
    starts, rejected_by_reader_test,
    ::testing::Values(reader_case{"PkCharacterCodeTooBig", pk_with_character_300(), "readpk():"},
                      reader_case{"GfStartCutShort", "\xf7\x83", "readgf():"},
                      reader_case{"PxlIdAlone", std::string("\x00\x00\x03\xe9", 4), "readpxl():"}),
    case_name{});

// The newer of two definitions of one font number is the one its characters come from.
TEST(font_table_run, SecondDefinitionOfAFontNumberWins) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {cmr10_place, fixture("121/cmr10.pk")}, {"fonts/121/cmbx10.pk", fixture("121/cmbx10.pk")}};
  const font_def cmr10{0}, cmbx10{0, 0, ten_point, ten_point, "", "cmbx10"};
  auto page = [] {
    dvi_builder b;
    b.bop({1}).fnt(1, 0).set_char('A').set_char('g').eop();
    return b;
  };
  tree_run twice = run_in_tree(files, page().finish({cmr10, cmbx10}));
  tree_run bold = run_in_tree(files, page().finish({cmbx10}));
  tree_run roman = run_in_tree(files, page().finish({cmr10}));
  EXPECT_EQ(twice.result.status, 0);
  EXPECT_EQ(twice.result.err, "");
  EXPECT_EQ(twice.output, bold.output);
  EXPECT_NE(twice.output, roman.output);
}

// With -p a definition inside the page makes its font current at once, without a font selection.
TEST(font_table_run, DefinitionInsideAPageSelectsTheNewFont) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {cmr10_place, fixture("121/cmr10.pk")}, {"fonts/121/cmbx10.pk", fixture("121/cmbx10.pk")}};
  const font_def cmr10{0}, cmbx10{1, 0, ten_point, ten_point, "", "cmbx10"};
  dvi_builder defined;
  defined.bop({1}).define(cmr10).fnt(1, 0).set_char('A').define(cmbx10).set_char('A').eop();
  dvi_builder selected;
  selected.bop({1}).define(cmr10).fnt(1, 0).set_char('A').define(cmbx10).fnt(1, 1).set_char('A').eop();
  dvi_builder roman;
  roman.bop({1}).define(cmr10).fnt(1, 0).set_char('A').set_char('A').eop();
  tree_run a = run_in_tree(files, defined.finish({cmr10, cmbx10}), {"-q", "-p"});
  tree_run b = run_in_tree(files, selected.finish({cmr10, cmbx10}), {"-q", "-p"});
  tree_run c = run_in_tree(files, roman.finish({cmr10, cmbx10}), {"-q", "-p"});
  EXPECT_EQ(a.result.status, 0);
  EXPECT_EQ(a.result.err, "");
  EXPECT_EQ(a.output, b.output);
  EXPECT_NE(a.output, c.output);
}

// An area and name of more than 256 characters together name the file whole, and the definition after them is
// read in step.
TEST(font_table_run, LongAreaAndNameFindTheirFile) {
  const std::string area = std::string(120, 'a') + "\\" + std::string(129, 'b') + "\\";
  const std::string name(200, 'n');
  const font_def long_one{0, 0, ten_point, ten_point, area, name};
  const font_def after{1, 0, ten_point, ten_point, "", "cmbx10"};
  const std::string place = "121/" + std::string(120, 'a') + "/" + std::string(129, 'b') + "/" + name + ".pk";
  const std::vector<std::pair<std::string, std::string>> files = {
      {place, fixture("121/cmr10.pk")},
      {cmr10_place, fixture("121/cmr10.pk")},
      {"fonts/121/cmbx10.pk", fixture("121/cmbx10.pk")}};
  auto page = [](std::uint32_t first) {
    dvi_builder b;
    b.bop({1}).fnt(1, first).set_char('A').fnt(1, 1).set_char('A').eop();
    return b;
  };
  tree_run run = run_in_tree(files, page(0).finish({long_one, after}));
  tree_run reference = run_in_tree(files, page(0).finish({font_def{0}, after}));
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.result.err, "");
  EXPECT_EQ(run.output, reference.output);
}

// A font found nowhere gives characters that move nothing and print nothing.
TEST(font_table_run, MissingFontCharactersAreInvisibleAndTakeNoRoom) {
  const std::vector<std::pair<std::string, std::string>> files = {{cmr10_place, fixture("121/cmr10.pk")}};
  const font_def cmr10{0}, gone{1, 0, ten_point, ten_point, "", "gone"};
  dvi_builder with;
  with.bop({1}).fnt(1, 1).set_char('W').set_char('W').fnt(1, 0).set_char('A').put_rule(40000, 400000).eop();
  dvi_builder without;
  without.bop({1}).fnt(1, 0).set_char('A').put_rule(40000, 400000).eop();
  tree_run run = run_in_tree(files, with.finish({cmr10, gone}));
  tree_run reference = run_in_tree(files, without.finish({cmr10}));
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.result.err, "[Log file [t.err] created]\r\n" +
                                warning_entry(missing_font("gone", 603, 1), "0") +
                                missing_fonts_entry(1, "t.dvi", "1"));
  EXPECT_EQ(run.output, reference.output);
}

}  // namespace
}  // namespace ninepin
