// The GF reader: the postamble found from the end, the locators, the pre-scan of every box, the commands of a
// character, and bad bytes among them. Hand-made files show single behaviours. What all three readers share
// (checksums, damaged files, gftype's images, the formats against each other) is in font_readers_test.cpp.
#include <gtest/gtest.h>

#include "font_test_support.h"
#include "font_writers.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;
using ninepin::testing::PrintTo;

TEST(read_gf_directory, ReadsPostambleAndLocators) {
  gf_writer w;
  std::size_t at_a = w.character(65, {-1, 4, -2, 6}, cmds({0, 6}));
  std::size_t at_b = w.character(66, {0, 2, 0, 0}, cmds({0, 3}));
  w.char_loc(65, 819200, -65536, 0x0a0000, at_a);  // a later locator of 65 replaces the first
  w.locator_bytes({244, 244});                     // no_op among the locators
  w.char_loc0(66, 12, 0x123456, at_b);
  font_setup setup(w.finish());
  ASSERT_EQ(setup.read(read_gf_directory), 0);
  const font_entry& f = setup.font();
  EXPECT_EQ(f.file_design_size, 10 << 20);
  EXPECT_EQ(f.hppp, static_cast<std::int32_t>(hppp_120_6));
  EXPECT_EQ(f.vppp, static_cast<std::int32_t>(hppp_120_6));
  EXPECT_EQ(f.file_mag, 603);
  EXPECT_EQ(f.min_m, -3);
  EXPECT_EQ(f.max_m, 40);
  EXPECT_EQ(f.min_n, -10);
  EXPECT_EQ(f.max_n, 30);

  const char_entry& a = setup.ch(65);
  EXPECT_EQ(a.raster_position, static_cast<std::int32_t>(at_a));
  EXPECT_EQ(a.dx, 819200);
  EXPECT_EQ(a.dy, -65536);
  EXPECT_EQ(a.pixel_width, 13);    // 12.5 rounds up
  EXPECT_EQ(a.tfm_width, 409600);  // 10/16 of 655360
  // The pre-scan has set the box.
  EXPECT_EQ(a.wp, 6);
  EXPECT_EQ(a.hp, 9);
  EXPECT_EQ(a.xoffp, 1);
  EXPECT_EQ(a.yoffp, 6);

  const char_entry& b = setup.ch(66);
  EXPECT_EQ(b.dx, 786432);  // char_loc0 with dm = 12
  EXPECT_EQ(b.dy, 0);
  EXPECT_EQ(b.pixel_width, 12);
  EXPECT_EQ(b.tfm_width, 745653);  // 0x123456 * 655360 / 2^20 = 745653.75, truncated
  EXPECT_EQ(b.wp, 3);
  EXPECT_EQ(b.hp, 1);
  EXPECT_EQ(b.xoffp, 0);
  EXPECT_EQ(b.yoffp, 0);

  for (int code = 0; code < 256; ++code) {
    if (code == 65 || code == 66) continue;
    EXPECT_EQ(setup.ch(code).raster_position, -1) << code;
  }
}

struct gf_file_case {
  const char* name;
  std::function<std::vector<std::uint8_t>()> make;
  std::string message;  // empty: the file is read
};

class gf_file_test : public ::testing::TestWithParam<gf_file_case> {};

TEST_P(gf_file_test, FindsThePostambleOrSaysWhy) {
  font_setup setup(GetParam().make());
  std::int16_t result = 1;
  std::string err = setup.error_text_during([&] { result = setup.read(read_gf_directory); });
  if (GetParam().message.empty()) {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(setup.ch(7).wp, 8);
  } else {
    EXPECT_EQ(result, -1);
    EXPECT_EQ(err, warning_text(GetParam().message));
  }
}

std::vector<std::uint8_t> bytes_of(std::initializer_list<int> list) {
  return cmds(list);
}

// The file of one_gf_character_file with one byte changed, counted from the end.
std::vector<std::uint8_t> changed_from_end(std::size_t back, std::uint8_t value) {
  auto bytes = one_gf_character_file();
  bytes[bytes.size() - back] = value;
  return bytes;
}

