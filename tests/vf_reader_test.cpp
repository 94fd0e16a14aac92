// The VF reader: TeX Live's own virtual fonts read back and listed as vftovp lists them, the scaling of
// their fix_words as TeX does it, and damaged files, each refused with the fault it has.
#include <gtest/gtest.h>

#include "font_test_support.h"
#include "fonts/vf_reader.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

constexpr std::int32_t unity = 1 << 20;  // a fix_word of 1.0

// A fix_word written as TFtoPL and VFtoVP write reals: the fewest decimals that read back as the same word.
std::string real_text(std::int32_t f) {
  std::string text;
  if (f < 0) {
    text = "-";
    f = -f;
  }
  text += std::to_string(f / unity) + ".";
  std::int64_t g = 10LL * (f % unity) + 5, delta = 10;
  do {
    if (delta > unity) g += (1 << 19) - delta / 2;  // rounds the last digit
    text += static_cast<char>('0' + g / unity);
    g = 10 * (g % unity);
    delta *= 10;
  } while (g > delta);
  return text;
}

std::string octal(std::uint32_t v) {
  return format_text("%o", v);
}

std::uint32_t parameter(const std::vector<std::uint8_t>& bytes, std::size_t& at, int n, bool is_signed) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | bytes[at++];
  if (is_signed && n < 4 && (v & (1u << (8 * n - 1)))) v |= ~0u << (8 * n);
  return v;
}

// The items of one packet as vftovp names them; w, x, y and z moves are given by the amount they move.
std::string packet_items(const virtual_font& font, const vf_character& ch) {
  const std::vector<std::uint8_t>& b = font.bytes;
  std::vector<std::string> items;
  std::int32_t reg[4] = {0, 0, 0, 0};  // w, x, y, z
  auto move = [&](const char* what, std::int32_t amount) {
    items.push_back(what + (" " + real_text(amount)));
  };
  for (std::size_t at = ch.packet_start; at < ch.packet_start + ch.packet_length;) {
    const int c = b[at++];
    if (c < 128) {
      items.push_back("SETCHAR " + octal(static_cast<std::uint32_t>(c)));
    } else if (c <= 131) {
      items.push_back("SETCHAR " + octal(parameter(b, at, c - 127, false)));
    } else if (c == 132) {
      std::int32_t h = static_cast<std::int32_t>(parameter(b, at, 4, true));
      std::int32_t w = static_cast<std::int32_t>(parameter(b, at, 4, true));
      items.push_back("SETRULE " + real_text(h) + " " + real_text(w));
    } else if (c == 141 || c == 142) {
      items.push_back(c == 141 ? "PUSH" : "POP");
    } else if (c >= 143 && c <= 146) {
      move("MOVERIGHT", static_cast<std::int32_t>(parameter(b, at, c - 142, true)));
    } else if (c >= 157 && c <= 160) {
      move("MOVEDOWN", static_cast<std::int32_t>(parameter(b, at, c - 156, true)));
    } else if (c >= 147 && c <= 170) {  // w, x, y and z, down1..down4 being taken above
      const int group = c < 152 ? 0 : c < 157 ? 1 : c < 166 ? 2 : 3;
      const int zero_form = group == 0 ? 147 : group == 1 ? 152 : group == 2 ? 161 : 166;
      if (c != zero_form) reg[group] = static_cast<std::int32_t>(parameter(b, at, c - zero_form, true));
      move(group < 2 ? "MOVERIGHT" : "MOVEDOWN", reg[group]);
    } else if (c >= 171 && c <= 234) {
      items.push_back("SELECTFONT " + std::to_string(c - 171));
    } else if (c >= 235 && c <= 238) {
      items.push_back("SELECTFONT " + std::to_string(parameter(b, at, c - 234, false)));
    } else if (c >= 239 && c <= 242) {
      at += parameter(b, at, c - 238, false);
      items.push_back("SPECIAL");
    } else {
      ADD_FAILURE() << "command " << c << " in a packet";
      break;
    }
  }
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : "; ") + item;
  return text;
}

