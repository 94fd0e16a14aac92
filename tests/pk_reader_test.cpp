// The PK reader: the directory pass over the packets, the raster decoder in both of its forms, and bad
// packets. Hand-made packets show single behaviours; every PK fixture font decodes cleanly. What all three
// readers share (checksums, damaged files, gftype's images) is in font_readers_test.cpp.
#include <gtest/gtest.h>

#include "font_test_support.h"
#include "font_writers.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;
using ninepin::testing::PrintTo;

TEST(read_pk_directory, ReadsThePreambleIntoTheFont) {
  font_setup setup(pk_writer(0, "a comment of some length").finish());
  setup.font().min_m = setup.font().max_m = setup.font().min_n = setup.font().max_n = 7;
  EXPECT_EQ(setup.read(read_pk_directory), 0);
  EXPECT_EQ(setup.font().file_design_size, 10 << 20);
  EXPECT_EQ(setup.font().hppp, static_cast<std::int32_t>(hppp_120_6));
  EXPECT_EQ(setup.font().vppp, static_cast<std::int32_t>(hppp_120_6));
  EXPECT_EQ(setup.font().file_mag, 603);
  EXPECT_EQ(setup.font().min_m, 0);
  EXPECT_EQ(setup.font().max_m, 0);
  EXPECT_EQ(setup.font().min_n, 0);
  EXPECT_EQ(setup.font().max_n, 0);
  for (const auto& ch : setup.font().chars) EXPECT_EQ(ch.raster_position, -1);
}

// The three header forms fill the same fields; the packet after each is found where its length says.
TEST(read_pk_directory, HeaderFormsFillTheCharacterEntry) {
  pk_writer w;
  pk_glyph a;
  a.code = 65, a.tfm = 0x0a0000, a.dm = 12, a.w = 5, a.h = 3, a.hoff = -1, a.voff = 2, a.raster = {1, 2, 3};
  pk_glyph b;
  b.code = 66, b.tfm = 0x123456, b.dm = 300, b.w = 300, b.h = 2, b.hoff = -300, b.voff = 1000, b.raster = {9};
  pk_glyph c;
  c.tfm = 0x01000000, c.dx = 819200, c.dy = -65536, c.w = 0x10005, c.h = 3, c.hoff = -2, c.voff = 0x7fff0003;
  c.raster = {4, 5};
  pk_glyph d;  // found only if the long packet's length was followed
  d.code = 68, d.w = 7, d.h = 8;
  std::size_t at_a = w.short_packet(a);
  std::size_t at_b = w.extended_packet(b);
  std::size_t at_c = w.long_packet(c, 67);
  std::size_t at_d = w.short_packet(d);
  font_setup setup(w.finish());
  ASSERT_EQ(setup.read(read_pk_directory), 0);

  const char_entry& ea = setup.ch(65);
  EXPECT_EQ(ea.raster_position, static_cast<std::int32_t>(at_a));
  EXPECT_EQ(ea.wp, 5);
  EXPECT_EQ(ea.hp, 3);
  EXPECT_EQ(ea.xoffp, -1);
  EXPECT_EQ(ea.yoffp, 2);
  EXPECT_EQ(ea.tfm_width, 409600);  // 10/16 of 655360
  EXPECT_EQ(ea.dx, 786432);
  EXPECT_EQ(ea.dy, 0);
  EXPECT_EQ(ea.pixel_width, 12);

  const char_entry& eb = setup.ch(66);
  EXPECT_EQ(eb.raster_position, static_cast<std::int32_t>(at_b));
  EXPECT_EQ(eb.wp, 300);
  EXPECT_EQ(eb.hp, 2);
  EXPECT_EQ(eb.xoffp, -300);
  EXPECT_EQ(eb.yoffp, 1000);
  EXPECT_EQ(eb.tfm_width, 745653);  // 0x123456 * 655360 / 2^20 = 745653.75, truncated
  EXPECT_EQ(eb.dx, 300 * 65536);
  EXPECT_EQ(eb.pixel_width, 300);

  const char_entry& ec = setup.ch(67);
  EXPECT_EQ(ec.raster_position, static_cast<std::int32_t>(at_c));
  EXPECT_EQ(ec.wp, 5);  // low 16 bits of 0x10005
  EXPECT_EQ(ec.hp, 3);
  EXPECT_EQ(ec.xoffp, -2);
  EXPECT_EQ(ec.yoffp, 3);  // low 16 bits of 0x7fff0003
  EXPECT_EQ(ec.tfm_width, 10485760);
  EXPECT_EQ(ec.dx, 819200);
  EXPECT_EQ(ec.dy, -65536);
  EXPECT_EQ(ec.pixel_width, 13);  // 12.5 pixels round up

  EXPECT_EQ(setup.ch(68).raster_position, static_cast<std::int32_t>(at_d));
  EXPECT_EQ(setup.ch(68).wp, 7);
  EXPECT_EQ(setup.ch(68).hp, 8);
}