// A postamble whose first locator byte is the file's last byte, so that its code reads past the end. The
// postamble overlaps the trailer: post_post, q, the id byte and the two bytes after it are the last 8 of its
// 36 bytes of parameters, and the third byte after the id, which read_gf_directory does not look at, is a
// char_loc.
std::vector<std::uint8_t> locator_at_the_end() {
  byte_string b;
  b.raw({247, 131, 0});
  std::size_t post = b.size();
  b.u8(248).fill(28, 0);
  b.u8(249).u32(static_cast<std::uint32_t>(post)).u8(131).u8(0).u8(0);
  b.u8(245);
  return b.data();
}

INSTANTIATE_TEST_SUITE_P(
    files, gf_file_test,
    ::testing::Values(gf_file_case{"FourTrailerBytes", [] { return one_gf_character_file(0, 4); }, ""},
                      gf_file_case{"SevenTrailerBytes", [] { return one_gf_character_file(0, 7); }, ""},
                      gf_file_case{"ManyTrailerBytes", [] { return one_gf_character_file(0, 40); }, ""},
                      gf_file_case{"Empty", [] { return bytes_of({}); },
                                   "readgf():  FSEEK() failed--GF font file may be empty"},
                      gf_file_case{"ThreeBytes",
                                   [] {
                                     return bytes_of({247, 131, 0});
                                   },
                                   "readgf():  FSEEK() failed--GF font file may be empty"},
                      gf_file_case{"OnlyTrailerBytes", [] { return std::vector<std::uint8_t>(10, 223); },
                                   "readgf():  FSEEK() failed to find GF font file EOF trailer bytes"},
                      gf_file_case{"WrongIdByte", [] { return changed_from_end(5, 130); },
                                   "readgf():  GF font file ID byte not found"},
                      gf_file_case{"IdByteTooNearTheStart",
                                   [] {
                                     return bytes_of({131, 223, 223, 223, 223});
                                   },
                                   "readgf():  FSEEK() failed to find GF font file POSTPOST byte"},
                      gf_file_case{"WrongPostPostByte", [] { return changed_from_end(10, 250); },
                                   "readgf():  GF font file POSTPOST byte not found"},
                      gf_file_case{"PostamblePointerToACharacter", [] { return changed_from_end(6, 7); },
                                   "readgf():  GF font file POST byte not found"},
                      gf_file_case{"PostamblePointerPastTheEnd", [] { return changed_from_end(9, 0x7f); },
                                   "readgf():  GF font file POST byte not found"},
                      gf_file_case{"LocatorCodeAtTheEnd", locator_at_the_end,
                                   "readgf():  GF font file character number is too big for me"}),
    case_name());

// The commands of one character (code 7) and the rows they hand over. Pictures are rows top first.
struct command_case {
  const char* name;
  gf_box box;
  std::vector<std::uint8_t> commands;
  std::vector<std::string> rows;  // as handed over, in order
  std::vector<int> row_numbers;   // empty: 0, 1, 2, ... one per row
};

class gf_command_test : public ::testing::TestWithParam<command_case> {};

TEST_P(gf_command_test, HandsOverTheRows) {
  const command_case& t = GetParam();
  gf_writer w;
  w.character(7, t.box, t.commands);
  font_setup setup(w.finish());
  std::string err = setup.error_text_during([&] {
    ASSERT_EQ(setup.read(read_gf_directory), 0);
    EXPECT_EQ(setup.decode_recorded(decode_gf_character, 7), 0);
  });
  EXPECT_EQ(err, "");
  const char_entry& ch = setup.ch(7);
  EXPECT_EQ(ch.wp, t.box.max_m - t.box.min_m + 1);
  EXPECT_EQ(ch.hp, t.box.max_n - t.box.min_n + 1);
  EXPECT_EQ(pictures_of(setup.handed_rows(), ch.wp), t.rows);
  std::vector<int> numbers = t.row_numbers;
  if (numbers.empty())
    for (std::size_t r = 0; r < t.rows.size(); ++r) numbers.push_back(static_cast<int>(r));
  EXPECT_EQ(row_numbers_of(setup.handed_rows()), numbers);
  // Pixels beyond the box are dropped: the padding bits and the words past the row stay white.
  int used = ch.wp % 32;
  for (const auto& row : setup.handed_rows()) {
    ASSERT_EQ(row.words.size(), static_cast<std::size_t>(raster_row_words(ch.wp)));
    if (used != 0) {
      EXPECT_EQ(row.words.back() & (0xffffffffu >> used), 0u);
    }
    EXPECT_FALSE(row.set_past_row) << "row " << row.r;
  }
}