std::string listing(const virtual_font& font) {
  std::string text = "VF DESIGNSIZE " + real_text(static_cast<std::int32_t>(font.design_size)) +
                     " CHECKSUM " + octal(font.checksum) + "\n";
  for (const vf_font_definition& def : font.fonts)
    text += format_text("MAPFONT %u %s AT %s DSIZE %s\n", def.number, def.name.c_str(),
                        real_text(static_cast<std::int32_t>(def.scaled_size)).c_str(),
                        real_text(static_cast<std::int32_t>(def.design_size)).c_str());
  for (std::size_t code = 0; code < font.characters.size(); ++code)
    if (const auto& ch = font.characters[code])
      text += "CHARACTER " + octal(static_cast<std::uint32_t>(code)) + " WD " + real_text(ch->tfm_width) +
              " MAP " + packet_items(font, *ch) + "\n";
  return text;
}

class tex_live_virtual_fonts : public ::testing::TestWithParam<const char*> {};

TEST_P(tex_live_virtual_fonts, read_as_vftovp_lists_them) {
  const std::string name = GetParam();
  vf_reading reading = read_virtual_font(file_bytes(fixtures_dir / "vf" / (name + ".vf")));
  ASSERT_TRUE(reading.font) << reading.problem;
  EXPECT_EQ(listing(*reading.font), read_file(fixtures_dir / "oracle" / "vftovp" / (name + ".txt")));
}

INSTANTIATE_TEST_SUITE_P(psnfss, tex_live_virtual_fonts,
                         ::testing::Values("ptmr7t", "ptmr8t", "phvr7t", "phvr8t", "pcrr8t", "zptmcm7t",
                                           "zptmcm7y"));

// Sizes as dvicopy gives them for the local fonts and the moves of a virtual font.
TEST(scaled_fix_word, comes_out_as_tex_and_dvicopy_compute_it) {
  struct case_ {
    std::int32_t fix, z, dvi_units;
  };
  const case_ cases[] = {
      {unity, 655360, 655360},            // at 1.0 the size itself
      {1258291, 655360, 786431},          // 1.2 of 10pt: 786431.9 rounded down, as dvicopy defined the font
      {104858, 655360, 65536},            // a move of 0.1 in a 10pt font
      {-104858, 655360, -65537},          // negative words round down too
      {unity, 484966, 484966},            // scaled 740
      {unity / 2, 0x1000000, 0x800000},   // a size of 256pt halves z before it multiplies
      {3 * unity, 0x1000001, 0x3000000},  // and loses its last bit
      {unity, 0x10000000, 0x10000000},    // beyond 2048pt, exactly
  };
  for (const case_& c : cases) EXPECT_EQ(scaled_fix_word(c.fix, c.z), c.dvi_units) << c.fix << " x " << c.z;
}

// A small virtual font: one local font and the packets given.
byte_string small_vf() {
  byte_string b;
  b.raw({vf_pre, vf_id}).u8(2).text("hi").u32(0x12345678).u32(10u << 20);
  b.u8(vf_fnt_def1).u8(0).u32(0xabcdef01).u32(unity).u32(10u << 20).u8(0).u8(5).text("cmr10");
  return b;
}