// Flag byte with f & 7 = 5: the packet length is 65536 + pl[2], so the next packet lies past 64 KiB of body.
TEST(read_pk_directory, ExtendedLengthOfFormFiveAddsSixtyFourKibibytes) {
  pk_writer w;
  pk_glyph big;
  big.code = 1, big.w = 4, big.h = 1, big.black_first = true, big.raster = nybbles({4});
  big.padding = 65536 + 100 - 13 - big.raster.size();
  pk_glyph next;
  next.code = 2, next.w = 3, next.h = 1, next.raster = nybbles({1, 1, 1});
  std::size_t at_big = w.extended_packet(big);
  std::size_t at_next = w.short_packet(next);
  std::vector<std::uint8_t> bytes = w.finish();
  ASSERT_EQ(bytes[at_big] & 7, 5);
  font_setup setup(bytes);
  ASSERT_EQ(setup.read(read_pk_directory), 0);
  EXPECT_EQ(setup.ch(2).raster_position, static_cast<std::int32_t>(at_next));
  EXPECT_EQ(setup.ch(2).wp, 3);
  EXPECT_EQ(pictures_of(setup.decode(decode_pk_character, 1), 4), (std::vector<std::string>{"****"}));
  EXPECT_EQ(pictures_of(setup.decode(decode_pk_character, 2), 3), (std::vector<std::string>{".*."}));
}

TEST(read_pk_directory, LaterPacketOfTheSameCodeCounts) {
  pk_writer w;
  pk_glyph first;
  first.code = 9, first.w = 3, first.h = 1, first.raster = nybbles({3});
  pk_glyph second = first;
  second.w = 2, second.black_first = true, second.raster = nybbles({2});
  w.short_packet(first);
  std::size_t at_second = w.short_packet(second);
  font_setup setup(w.finish());
  ASSERT_EQ(setup.read(read_pk_directory), 0);
  EXPECT_EQ(setup.ch(9).raster_position, static_cast<std::int32_t>(at_second));
  EXPECT_EQ(pictures_of(setup.decode(decode_pk_character, 9), 2), (std::vector<std::string>{"**"}));
}

struct pk_bad_file_case {
  const char* name;
  std::function<std::vector<std::uint8_t>()> make;
  std::string message;
  bool fatal;
};

class pk_bad_file_test : public ::testing::TestWithParam<pk_bad_file_case> {};

TEST_P(pk_bad_file_test, GivesItsMessage) {
  font_setup setup(GetParam().make(), backing::file, 0, 655360, "bad.pk");
  call_result result;
  std::string err =
      setup.error_text_during([&] { result = call_guarded([&] { return setup.read(read_pk_directory); }); });
  if (GetParam().fatal) {
    EXPECT_TRUE(result.ended_run);
    EXPECT_EQ(result.value, 1);
    EXPECT_EQ(err, fatal_text(GetParam().message));
  } else {
    EXPECT_FALSE(result.ended_run);
    EXPECT_EQ(result.value, -1);
    EXPECT_EQ(err, warning_text(GetParam().message));
  }
}

std::vector<std::uint8_t> preamble_then(std::initializer_list<int> bytes) {
  pk_writer w;
  w.raw(bytes);
  return w.finish(false);
}

