// Virtual fonts end to end: PSNFSS pages printed from their VF files are the printouts of dvicopy's copies of
// the same pages, at two densities and for a virtual font made of virtual fonts; damaged and looping VF files
// give their warnings or the font's fatal error, and the run goes on where it can.
#include <gtest/gtest.h>

#include "dvi_builder.h"
#include "dvi_run_support.h"
#include "font_test_support.h"
#include "fonts/vf_reader.h"
#include "test_support.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

const fs::path vf_pages = fixtures_dir / "vf-pages";
const std::string vf_fonts = (fixtures_dir / "vf-fonts").string() + "/";

// A DVI file printed in a directory of its own under the one name, so that the messages of two files can be
// compared too.
struct printed {
  run_result result;
  std::string output;
};

printed print_as_doc(const fs::path& dvi, const std::vector<std::string>& switches) {
  temp_dir dir;
  fs::copy_file(dvi, dir.path() / "doc.dvi");
  std::vector<std::string> args = switches;
  args.push_back("-eTEXFONTS=" + vf_fonts);
  args.push_back("doc");
  printed p;
  p.result = run_ninepin(dir.path(), args);
  p.output = read_file(dir.path() / "doc.e72");
  return p;
}

struct oracle_case {
  const char* name;
  const char* document;
  std::vector<std::string> switches;
};

class expanded_copy_test : public ::testing::TestWithParam<oracle_case> {};

TEST_P(expanded_copy_test, PrintsAsDvicopysCopyPrints) {
  const oracle_case& c = GetParam();
  printed virtual_fonts = print_as_doc(vf_pages / (std::string(c.document) + ".dvi"), c.switches);
  printed expanded = print_as_doc(vf_pages / (std::string(c.document) + "-expanded.dvi"), c.switches);
  EXPECT_EQ(virtual_fonts.result.status, 0);
  EXPECT_EQ(virtual_fonts.result.err, expanded.result.err);
  EXPECT_EQ(virtual_fonts.result.err.find("could not be opened"), std::string::npos)
      << virtual_fonts.result.err;
  EXPECT_NE(virtual_fonts.output.find("\x1b*"), std::string::npos) << "no graphics: a blank page";
  EXPECT_TRUE(virtual_fonts.output == expanded.output) << "the printouts differ";
}

INSTANTIATE_TEST_SUITE_P(
    vf_pages, expanded_copy_test,
    ::testing::Values(oracle_case{"Psnfss", "psnfss", {"-q"}},
                      oracle_case{"Psnfss240x216", "psnfss", {"-q", "-g240x216"}},
                      oracle_case{"VirtualFontOfVirtualFonts", "nested", {"-q"}},
                      oracle_case{"VirtualFontOfVirtualFonts240x216", "nested", {"-q", "-g240x216"}}),
    case_name{});

// The packets' own characters are what the page shows: a page of nothing but virtual characters is not blank,
// and the fonts of the packets are opened as any font is, traced under -d8.
TEST(virtual_fonts, AreOpenedAsTheOtherFontsAreAndTraced) {
  printed p = print_as_doc(vf_pages / "nested.dvi", {"-q", "-d8"});
  EXPECT_EQ(p.result.status, 0);
  EXPECT_NE(p.result.err.find("%Open [" + vf_fonts + "vf\\ninepinvt.vf] mode [rb]--[OK]\r\n"),
            std::string::npos)
      << p.result.err;
  EXPECT_NE(p.result.err.find("%Open [" + vf_fonts + "vf\\ptmr8t.vf] mode [rb]--[OK]\r\n"),
            std::string::npos);
  EXPECT_NE(p.result.err.find("%Open [" + vf_fonts + "121\\ptmr8r.pk] mode [rb]--[OK]\r\n"),
            std::string::npos);
  EXPECT_NE(p.result.err.find("%Open [" + vf_fonts + "145\\ptmr8r.pk] mode [rb]--[OK]\r\n"),
            std::string::npos);
}

// ---------------------------------------------------------------------------------------------------------------
// Hand-made VF files over cmr10, found in the font directory's vf directory.

constexpr std::uint32_t unity = 1u << 20;  // a fix_word of 1.0

constexpr std::uint32_t cmr10_a_width = 786434;  // the TFM width of cmr10's A, as its PK file gives it

// A VF file: its local fonts, then character packets of the given DVI commands, each as wide as cmr10's A.
struct vf_file {
  std::vector<std::pair<std::uint32_t, std::string>> fonts;  // number and name, at the virtual font's size
  std::vector<std::pair<int, std::vector<std::uint8_t>>> packets;
  std::uint32_t checksum = 0;
  std::uint32_t width = cmr10_a_width;