TEST(vf_reader, reads_short_and_long_packets_and_passes_over_large_codes) {
  byte_string b = small_vf();
  b.u8(2).u8('A').u24(0x080000).raw({'A', 147});  // short: set 'A', w0
  b.u8(vf_long_char).u32(3).u32('B').u32(0x0c0000).raw({141, 'B', 142});
  b.u8(vf_long_char).u32(1).u32(300).u32(unity).raw({'C'});  // code 300: no DVI character names it
  b.u8(vf_post).fill(3, vf_post);
  vf_reading reading = read_virtual_font(b.data());
  ASSERT_TRUE(reading.font) << reading.problem;
  const virtual_font& font = *reading.font;
  EXPECT_EQ(font.comment, "hi");
  EXPECT_EQ(font.checksum, 0x12345678u);
  ASSERT_EQ(font.fonts.size(), 1u);
  EXPECT_EQ(font.fonts[0].name, "cmr10");
  EXPECT_EQ(font.fonts[0].checksum, 0xabcdef01u);
  ASSERT_TRUE(font.characters['A'] && font.characters['B']);
  EXPECT_EQ(font.characters['A']->tfm_width, 0x080000);
  EXPECT_EQ(font.characters['A']->packet_length, 2u);
  EXPECT_EQ(font.bytes[font.characters['A']->packet_start], 'A');
  EXPECT_EQ(font.characters['B']->tfm_width, 0x0c0000);
  EXPECT_EQ(font.characters['B']->packet_length, 3u);
  EXPECT_FALSE(font.characters[300 & 0xff]);
}

TEST(vf_reader, refuses_damaged_files_naming_the_fault) {
  struct case_ {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string problem;
  };
  const auto with = [](std::initializer_list<int> more) {
    byte_string b = small_vf();
    b.raw(more);
    return b.data();
  };
  const case_ cases[] = {
      {"empty", {}, "the file does not start with the VF preamble"},
      {"a PK file", {247, 89, 0}, "the file does not start with the VF preamble"},
      {"cut in the comment", {247, 202, 5, 'a'}, "the file ends inside its preamble"},
      {"no postamble", with({}), "the file ends before its postamble"},
      {"cut font definition", with({243, 1, 0, 0}), "the file ends inside a font definition"},
      {"cut packet header", with({2, 'A', 0}), "the file ends inside the header of a character packet"},
      {"packet longer than the file", with({9, 'A', 0, 0, 0, 'A'}),
       "the packet of character 65 runs past the end of the file"},
      {"long packet longer than the file", with({242, 0x7f, 0xff, 0xff, 0xff, 0, 0, 0, 66, 0, 0, 0, 0}),
       "the packet of character 66 runs past the end of the file"},
      {"BOP in a packet", with({1, 'A', 0, 0, 0, 139, 248}),
       "the packet of character 65 holds DVI command 139, which a packet cannot hold"},
      {"font definition in a packet", with({1, 'A', 0, 0, 0, 243, 248}),
       "the packet of character 65 holds DVI command 243, which a packet cannot hold"},
      {"move cut by the packet's end", with({2, 'A', 0, 0, 0, 146, 0, 248}),
       "the packet of character 65 holds DVI command 146 running past the end of its packet"},
      {"special longer than its packet", with({3, 'A', 0, 0, 0, 239, 9, 'x', 248}),
       "the packet of character 65 holds DVI command 239 running past the end of its packet"},
      {"stray byte", with({250}),
       "byte 250 stands where a packet, a font definition or the postamble is due"},
  };
  for (const case_& c : cases) {
    vf_reading reading = read_virtual_font(c.bytes);
    EXPECT_FALSE(reading.font) << c.what;
    EXPECT_EQ(reading.problem, c.problem) << c.what;
  }
}

// Cut anywhere before its postamble, a real VF file is refused, and read in full from its postamble on,
// whatever padding follows; never read beyond its end (the sanitizers would see that).
TEST(vf_reader, refuses_a_real_file_cut_at_every_length) {
  const std::vector<std::uint8_t> whole = file_bytes(fixtures_dir / "vf" / "ptmr8t.vf");
  std::size_t shortest = whole.size() + 1;
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    vf_reading reading = read_virtual_font(
        std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(length)));
    if (reading.font && shortest > whole.size()) shortest = length;
    EXPECT_EQ(reading.font.has_value(), length >= shortest) << length;
    if (reading.font) {
      EXPECT_EQ(reading.font->fonts.size(), 1u);
    }
  }
  EXPECT_EQ(whole[shortest - 1], vf_post);
  EXPECT_GE(shortest + 3, whole.size());  // the postamble pads the file to a multiple of four bytes
}

}  // namespace
}  // namespace ninepin