INSTANTIATE_TEST_SUITE_P(
    files, pk_bad_file_test,
    ::testing::Values(
        pk_bad_file_case{"Empty", [] { return std::vector<std::uint8_t>{}; },
                         "readpk():  PK font file does not start with PRE byte", false},
        pk_bad_file_case{"NoPreByte",
                         [] {
                           return std::vector<std::uint8_t>{246, 89, 0};
                         },
                         "readpk():  PK font file does not start with PRE byte", false},
        pk_bad_file_case{"GfIdentification",
                         [] {
                           return std::vector<std::uint8_t>{247, 131, 0};
                         },
                         "readpk():  PK font file PRE byte not followed by ID byte", false},
        // The file ends right after a short-form flag byte and its length: the code reads as all ones.
        pk_bad_file_case{"EndsBeforeTheCode",
                         [] {
                           return preamble_then({0xd0, 9});
                         },
                         "readpk():  PK font file character number is too big for me", false},
        pk_bad_file_case{"EndsInsideExtendedLength",
                         [] {
                           return preamble_then({0xd4, 0});
                         },
                         "readpk():  PK font file character number is too big for me", false},
        pk_bad_file_case{"LongFormCode256",
                         [] {
                           pk_writer w;
                           pk_glyph g;
                           w.long_packet(g, 256);
                           return w.finish();
                         },
                         "readpk():  PK font file character number is too big for me", false},
        pk_bad_file_case{"EndsBeforePost", [] { return preamble_then({}); },
                         "skpkspec():  Bad PK font file [bad.pk]", true},
        pk_bad_file_case{"PreBetweenPackets",
                         [] {
                           return preamble_then({247, 245});
                         },
                         "skpkspec():  Bad PK font file [bad.pk]", true},
        pk_bad_file_case{"Byte248",
                         [] {
                           return preamble_then({248, 245});
                         },
                         "skpkspec():  Bad PK font file [bad.pk]", true},
        pk_bad_file_case{"Byte255",
                         [] {
                           return preamble_then({255, 245});
                         },
                         "skpkspec():  Bad PK font file [bad.pk]", true},
        pk_bad_file_case{"Byte250AfterASpecial",
                         [] {
                           return preamble_then({240, 1, 'x', 250, 245});
                         },
                         "skpkspec():  Bad PK font file [bad.pk]", true}),
    case_name());

// Specials before the first packet and between packets are passed over, whatever their form.
struct special_case {
  const char* name;
  std::vector<std::uint8_t> bytes;
};

class pk_special_test : public ::testing::TestWithParam<special_case> {};