const std::string blank8 = "........";

INSTANTIATE_TEST_SUITE_P(
    commands, gf_command_test,
    ::testing::Values(
        // Paint commands alternate colours from white; paint_0 only flips.
        command_case{"PaintD", {0, 7, 0, 0}, cmds({2, 3}), {"..***..."}, {}},
        command_case{"PaintZeroFlips", {0, 7, 0, 0}, cmds({0, 2, 0, 1}), {"***....."}, {}},
        command_case{
            "PaintOneTwoThree", {0, 7, 0, 0}, cmds({64, 3, 65, 0, 2, 66, 0, 0, 1}), {"...**..."}, {}},
        // eoc hands over the current row and blank rows down to the bottom of the box.
        command_case{"EocBlankRows", {0, 7, 0, 3}, cmds({0, 1}), {"*.......", blank8, blank8, blank8}, {}},
        command_case{"Skip0", {0, 7, 0, 2}, cmds({0, 8, 70, 2, 2}), {"********", "..**....", blank8}, {}},
        // skip1 with d = 3 hands over the current row and three blank rows.
        command_case{"Skip1ThreeRows",
                     {0, 7, 0, 5},
                     cmds({0, 8, 71, 3, 0, 8}),
                     {"********", blank8, blank8, blank8, "********", blank8},
                     {}},
        command_case{"Skip2AndSkip3",
                     {0, 7, 0, 4},
                     cmds({0, 8, 72, 0, 1, 0, 8, 73, 0, 0, 1, 0, 1}),
                     {"********", blank8, "********", blank8, "*......."},
                     {}},
        // new_row_k starts the next row black at column min_m + k.
        command_case{"NewRow", {0, 7, 0, 1}, cmds({0, 8, 74 + 2, 3}), {"********", "..***..."}, {}},
        command_case{"NewRow164",
                     {0, 169, 0, 1},
                     cmds({238, 2}),
                     {std::string(170, '.'), std::string(164, '.') + "**" + std::string(4, '.')},
                     {}},
        // Specials between commands are skipped.
        command_case{"SpecialsBetweenCommands",
                     {0, 7, 0, 0},
                     cmds({0,   239, 2, 'a', 'b', 4,   240, 0, 1, 'x', 241, 0,   0, 0,
                           242, 0,   0, 0,   1,   'y', 243, 1, 2, 3,   4,   244, 4}),
                     {"****...."},
                     {}},
        // A box away from the origin: columns count from min_m, rows from max_n down.
        command_case{"ShiftedBox", {-3, 2, 5, 6}, cmds({1, 2, 70, 0, 1}), {".**...", "*....."}, {}},
        // Paint past the right edge of the box: the pixels beyond it are dropped, no message.
        command_case{
            "PaintPastTheRightEdge", {0, 7, 0, 1}, cmds({0, 20, 74 + 6, 5}), {"********", "......**"}, {}},
        command_case{"PaintFarPastTheRowBuffer",
                     {-500, 1500, 0, 0},
                     cmds({0, 66, 0, 0x10, 0}),
                     {std::string(2001, '*')},
                     {}},
        // Rows below the box are not handed over; the commands are read on to eoc.
        command_case{"RowsBelowTheBox",
                     {0, 7, 0, 1},
                     cmds({0, 8, 70, 0, 8, 70, 0, 8, 71, 200, 0, 8, 74, 8}),
                     {"********", "********"},
                     {}},
        command_case{"HugeSkip",
                     {0, 7, 0, 3},
                     cmds({0, 1, 73, 0xff, 0xff, 0xff, 0, 8}),
                     {"*.......", blank8, blank8, blank8},
                     {}}),
    case_name());

