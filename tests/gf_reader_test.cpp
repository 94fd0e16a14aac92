// The GF reader: the postamble found from the end, the locators, the pre-scan of every box, the commands of a
// character, and damaged files. Hand-made files show single behaviours; the fonts made by mf are decoded
// whole and compared with gftype's images of them and with their PK and PXL twins.
#include <gtest/gtest.h>

#include "font_test_support.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

constexpr std::uint32_t hppp_120_6 = 109362;  // 120.6 dpi: 120.6 / 72.27 pixels per point, times 65536

// A box in GF coordinates.
struct gf_box {
  std::int32_t min_m, max_m, min_n, max_n;
};

// A GF file written command by command; finish() appends the postamble with the locators and the trailer.
class gf_writer {
 public:
  gf_writer() { b_.raw({247, 131, 4}).text("test"); }
  std::size_t position() const { return b_.size(); }
  std::size_t boc(std::uint32_t code, std::int32_t back_pointer, gf_box box) {
    std::size_t at = b_.size();
    b_.u8(67).u32(code).s32(back_pointer).s32(box.min_m).s32(box.max_m).s32(box.min_n).s32(box.max_n);
    return at;
  }
  std::size_t boc1(std::uint32_t code, std::uint32_t del_m, std::uint32_t max_m, std::uint32_t del_n,
                   std::uint32_t max_n) {
    std::size_t at = b_.size();
    b_.u8(68).u8(code).u8(del_m).u8(max_m).u8(del_n).u8(max_n);
    return at;
  }
  gf_writer& raw(const std::vector<std::uint8_t>& bytes) {
    b_.raw(bytes);
    return *this;
  }
  gf_writer& eoc() {
    b_.u8(69);
    return *this;
  }
  // A character: boc (back pointer -1), its commands, eoc, and a char_loc0 locator with dm = wp.
  std::size_t character(int code, gf_box box, const std::vector<std::uint8_t>& commands) {
    std::size_t at = boc(static_cast<std::uint32_t>(code), -1, box);
    raw(commands).eoc();
    char_loc0(code, 5, 0x100000, at);
    return at;
  }
  gf_writer& char_loc(int code, std::int32_t dx, std::int32_t dy, std::uint32_t w, std::size_t p) {
    locators_.u8(245)
        .u8(static_cast<std::uint32_t>(code))
        .s32(dx)
        .s32(dy)
        .u32(w)
        .s32(static_cast<std::int32_t>(p));
    return *this;
  }
  gf_writer& char_loc0(int code, std::uint32_t dm, std::uint32_t w, std::size_t p) {
    locators_.u8(246).u8(static_cast<std::uint32_t>(code)).u8(dm).u32(w).s32(static_cast<std::int32_t>(p));
    return *this;
  }
  gf_writer& locator_bytes(std::initializer_list<int> bytes) {
    locators_.raw(bytes);
    return *this;
  }
  std::vector<std::uint8_t> finish(std::uint32_t checksum = 0, std::size_t trailer_bytes = 4) {
    std::size_t post = b_.size();
    b_.u8(248).u32(0).u32(10u << 20).u32(checksum).u32(hppp_120_6).u32(hppp_120_6);
    b_.s32(-3).s32(40).s32(-10).s32(30);
    b_.raw(locators_.data()).u8(249).u32(static_cast<std::uint32_t>(post)).u8(131).fill(trailer_bytes, 223);
    return b_.data();
  }

 private:
  byte_string b_;
  byte_string locators_;
};