  std::vector<std::uint8_t> bytes() const {
    byte_string b;
    b.raw({vf_pre, vf_id}).u8(0).u32(checksum).u32(10u << 20);
    for (const auto& [number, name] : fonts)
      b.u8(vf_fnt_def1)
          .u8(number)
          .u32(0)
          .u32(unity)
          .u32(10u << 20)
          .u8(0)
          .u8(static_cast<std::uint32_t>(name.size()))
          .text(name);
    for (const auto& [code, commands] : packets)
      b.u8(static_cast<std::uint32_t>(commands.size()))
          .u8(static_cast<std::uint32_t>(code))
          .u24(width)
          .raw(commands);
    b.u8(vf_post).fill(3, vf_post);
    return b.data();
  }
};

struct vf_run {
  run_result result;
  std::string output;
};

// Sets 'A' in the font named, which only VF files of the given names provide (cmr10 as the real font).
vf_run run_with_vf_files(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& files,
                         const std::string& font, std::uint32_t checksum = 0) {
  temp_dir dir;
  fs::create_directories(dir.path() / "fonts" / "121");
  fs::copy_file(fixtures_dir / "fonts" / "121" / "cmr10.pk", dir.path() / "fonts" / "121" / "cmr10.pk");
  for (const auto& [name, bytes] : files) write_file(dir.path() / "fonts" / "vf" / (name + ".vf"), bytes);
  dvi_builder b;
  b.bop({1}).fnt_num(0).set_char('A').set_char('A').eop();
  write_file(dir.path() / "t.dvi", b.finish({font_def{0, checksum, 655360, 655360, "", font}}));
  vf_run run;
  run.result = run_ninepin(dir.path(), {"-q", "-l", "-eTEXFONTS=fonts/", "t"});
  run.output = read_file(dir.path() / "t.e72");
  return run;
}

std::string vf_name(const std::string& font) {
  return "fonts/vf\\" + font + ".vf";
}

struct bad_vf_case {
  const char* name;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  std::string font;
  int status;
  std::string err;
  std::uint32_t checksum = 0;
};

std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t length) {
  bytes.resize(length);
  return bytes;
}

const vf_file plain_a{{{0, "cmr10"}}, {{'A', {'A'}}}};