TEST_P(pk_special_test, IsSkipped) {
  pk_writer w;
  pk_glyph a;
  a.code = 1, a.w = 2, a.h = 1, a.black_first = true, a.raster = nybbles({2});
  pk_glyph b;
  b.code = 2, b.w = 3, b.h = 1, b.raster = nybbles({1, 2});
  for (std::uint8_t byte : GetParam().bytes) w.raw({byte});
  std::size_t at_a = w.short_packet(a);
  for (std::uint8_t byte : GetParam().bytes) w.raw({byte});
  std::size_t at_b = w.short_packet(b);
  for (std::uint8_t byte : GetParam().bytes) w.raw({byte});
  font_setup setup(w.finish());
  std::string err;
  std::int16_t result = 1;
  err = setup.error_text_during([&] { result = setup.read(read_pk_directory); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(err, "");
  EXPECT_EQ(setup.ch(1).raster_position, static_cast<std::int32_t>(at_a));
  EXPECT_EQ(setup.ch(2).raster_position, static_cast<std::int32_t>(at_b));
  EXPECT_EQ(pictures_of(setup.decode(decode_pk_character, 2), 3), (std::vector<std::string>{".**"}));
}

INSTANTIATE_TEST_SUITE_P(specials, pk_special_test,
                         ::testing::Values(special_case{"Xxx1", {240, 3, 'a', 'b', 'c'}},
                                           special_case{"Xxx2", {241, 0, 2, 245, 247}},
                                           special_case{"Xxx3", {242, 0, 0, 1, 255}},
                                           special_case{"Xxx4", {243, 0, 0, 0, 2, 1, 2}},
                                           special_case{"Yyy", {244, 247, 248, 249, 250}},
                                           special_case{"NoOp", {246}},
                                           special_case{"Several", {246, 240, 0, 244, 1, 2, 3, 4, 246}}),
                         case_name());

// Rasters of both forms, decoded from hand-packed bytes. Pictures are rows top first, '*' black.
struct raster_case {
  const char* name;
  pk_glyph glyph;
  std::vector<std::string> rows;  // as handed over, in order
  std::vector<int> row_numbers;   // empty: 0, 1, 2, ... one per row
  std::int16_t result;
  std::string warning;
};

pk_glyph glyph(int dyn_f, bool black_first, std::uint32_t w, std::uint32_t h,
               std::vector<std::uint8_t> raster) {
  pk_glyph g;
  g.code = 42, g.dyn_f = dyn_f, g.black_first = black_first, g.w = w, g.h = h, g.raster = std::move(raster);
  return g;
}

std::vector<std::uint8_t> repeated(std::size_t n, std::uint8_t b) {
  return std::vector<std::uint8_t>(n, b);
}

class pk_raster_test : public ::testing::TestWithParam<raster_case> {};

TEST_P(pk_raster_test, HandsOverTheRows) {
  const raster_case& t = GetParam();
  font_setup setup(one_packet_file(t.glyph));
  ASSERT_EQ(setup.read(read_pk_directory), 0);
  std::vector<handed_row> rows;
  std::int16_t result = 1;
  std::string err = setup.error_text_during([&] {
    setup.handed_rows().clear();
    result = setup.decode_recorded(decode_pk_character, 42);
    rows = setup.handed_rows();
  });
  EXPECT_EQ(result, t.result);
  EXPECT_EQ(err, t.warning.empty() ? "" : warning_text(t.warning));
  EXPECT_EQ(pictures_of(rows, static_cast<int>(t.glyph.w)), t.rows);
  std::vector<int> numbers = t.row_numbers;
  if (numbers.empty())
    for (std::size_t r = 0; r < t.rows.size(); ++r) numbers.push_back(static_cast<int>(r));
  EXPECT_EQ(row_numbers_of(rows), numbers);
  // Nothing beyond the character's width is ever set, in the words handed over or past them.
  for (const auto& row : rows) {
    EXPECT_EQ(row.words.size(), (t.glyph.w + 31) / 32);
    EXPECT_FALSE(row.set_past_row) << "row " << row.r;
  }
}

const std::string dots32(32, '.');
const std::string stars32(32, '*');

INSTANTIATE_TEST_SUITE_P(
    rasters, pk_raster_test,
    ::testing::Values(
        // Bitmap form (dyn_f 14): rows run on without filler bits, so the second row starts mid-byte.
        raster_case{"BitmapFiveWide",
                    glyph(14, false, 5, 3, bit_string("10101 01010 11111")),
                    {"*.*.*", ".*.*.", "*****"},
                    {},
                    0,
                    ""},
        raster_case{"BitmapThirtyThreeWide",
                    glyph(14, false, 33, 2,
                          bit_string("1" + std::string(31, '0') + "1" + "0" + std::string(31, '1') + "0")),
                    {"*" + std::string(31, '.') + "*", "." + std::string(31, '*') + "."},
                    {},
                    0,
                    ""},
        raster_case{"BitmapTwelveWide",
                    glyph(14, true, 12, 2, bit_string("110000000011 001111111100")),
                    {"**........**", "..********.."},
                    {},
                    0,
                    ""},
        // Run-count form: a run that passes the end of a row goes on in the next row in the same colour.
        raster_case{"RunsAcrossRows",
                    glyph(13, false, 5, 3, nybbles({2, 6, 4, 3})),
                    {"..***", "***..", "..***"},
                    {},
                    0,
                    ""},
        // 30 white (a three-nybble number), 6 black across the word boundary, 4 white.
        raster_case{"RunAcrossWordBoundary",
                    glyph(13, false, 40, 1, nybbles({0, 2, 0, 6, 4})),
                    {std::string(30, '.') + "******" + "...."},
                    {},
                    0,
                    ""},
        // dyn_f 1: one-nybble numbers up to 1, two-nybble numbers above: 20 black, 1 white, 19 black.
        raster_case{"TwoNybbleNumbers",
                    glyph(1, true, 20, 2, nybbles({3, 2, 1, 3, 1})),
                    {std::string(20, '*'), "." + std::string(19, '*')},
                    {},
                    0,
                    ""},
        // Full rows of a 64-pixel character: whole words in one run.
        raster_case{"WholeWords",
                    glyph(13, true, 64, 2, nybbles({0, 4, 2, 0, 4, 2})),
                    {stars32 + stars32, dots32 + dots32},
                    {},
                    0,
                    ""},
        // Nybble 15 repeats the row being filled once: black 1, [15], white 2, black 1 + 4.
        raster_case{
            "RepeatOnce", glyph(13, true, 4, 3, nybbles({1, 15, 2, 5})), {"*..*", "*..*", "****"}, {}, 0, ""},
        // Nybble 14 and a number n repeat it n times.
        raster_case{"RepeatThreeTimes",
                    glyph(13, false, 4, 5, nybbles({1, 14, 3, 2, 1, 4})),
                    {".**.", ".**.", ".**.", ".**.", "****"},
                    {},
                    0,
                    ""},
        // A second repeat count in the same row replaces the first.
        raster_case{"LaterRepeatCountReplaces",
                    glyph(13, true, 4, 4, nybbles({1, 15, 2, 14, 2, 1, 4})),
                    {"*..*", "*..*", "*..*", "...."},
                    {},
                    0,
                    ""},
        // A repeat that would reach past the last row stops there, without complaint.
        raster_case{
            "RepeatPastTheLastRow", glyph(13, true, 4, 2, nybbles({14, 5, 4})), {"****", "****"}, {}, 0, ""},
        raster_case{"MoreBitsThanRequired",
                    glyph(13, true, 4, 1, nybbles({6})),
                    {"****"},
                    {},
                    -1,
                    "charpk():  Bad PK font file--more bits than required"},
        // A count far beyond the raster: every row is handed over, then the excess is reported.
        raster_case{"HugeRunCount",
                    glyph(13, true, 4, 3, nybbles({0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0})),
                    {"****", "****", "****"},
                    {},
                    -1,
                    "charpk():  Bad PK font file--more bits than required"},
        raster_case{"RepeatMarkerAfterRepeatMarker",
                    glyph(13, true, 4, 2, nybbles({15, 15, 4, 4})),
                    {},
                    {},
                    -1,
                    "charpk():  Bad PK font file--repeat count inside a repeat count"},
        raster_case{"RepeatMarkerAsRepeatCount",
                    glyph(13, true, 4, 2, nybbles({14, 15, 4, 4})),
                    {},
                    {},
                    -1,
                    "charpk():  Bad PK font file--repeat count inside a repeat count"},
        raster_case{"RepeatMarkerAfterTheFirstRow",
                    glyph(13, true, 4, 3, nybbles({4, 14, 14, 1})),
                    {"****"},
                    {},
                    -1,
                    "charpk():  Bad PK font file--repeat count inside a repeat count"},
        // Thousands of markers in a row: refused at the second, never nested deeper.
        raster_case{"LongStreamOfMarkers",
                    glyph(13, true, 4, 2, repeated(5000, 0xee)),
                    {},
                    {},
                    -1,
                    "charpk():  Bad PK font file--repeat count inside a repeat count"},
        // The widest character the row buffer holds: 2016 black, then 2016 white.
        raster_case{"WidestCharacter",
                    glyph(13, true, 2016, 2, nybbles({0, 0, 7, 14, 2, 0, 0, 7, 14, 2})),
                    {std::string(2016, '*'), std::string(2016, '.')},
                    {},
                    0,
                    ""}),
    case_name());

// A character one pixel wider than the row buffer is refused before any of it is read.
TEST(decode_pk_character, RefusesCharactersWiderThanTheRowBuffer) {
  pk_writer w;
  pk_glyph g = glyph(13, true, 2017, 1, nybbles({0, 0, 7, 14, 3}));
  w.extended_packet(g);
  font_setup setup(w.finish(), backing::file, 0, 655360, "wide.pk");
  ASSERT_EQ(setup.read(read_pk_directory), 0);
  ASSERT_EQ(setup.ch(42).wp, 2017);
  std::int16_t result = 0;
  std::string err = setup.error_text_during([&] { result = setup.decode_recorded(decode_pk_character, 42); });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(
      err,
      warning_text("charpk():  Character 42 of PK font file [wide.pk] is 2017 pixels wide, more than 2016"));
  EXPECT_TRUE(setup.handed_rows().empty());
}

TEST(decode_pk_character, CharacterWithoutPixelsReadsNothing) {
  pk_glyph g = glyph(13, true, 0, 5, nybbles({1}));
  font_setup setup(one_packet_file(g));
  ASSERT_EQ(setup.read(read_pk_directory), 0);
  long before = tell_stream(setup.file());
  EXPECT_EQ(setup.decode_recorded(decode_pk_character, 42), 0);
  EXPECT_EQ(tell_stream(setup.file()), before);
  EXPECT_TRUE(setup.handed_rows().empty());
  // A code the file lacks has wp = hp = 0 and behaves the same.
  EXPECT_EQ(setup.decode_recorded(decode_pk_character, 43), 0);
  EXPECT_TRUE(setup.handed_rows().empty());
}

TEST(decode_pk_character, CharacterNotInTheFileIsWarnedAbout) {
  font_setup setup(one_packet_file(glyph(13, true, 4, 1, nybbles({4}))));
  ASSERT_EQ(setup.read(read_pk_directory), 0);
  setup.ch(100).wp = 3;
  setup.ch(100).hp = 3;
  std::int16_t result = 0;
  std::string err =
      setup.error_text_during([&] { result = setup.decode_recorded(decode_pk_character, 100); });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(err, warning_text("charpk():  Requested character not found in PK font file"));
  EXPECT_TRUE(setup.handed_rows().empty());
}

// A raster that runs into the end of the file reads bytes of all ones; decoding still ends. The packet here
// has no raster at all, and the entry is set by hand: the position of a file that was cut short after it was
// read (the font file cache reopens files by name). A flag byte of 248 gives dyn_f 15, whose nybbles 14 and
// 15 are plain counts.
struct end_of_file_case {
  const char* name;
  int dyn_f;
  std::int16_t result;
  std::string warning;
};

class pk_end_of_file_test : public ::testing::TestWithParam<end_of_file_case> {};

TEST_P(pk_end_of_file_test, DecodingEnds) {
  // A packet header and no raster at all: 20 x 31 pixels to be read from beyond the end.
  byte_string bytes;
  bytes.u8(static_cast<std::uint32_t>(GetParam().dyn_f * 16 + 8))
      .u8(8)
      .u8(42)
      .u24(0)
      .u8(0)
      .u8(20)
      .u8(31)
      .u8(0)
      .u8(0);
  font_setup setup(bytes.data());
  char_entry& ch = setup.ch(42);
  ch.wp = 20, ch.hp = 31, ch.raster_position = 0;
  std::int16_t result = 0;
  std::string err = setup.error_text_during([&] { result = setup.decode_recorded(decode_pk_character, 42); });
  EXPECT_EQ(result, GetParam().result);
  EXPECT_EQ(err, GetParam().warning.empty() ? "" : warning_text(GetParam().warning));
  EXPECT_LE(setup.handed_rows().size(), 31u);
  for (const auto& row : setup.handed_rows()) EXPECT_LT(row.r, 31);
}

INSTANTIATE_TEST_SUITE_P(
    truncated, pk_end_of_file_test,
    ::testing::Values(
        // All-ones bits: every row black.
        end_of_file_case{"Bitmap", 14, 0, ""},
        // Nybble 15 twice: a repeat marker where the number after one is due.
        end_of_file_case{"RepeatMarkers", 13, -1,
                         "charpk():  Bad PK font file--repeat count inside a repeat count"},
        // Runs of 15: 620 pixels are not a multiple of 15, so the last run overshoots.
        end_of_file_case{"PlainCounts", 15, -1, "charpk():  Bad PK font file--more bits than required"}),
    case_name());

// Every character of every PK fixture decodes without a warning, one row for each row of its box.
class pk_real_font_test : public ::testing::TestWithParam<real_font> {};

TEST_P(pk_real_font_test, EveryCharacterDecodesCleanly) {
  const real_font& f = GetParam();
  font_setup setup(font_fixture(f.pk), 0, design_size_of(f.name));
  ASSERT_TRUE(setup.opened());
  std::string err = setup.error_text_during([&] {
    ASSERT_EQ(setup.read(read_pk_directory), 0);
    int decoded = 0;
    for (int code = 0; code < 256; ++code) {
      const char_entry& ch = setup.ch(code);
      if (ch.wp <= 0 || ch.hp <= 0) continue;
      auto rows = setup.decode(decode_pk_character, code);
      ASSERT_EQ(rows.size(), static_cast<std::size_t>(ch.hp)) << "character " << code;
      ++decoded;
    }
    EXPECT_GT(decoded, 100);
  });
  EXPECT_EQ(err, "");
}

INSTANTIATE_TEST_SUITE_P(fixtures, pk_real_font_test, ::testing::ValuesIn(real_fonts), font_name());

}  // namespace
}  // namespace ninepin