// The widest and tallest box within the limits: 2001 x 2001, every pixel black.
TEST(decode_gf_character, LargestBoxWithinTheLimits) {
  gf_writer w;
  std::vector<std::uint8_t> commands = {0, 65, 0x07, 0xd1};  // black, paint2 2001
  for (int r = 1; r < 2001; ++r) commands.insert(commands.end(), {74, 65, 0x07, 0xd1});
  w.character(7, {-500, 1500, -500, 1500}, commands);
  font_setup setup(w.finish());
  ASSERT_EQ(setup.read(read_gf_directory), 0);
  ASSERT_EQ(setup.ch(7).wp, 2001);
  ASSERT_EQ(setup.ch(7).hp, 2001);
  EXPECT_EQ(setup.ch(7).xoffp, 500);
  EXPECT_EQ(setup.ch(7).yoffp, 1500);
  auto rows = setup.decode(decode_gf_character, 7);
  ASSERT_EQ(rows.size(), 2001u);
  std::vector<std::uint32_t> full(62, 0xffffffffu);
  full.push_back(0xffff8000u);  // 2001 = 62 x 32 + 17
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(rows[r].r, static_cast<int>(r));
    EXPECT_EQ(rows[r].words, full) << "row " << r;
  }
}

// Boxes beyond the limits are refused when the pre-scan meets them; the character is never painted.
struct box_case {
  const char* name;
  gf_box box;
};

class gf_box_limit_test : public ::testing::TestWithParam<box_case> {};