std::vector<std::uint8_t> chain_link(int k, int last) {
  const std::string next = k == last ? "cmr10" : "chain" + std::to_string(k + 1);
  return vf_file{{{0, next}}, {{'A', {'A'}}}}.bytes();
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> chain_of(int length) {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  for (int k = 1; k <= length; ++k) files.push_back({"chain" + std::to_string(k), chain_link(k, length)});
  return files;
}

// Five small VF files, each character made of 200 of the next one's, make one character of the page cost
// 200^5 characters of cmr10: the page sets a million of them, then leaves the rest of its virtual characters
// out, with one warning, and ends.
TEST(virtual_fonts, APageSetsAtMostAMillionCharactersFromPackets) {
  constexpr int levels = 5;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  for (int k = 1; k <= levels; ++k) {
    const std::string next = k == levels ? "cmr10" : "bomb" + std::to_string(k + 1);
    files.push_back({"bomb" + std::to_string(k),
                     vf_file{{{0, next}}, {{'A', std::vector<std::uint8_t>(200, 'A')}}}.bytes()});
  }
  const vf_run run = run_with_vf_files(files, "bomb1");
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(
      run.result.err,
      warning_entry("set_virtual_character():  the virtual fonts' packets set more than 1000000 characters "
                    "and rules on this page: the rest of its virtual characters are left out",
                    "1"));
  EXPECT_NE(run.output.find("\x1b*"), std::string::npos) << "the characters set before the budget print";
}

class bad_vf_test : public ::testing::TestWithParam<bad_vf_case> {};

TEST_P(bad_vf_test, WarnsOrEndsWithTheFontsFatalError) {
  const bad_vf_case& c = GetParam();
  vf_run run = run_with_vf_files(c.files, c.font, c.checksum);
  EXPECT_EQ(run.result.status, c.status);
  EXPECT_EQ(run.result.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    hand_made, bad_vf_test,
    ::testing::Values(
        bad_vf_case{"CutInAFontDefinition",
                    {{"bad", cut(plain_a.bytes(), 20)}},
                    "bad",
                    1,
                    warning_entry("read_vf_font():  VF file [" + vf_name("bad") +
                                      "] cannot be read: the file ends inside a font definition",
                                  "0") +
                        fatal_entry("reldfont():  Font file [" + vf_name("bad") +
                                        "] is not a valid GF, PK, or PXL file",
                                    "0") +
                        "\r\n"},
        bad_vf_case{
            "PacketSelectsAnUndefinedFont",
            {{"undefined", vf_file{{{0, "cmr10"}}, {{'A', {172, 'A'}}}}.bytes()}},
            "undefined",
            0,
            warning_entry("set_virtual_character():  a packet of font [undefined] selects font 1, which "
                          "its VF file does not define: the rest of the packet is left out",
                          "1") +
                warning_entry("set_virtual_character():  a packet of font [undefined] selects font 1, "
                              "which its VF file does not define: the rest of the packet is left out",
                              "1")},
        bad_vf_case{
            "PacketPopsMoreThanItPushes",
            {{"popper", vf_file{{{0, "cmr10"}}, {{'A', {142, 'A'}}}}.bytes()}},
            "popper",
            0,
            warning_entry("set_virtual_character():  a packet of font [popper] pops more than it pushes",
                          "1") +
                warning_entry("set_virtual_character():  a packet of font [popper] pops more than it "
                              "pushes",
                              "1")},
        bad_vf_case{
            "MadeOfItself",
            {{"itself", vf_file{{{0, "itself"}}, {{'A', {'A'}}}}.bytes()}},
            "itself",
            0,
            warning_entry("set_virtual_character():  character 65 of font [itself] is made of the VF "
                          "file [" +
                              vf_name("itself") + "] itself: left out",
                          "1") +
                warning_entry("set_virtual_character():  character 65 of font [itself] is made of the VF "
                              "file [" +
                                  vf_name("itself") + "] itself: left out",
                              "1")},
        bad_vf_case{"SixteenDeepIsDeepEnough", chain_of(16), "chain1", 0, ""},
        bad_vf_case{
            "SeventeenDeepIsTooDeep", chain_of(17), "chain1", 0,
            warning_entry("set_virtual_character():  character 65 of font [chain17] lies more than 16 "
                          "virtual fonts deep: left out",
                          "1") +
                warning_entry("set_virtual_character():  character 65 of font [chain17] lies more than "
                              "16 virtual fonts deep: left out",
                              "1")},
        bad_vf_case{
            "ChecksumDiffersFromTheDefinitions",
            {{"summed", vf_file{{{0, "cmr10"}}, {{'A', {'A'}}}, 7}.bytes()}},
            "summed",
            0,
            warning_entry("read_vf_font():  font [" + vf_name("summed") +
                              "] has checksum = 10#0000000007 [16#00000007] [8#00000000007] different "
                              "from DVI checksum = 10#0000000009 [16#00000009] [8#00000000011].  TeX "
                              "preloaded .fmt file is probably out-of-date with respect to new fonts.",
                          "0"),
            9}),
    case_name{});

// A packet that is cut short by the file's end cannot be read: the file is refused before a page uses it.
TEST(bad_vf, PacketLongerThanTheFileIsRefused) {
  byte_string b;
  b.raw({vf_pre, vf_id}).u8(0).u32(0).u32(10u << 20);
  b.u8(vf_fnt_def1).u8(0).u32(0).u32(unity).u32(10u << 20).u8(0).u8(5).text("cmr10");
  b.u8(200).u8('A').u24(unity / 2).raw({'A'});
  vf_run run = run_with_vf_files({{"long", b.data()}}, "long");
  EXPECT_EQ(run.result.status, 1);
  EXPECT_NE(run.result.err.find("read_vf_font():  VF file [" + vf_name("long") +
                                "] cannot be read: the packet of character 65 runs past the end of the file"),
            std::string::npos)
      << run.result.err;
}

// Set twice, a virtual character that is one character of the real font, as wide, prints as that character
// does; one of another width moves by its own width, as a rule of that width would.
TEST(virtual_fonts, ALoneCharacterPrintsAsTheRealOne) {
  vf_run virtual_run = run_with_vf_files({{"plain", plain_a.bytes()}}, "plain");
  vf_run real_run = run_with_vf_files({}, "cmr10");
  EXPECT_EQ(virtual_run.result.status, 0);
  EXPECT_EQ(virtual_run.result.err, "");
  EXPECT_EQ(virtual_run.output, real_run.output);
  vf_file wider = plain_a;
  wider.width = 2 * unity;
  vf_run wider_run = run_with_vf_files({{"plain", wider.bytes()}}, "plain");
  EXPECT_EQ(wider_run.result.status, 0);
  EXPECT_NE(wider_run.output, real_run.output);
}

}  // namespace
}  // namespace ninepin

namespace ninepin {
namespace {

using namespace ninepin::testing;

// A directory where the VF file is looked for opens, but holds no VF file: it is refused as one that does not
// start as a VF file does, not read as if it were endless (its length as a file is meaningless).
TEST(bad_vf, ADirectoryNamedAsTheVfFileIsRefused) {
  temp_dir dir;
  fs::create_directories(dir.path() / "fonts" / "vf" / "folder.vf");
  dvi_builder b;
  b.bop({1}).fnt_num(0).set_char('A').eop();
  write_file(dir.path() / "t.dvi", b.finish({font_def{0, 0, 655360, 655360, "", "folder"}}));
  run_result r = run_ninepin(dir.path(), {"-q", "-l", "-eTEXFONTS=fonts/", "t"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            warning_entry("read_vf_font():  VF file [fonts/vf\\folder.vf] cannot be read: the file does "
                          "not start with the VF preamble",
                          "0") +
                fatal_entry("reldfont():  Font file [fonts/vf\\folder.vf] is not a valid GF, PK, or PXL file",
                            "0") +
                "\r\n");
}

}  // namespace
}  // namespace ninepin