std::vector<std::uint8_t> cmds(std::initializer_list<int> bytes) {
  std::vector<std::uint8_t> out;
  for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

// A file with one ordinary character, code 7, 8 x 4 pixels.
std::vector<std::uint8_t> one_character_file(std::uint32_t checksum = 0, std::size_t trailer_bytes = 4) {
  gf_writer w;
  w.character(7, {0, 7, 0, 3}, cmds({0, 8}));
  return w.finish(checksum, trailer_bytes);
}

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

void PrintTo(const gf_file_case& c, std::ostream* os) {
  *os << c.name;
}

class gf_file_test : public ::testing::TestWithParam<gf_file_case> {};

TEST_P(gf_file_test, FindsThePostambleOrSaysWhy) {
  font_setup setup(GetParam().make());
  std::int16_t result = 1;
  std::string err = stderr_of([&] { result = setup.read(read_gf_directory); });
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

// The file of one_character_file with one byte changed, counted from the end.
std::vector<std::uint8_t> changed_from_end(std::size_t back, std::uint8_t value) {
  auto bytes = one_character_file();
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
    ::testing::Values(gf_file_case{"FourTrailerBytes", [] { return one_character_file(0, 4); }, ""},
                      gf_file_case{"SevenTrailerBytes", [] { return one_character_file(0, 7); }, ""},
                      gf_file_case{"ManyTrailerBytes", [] { return one_character_file(0, 40); }, ""},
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

struct checksum_case {
  const char* name;
  std::uint32_t dvi;
  std::uint32_t file;
  bool warns;
};

void PrintTo(const checksum_case& c, std::ostream* os) {
  *os << c.name;
}

class gf_checksum_test : public ::testing::TestWithParam<checksum_case> {};

TEST_P(gf_checksum_test, WarnsOnlyWhenBothAreSetAndDiffer) {
  font_setup setup(one_character_file(GetParam().file), backing::file, GetParam().dvi, 655360, "cmr10.gf");
  std::int16_t result = 1;
  std::string err = stderr_of([&] { result = setup.read(read_gf_directory); });
  EXPECT_EQ(result, 0);
  if (GetParam().warns) {
    EXPECT_EQ(err,
              warning_text("readgf():  font [cmr10.gf] has checksum = 10#0305419896 [16#12345678] "
                           "[8#02215053170] different from DVI checksum = 10#2596069104 [16#9abcdef0] "
                           "[8#23257157360].  TeX preloaded .fmt file is probably out-of-date with respect "
                           "to new fonts."));
  } else {
    EXPECT_EQ(err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(checksums, gf_checksum_test,
                         ::testing::Values(checksum_case{"Different", 0x9abcdef0, 0x12345678, true},
                                           checksum_case{"Same", 0x12345678, 0x12345678, false},
                                           checksum_case{"DviZero", 0, 0x12345678, false},
                                           checksum_case{"FileZero", 0x9abcdef0, 0, false}),
                         case_name());

// The commands of one character (code 7) and the rows they hand over. Pictures are rows top first.
struct command_case {
  const char* name;
  gf_box box;
  std::vector<std::uint8_t> commands;
  std::vector<std::string> rows;  // as handed over, in order
  std::vector<int> row_numbers;   // empty: 0, 1, 2, ... one per row
};

void PrintTo(const command_case& c, std::ostream* os) {
  *os << c.name;
}

class gf_command_test : public ::testing::TestWithParam<command_case> {};

TEST_P(gf_command_test, HandsOverTheRows) {
  const command_case& t = GetParam();
  gf_writer w;
  w.character(7, t.box, t.commands);
  font_setup setup(w.finish());
  std::string err = stderr_of([&] {
    ASSERT_EQ(setup.read(read_gf_directory), 0);
    setup.rasters().row_buffer.fill(0);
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
  }
  for (std::size_t k = static_cast<std::size_t>(raster_row_words(ch.wp));
       k < setup.rasters().row_buffer.size(); ++k)
    EXPECT_EQ(setup.rasters().row_buffer[k], 0u);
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

void PrintTo(const box_case& c, std::ostream* os) {
  *os << c.name;
}

class gf_box_limit_test : public ::testing::TestWithParam<box_case> {};

TEST_P(gf_box_limit_test, IsRefused) {
  gf_writer w;
  w.character(7, GetParam().box, cmds({0, 1}));
  font_setup setup(w.finish());
  std::int16_t result = 1;
  std::string err = stderr_of([&] { result = setup.read(read_gf_directory); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(err, warning_text("chargf():  GF font file character box too large for me"));
  EXPECT_EQ(setup.ch(7).wp, 0);
  EXPECT_EQ(setup.ch(7).hp, 0);
  err = stderr_of([&] { result = setup.decode_recorded(decode_gf_character, 7); });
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
  std::string err = stderr_of([&] {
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
    std::string err = stderr_of([&] {
      ASSERT_EQ(setup.read(read_gf_directory), 0);
      EXPECT_EQ(pictures_of(setup.decode(decode_gf_character, 7), 4), (std::vector<std::string>{".**."}));
    });
    EXPECT_EQ(err, "");
    EXPECT_EQ(setup.ch(7).wp, 4);
  }
  void expect_not_found(const std::vector<std::uint8_t>& bytes) {
    font_setup setup(bytes);
    std::string err = stderr_of([&] { ASSERT_EQ(setup.read(read_gf_directory), 0); });
    const std::string warning =
        warning_text("chargf():\tRequested character not found in back chain in GF font file");
    EXPECT_EQ(err, warning);
    std::int16_t result = 0;
    err = stderr_of([&] { result = setup.decode_recorded(decode_gf_character, 7); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(err, warning);
    EXPECT_TRUE(setup.handed_rows().empty());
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
  font_setup setup(w.finish());
  const std::string warning = warning_text("chargf():\tRequested character not found in GF font file");
  std::string err = stderr_of([&] { ASSERT_EQ(setup.read(read_gf_directory), 0); });
  EXPECT_EQ(err, warning);
  std::int16_t result = 0;
  err = stderr_of([&] { result = setup.decode_recorded(decode_gf_character, 7); });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(err, warning);
}

TEST(decode_gf_character, NotPositionedAtABoc) {
  gf_writer w;
  std::size_t at = w.position();
  w.raw(cmds({0, 2})).eoc();
  w.char_loc0(7, 2, 0, at);
  font_setup setup(w.finish());
  const std::string warning = warning_text("chargf():  GF font file not positioned at BOC or BOC1 command");
  std::string err = stderr_of([&] { ASSERT_EQ(setup.read(read_gf_directory), 0); });
  EXPECT_EQ(err, warning);
  std::int16_t result = 0;
  err = stderr_of([&] { result = setup.decode_recorded(decode_gf_character, 7); });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(err, warning);
}

TEST(decode_gf_character, CharacterNotInTheFile) {
  font_setup setup(one_character_file());
  ASSERT_EQ(setup.read(read_gf_directory), 0);
  std::int16_t result = 0;
  std::string err = stderr_of([&] { result = setup.decode_recorded(decode_gf_character, 9); });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(err, warning_text("chargf():  Requested character not found in GF font file"));
}

// Without a callback the commands are walked to eoc and the row buffer is not touched.
TEST(decode_gf_character, WithoutCallbackLeavesTheRowBufferAlone) {
  font_setup setup(one_character_file());
  ASSERT_EQ(setup.read(read_gf_directory), 0);
  setup.rasters().row_buffer.fill(0x5a5a5a5au);
  EXPECT_EQ(setup.decode_without_callback(decode_gf_character, 7), 0);
  for (std::uint32_t word : setup.rasters().row_buffer) EXPECT_EQ(word, 0x5a5a5a5au);
}

// A byte that is no command where a command is due: warned about with its value and the position after it,
// or, right after a special, refused by skip_gf_specials as a bad file.
struct stray_byte_case {
  const char* name;
  std::vector<std::uint8_t> commands;  // after boc (at byte 7 of the file), before eoc
  std::string message;                 // "%p" stands for the position of the byte after the stray byte
  bool fatal;
};

void PrintTo(const stray_byte_case& c, std::ostream* os) {
  *os << c.name;
}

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
  std::string err = stderr_of([&] { result = call_guarded([&] { return setup.read(read_gf_directory); }); });
  if (GetParam().fatal) {
    EXPECT_TRUE(result.ended_run);
    EXPECT_EQ(result.value, 1);
    EXPECT_EQ(err, fatal_text(message));
  } else {
    EXPECT_FALSE(result.ended_run);
    EXPECT_EQ(result.value, 0);
    EXPECT_EQ(err, warning_text(message));
    std::int16_t decoded = 0;
    err = stderr_of([&] { decoded = setup.decode_recorded(decode_gf_character, 7); });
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

// Every character of the fonts mf made, against gftype's images of the same files.
class gf_oracle_font_test : public ::testing::TestWithParam<real_font> {};

TEST_P(gf_oracle_font_test, GlyphsMatchGftypeImages) {
  const real_font& f = GetParam();
  auto images = read_gftype_images(std::string(f.name) + ".txt");
  ASSERT_FALSE(images.empty());
  font_setup setup(font_fixture(f.gf), 0, design_size_of(f.name));
  ASSERT_TRUE(setup.opened());
  ASSERT_EQ(setup.read(read_gf_directory), 0);
  int compared = 0;
  for (const auto& [code, image] : images) {
    const char_entry& ch = setup.ch(code);
    SCOPED_TRACE("character " + std::to_string(code));
    auto rows = setup.decode(decode_gf_character, code);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(ch.hp));
    for (int r = 0; r < ch.hp; ++r) EXPECT_EQ(rows[static_cast<std::size_t>(r)].r, r);
    EXPECT_EQ(pixels_of(ch, rows), image.black);
    // gftype prints the box from its left column and top row; it leaves out blank rows at the bottom and
    // blank columns at the right.
    EXPECT_EQ(-ch.xoffp, image.min_m);
    EXPECT_EQ(ch.yoffp, image.max_n);
    EXPECT_LE(ch.yoffp - ch.hp + 1, image.lowest_n);
    EXPECT_GE(ch.wp - ch.xoffp - 1, image.max_ink_m);
    ++compared;
  }
  EXPECT_EQ(compared, 128);
}

INSTANTIATE_TEST_SUITE_P(fixtures, gf_oracle_font_test, ::testing::ValuesIn(fonts_with_oracle()),
                         font_name());

// Every font in all three formats: the same pixels in the same places, and the same metrics where the
// formats carry the same ones.
class font_formats_test : public ::testing::TestWithParam<real_font> {};

struct decoded_font {
  std::array<char_entry, 256> chars;
  std::array<pixel_set, 256> pixels;
  std::int32_t file_mag = 0, file_design_size = 0, hppp = 0, vppp = 0;
};

// The font at `path` read and decoded in a run of its own whose page has the given resolution.
decoded_font decode_font(const std::filesystem::path& path, std::uint32_t scaled_size,
                         double pixels_per_dvi_unit, directory_reader reader, decoder_routine decoder) {
  decoded_font out;
  font_setup setup(path, 0, scaled_size);
  EXPECT_TRUE(setup.opened()) << path;
  if (!setup.opened()) return out;
  setup.fonts().scale.pixels_per_dvi_unit = pixels_per_dvi_unit;
  std::string err = stderr_of([&] {
    EXPECT_EQ(setup.read(reader), 0) << path;
    for (int code = 0; code < 256; ++code) {
      const char_entry& ch = setup.ch(code);
      if (ch.wp > 0 && ch.hp > 0)
        out.pixels[static_cast<std::size_t>(code)] = pixels_of(ch, setup.decode(decoder, code));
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
  std::uint32_t size = design_size_of(f.name);
  double pixels_per_dvi_unit = pixels_per_dvi_unit_at(f.dpi);
  decoded_font gf =
      decode_font(font_fixture(f.gf), size, pixels_per_dvi_unit, read_gf_directory, decode_gf_character);
  decoded_font pk =
      decode_font(font_fixture(f.pk), size, pixels_per_dvi_unit, read_pk_directory, decode_pk_character);
  decoded_font pxl =
      decode_font(font_fixture(f.pxl), size, pixels_per_dvi_unit, read_pxl_directory, read_pxl_character);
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

// Cut at every length: the postamble is gone, and read_gf_directory says so cleanly.
TEST(gf_damaged_font, EveryTruncationEndsCleanly) {
  sweep_truncations("121/cmr10.gf", read_gf_directory, decode_gf_character);
}

// The file read whole and then cut: the characters run into the end of the file.
TEST(gf_damaged_font, CharactersCutShortEndCleanly) {
  sweep_cuts_after_reading("121/cmr10.gf", read_gf_directory, decode_gf_character);
}

TEST(gf_damaged_font, EveryFlippedByteEndsCleanly) {
  sweep_flipped_bytes("121/cmr10.gf", {0xff, 0x01}, read_gf_directory, decode_gf_character);
}

}  // namespace
}  // namespace ninepin