TEST_P(gf_box_limit_test, IsRefused) {
  gf_writer w;
  w.character(7, GetParam().box, cmds({0, 1}));
  font_setup setup(w.finish());
  std::int16_t result = 1;
  std::string err = setup.error_text_during([&] { result = setup.read(read_gf_directory); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(err, warning_text("chargf():  GF font file character box too large for me"));
  EXPECT_EQ(setup.ch(7).wp, 0);
  EXPECT_EQ(setup.ch(7).hp, 0);
  err = setup.error_text_during([&] { result = setup.decode_recorded(decode_gf_character, 7); });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(err, warning_text("chargf():  GF font file character box too large for me"));
  EXPECT_TRUE(setup.handed_rows().empty());
}

INSTANTIATE_TEST_SUITE_P(limits, gf_box_limit_test,
                         ::testing::Values(box_case{"MinM", {-501, 0, 0, 0}},
                                           box_case{"MaxM", {0, 1501, 0, 0}},
                                           box_case{"MinN", {0, 0, -501, 0}},
                                           box_case{"MaxN", {0, 0, 0, 1501}},
                                           box_case{"FarOutside", {-70000, 70000, 0, 0}}),
                         case_name());

// max_m < min_m passes the limits and gives an empty character, as does a box whose edges lie far apart the
// other way round.
TEST(decode_gf_character, InvertedBoxGivesAnEmptyCharacter) {
  gf_writer w;
  w.character(7, {5, 2, 0, 3}, cmds({0, 4}));
  w.character(8, {1400, -2000000000, 0, 0}, cmds({0, 4}));
  font_setup setup(w.finish());
  std::string err = setup.error_text_during([&] {
    ASSERT_EQ(setup.read(read_gf_directory), 0);
    EXPECT_EQ(setup.decode_recorded(decode_gf_character, 7), 0);
    EXPECT_EQ(setup.decode_recorded(decode_gf_character, 8), 0);
  });
  EXPECT_EQ(err, "");
  EXPECT_LE(setup.ch(7).wp, 0);
  EXPECT_EQ(setup.ch(7).hp, 4);
  EXPECT_LE(setup.ch(8).wp, 0);
  EXPECT_TRUE(setup.handed_rows().empty());
}

TEST(decode_gf_character, Boc1Box) {
  gf_writer w;
  std::size_t at = w.boc1(7, 4, 6, 1, 1);  // min_m 2, max_m 6, min_n 0, max_n 1
  w.raw(cmds({0, 5, 70, 1, 1})).eoc();
  w.char_loc0(7, 7, 0, at);
  font_setup setup(w.finish());
  ASSERT_EQ(setup.read(read_gf_directory), 0);
  EXPECT_EQ(setup.ch(7).wp, 5);
  EXPECT_EQ(setup.ch(7).hp, 2);
  EXPECT_EQ(setup.ch(7).xoffp, -2);
  EXPECT_EQ(setup.ch(7).yoffp, 1);
  EXPECT_EQ(pictures_of(setup.decode(decode_gf_character, 7), 5),
            (std::vector<std::string>{"*****", ".*..."}));
}

// Specials before the boc are skipped; the locator may point at them.
TEST(decode_gf_character, SpecialsBeforeTheBoc) {
  gf_writer w;
  std::size_t at = w.position();
  w.raw(cmds({239, 3, 'a', 'b', 'c', 243, 0, 0, 0, 9, 244}));
  w.boc(7, -1, {0, 3, 0, 0});
  w.raw(cmds({1, 2})).eoc();
  w.char_loc0(7, 4, 0, at);
  font_setup setup(w.finish());
  ASSERT_EQ(setup.read(read_gf_directory), 0);
  EXPECT_EQ(pictures_of(setup.decode(decode_gf_character, 7), 4), (std::vector<std::string>{".**."}));
}

// The pre-scan of the file warns about character 7, and so does its decoding, which hands over no row.
void expect_refused_at_reading_and_decoding(const std::vector<std::uint8_t>& bytes,
                                            const std::string& message) {
  font_setup setup(bytes);
  const std::string warning = warning_text(message);
  std::string err = setup.error_text_during([&] { ASSERT_EQ(setup.read(read_gf_directory), 0); });
  EXPECT_EQ(err, warning);
  std::int16_t result = 0;
  err = setup.error_text_during([&] { result = setup.decode_recorded(decode_gf_character, 7); });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(err, warning);
  EXPECT_TRUE(setup.handed_rows().empty());
}

// The back chain: the locator of c points at the last boc of c modulo 256.
class gf_back_chain_test : public ::testing::Test {
 protected:
  // A boc of code 7 (box 4 x 1, pixels .**.) behind `others` bocs of 7 + 256 k, each pointing at the one
  // before; the locator points at the last. With `loop`, the first of the others points at itself.
  std::vector<std::uint8_t> chain(int others, bool real_first = true, bool loop = false) {
    gf_writer w;
    std::int32_t previous = -1;
    if (real_first) {
      previous = static_cast<std::int32_t>(w.boc(7, -1, {0, 3, 0, 0}));
      w.raw(cmds({1, 2})).eoc();
    }
    for (int k = 1; k <= others; ++k) {
      std::int32_t here = static_cast<std::int32_t>(w.position());
      w.boc(static_cast<std::uint32_t>(7 + 256 * k), loop && k == 1 ? here : previous, {0, 1, 0, 0});
      w.raw(cmds({0, 2})).eoc();
      previous = here;
    }
    w.char_loc0(7, 4, 0, static_cast<std::size_t>(previous));
    return w.finish();
  }
  void expect_found(const std::vector<std::uint8_t>& bytes) {
    font_setup setup(bytes);
    std::string err = setup.error_text_during([&] {
      ASSERT_EQ(setup.read(read_gf_directory), 0);
      EXPECT_EQ(pictures_of(setup.decode(decode_gf_character, 7), 4), (std::vector<std::string>{".**."}));
    });
    EXPECT_EQ(err, "");
    EXPECT_EQ(setup.ch(7).wp, 4);
  }
  void expect_not_found(const std::vector<std::uint8_t>& bytes) {
    expect_refused_at_reading_and_decoding(
        bytes, "chargf():\tRequested character not found in back chain in GF font file");
  }
};

TEST_F(gf_back_chain_test, FollowsTheBocOfCPlus256) {
  expect_found(chain(1));
}
TEST_F(gf_back_chain_test, FollowsTwoHundredFiftySixOtherBocs) {
  expect_found(chain(256));
}
TEST_F(gf_back_chain_test, MinusOnePointerEndsTheChain) {
  expect_not_found(chain(1, false));
}
TEST_F(gf_back_chain_test, LoopIsGivenUp) {
  expect_not_found(chain(3, false, true));
}
TEST_F(gf_back_chain_test, GivesUpAfterTwoHundredFiftySevenOtherBocs) {
  expect_not_found(chain(257));
}

TEST(decode_gf_character, Boc1OfAnotherCode) {
  gf_writer w;
  std::size_t at = w.boc1(8, 1, 1, 0, 0);
  w.raw(cmds({0, 2})).eoc();
  w.char_loc0(7, 2, 0, at);
  expect_refused_at_reading_and_decoding(w.finish(),
                                         "chargf():\tRequested character not found in GF font file");
}

TEST(decode_gf_character, NotPositionedAtABoc) {
  gf_writer w;
  std::size_t at = w.position();
  w.raw(cmds({0, 2})).eoc();
  w.char_loc0(7, 2, 0, at);
  expect_refused_at_reading_and_decoding(w.finish(),
                                         "chargf():  GF font file not positioned at BOC or BOC1 command");
}

TEST(decode_gf_character, CharacterNotInTheFile) {
  font_setup setup(one_gf_character_file());
  ASSERT_EQ(setup.read(read_gf_directory), 0);
  std::int16_t result = 0;
  std::string err = setup.error_text_during([&] { result = setup.decode_recorded(decode_gf_character, 9); });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(err, warning_text("chargf():  Requested character not found in GF font file"));
}

// A byte that is no command where a command is due: warned about with its value and the position after it,
// or, right after a special, refused by skip_gf_specials as a bad file.
struct stray_byte_case {
  const char* name;
  std::vector<std::uint8_t> commands;  // after boc (at byte 7 of the file), before eoc
  std::string message;                 // "%p" stands for the position of the byte after the stray byte
  bool fatal;
};

class gf_stray_byte_test : public ::testing::TestWithParam<stray_byte_case> {};

TEST_P(gf_stray_byte_test, IsReported) {
  gf_writer w;
  std::size_t at = w.boc(7, -1, {0, 7, 0, 0});
  std::size_t stray_end = w.position() + GetParam().commands.size();
  w.raw(GetParam().commands).eoc();
  w.char_loc0(7, 8, 0, at);
  font_setup setup(w.finish(), backing::file, 0, 655360, "test.gf");
  std::string message = GetParam().message;
  std::size_t p = message.find("%p");
  if (p != std::string::npos) message.replace(p, 2, std::to_string(stray_end));
  call_result result;
  std::string err =
      setup.error_text_during([&] { result = call_guarded([&] { return setup.read(read_gf_directory); }); });
  if (GetParam().fatal) {
    EXPECT_TRUE(result.ended_run);
    EXPECT_EQ(result.value, 1);
    EXPECT_EQ(err, fatal_text(message));
  } else {
    EXPECT_FALSE(result.ended_run);
    EXPECT_EQ(result.value, 0);
    EXPECT_EQ(err, warning_text(message));
    std::int16_t decoded = 0;
    err = setup.error_text_during([&] { decoded = setup.decode_recorded(decode_gf_character, 7); });
    EXPECT_EQ(decoded, -1);
    EXPECT_EQ(err, warning_text(message));
  }
}

INSTANTIATE_TEST_SUITE_P(
    bytes, gf_stray_byte_test,
    ::testing::Values(
        stray_byte_case{"Post",
                        {0, 2, 248},
                        "chargf():  Unexpected byte 248 (0xf8) in GF font file at position %p",
                        false},
        stray_byte_case{
            "CharLoc", {245}, "chargf():  Unexpected byte 245 (0xf5) in GF font file at position %p", false},
        stray_byte_case{
            "CharLoc0", {246}, "chargf():  Unexpected byte 246 (0xf6) in GF font file at position %p", false},
        stray_byte_case{
            "Pre", {1, 247}, "chargf():  Unexpected byte 247 (0xf7) in GF font file at position %p", false},
        stray_byte_case{
            "PostPost", {249}, "chargf():  Unexpected byte 249 (0xf9) in GF font file at position %p", false},
        stray_byte_case{"Undefined255",
                        {255},
                        "chargf():  Unexpected byte 255 (0xff) in GF font file at position %p",
                        false},
        // After a special, post is pushed back and then met as a command.
        stray_byte_case{"PostAfterASpecial",
                        {244, 248},
                        "chargf():  Unexpected byte 248 (0xf8) in GF font file at position %p",
                        false},
        stray_byte_case{
            "CharLocAfterASpecial", {239, 1, 'x', 245}, "skgfspec():  Bad GF font file [test.gf]", true},
        stray_byte_case{"PreAfterNoOp", {244, 247}, "skgfspec():  Bad GF font file [test.gf]", true},
        stray_byte_case{
            "PostPostAfterYyy", {243, 1, 2, 3, 4, 249}, "skgfspec():  Bad GF font file [test.gf]", true},
        stray_byte_case{
            "Undefined250AfterASpecial", {244, 250}, "skgfspec():  Bad GF font file [test.gf]", true},
        // A special whose length runs past the end of the file: what follows reads as byte 255.
        stray_byte_case{"SpecialPastTheEnd",
                        {242, 0x7f, 0xff, 0xff, 0xff},
                        "skgfspec():  Bad GF font file [test.gf]",
                        true}),
    case_name());

}  // namespace
}  // namespace ninepin
