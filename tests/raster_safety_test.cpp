// A character's raster is written and read only within the block allocated for it, whatever its font file
// says.
#include <gtest/gtest.h>

#include "dvi_run_support.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

std::vector<std::uint8_t>& put(std::vector<std::uint8_t>& bytes, int n, std::int64_t value) {
  for (int i = n - 1; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return bytes;
}

// A GF font whose character 65 sets up a 100 x 100 box, paints and skips in it, then sets up a 1 x 1 box
// again with a second boc of the same code: the directory pass leaves the small box, for which the raster is
// sized.
std::vector<std::uint8_t> gf_with_two_boxes() {
  std::vector<std::uint8_t> g = {247, 131, 4, 't', 'e', 's', 't'};
  const auto boc = static_cast<std::int64_t>(g.size());
  auto box = [&](int max) {
    g.push_back(67);
    put(g, 4, 65), put(g, 4, -1), put(g, 4, 0), put(g, 4, max), put(g, 4, 0), put(g, 4, max);
  };
  box(99);
  g.insert(g.end(), {0, 63, 71, 50});  // paint_0, paint_63, skip1 50
  box(0);
  g.push_back(69);  // eoc
  const auto post = static_cast<std::int64_t>(g.size());
  g.push_back(248);
  put(g, 4, 0), put(g, 4, 10 << 20), put(g, 4, 0), put(g, 4, 109362), put(g, 4, 109362);
  put(g, 4, 0), put(g, 4, 99), put(g, 4, 0), put(g, 4, 99);
  g.insert(g.end(), {246, 65, 10});  // char_loc0
  put(g, 4, 1 << 19), put(g, 4, boc);
  g.push_back(249);
  put(g, 4, post);
  g.insert(g.end(), {131, 223, 223, 223, 223});
  return g;
}

TEST(raster_safety, GfCharacterThatGrowsItsBoxWhileDecodedStaysInItsRaster) {
  temp_dir dir;
  write_file(dir / "fonts/121/tst.gf", gf_with_two_boxes());
  dvi_builder b;
  const font_def tst(0, 0, 655360, 655360, "", "tst");
  b.bop({1}).fnt_num(0).down(655360 * 20).right(655360 * 20).set_char(65).eop();
  write_file(dir / "t.dvi", b.finish({tst}));
  run_result r = run_ninepin(dir.path(), {"-q", "-l", "-eTEXFONTS=" + (dir / "fonts").string() + "/", "t"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The rows of the large box do not fit the one-word raster and are dropped: the page stays blank.
  EXPECT_EQ(read_file(dir / "t.e72"), blank_page);
}

// A PXL directory entry whose word address lies beyond what a file position holds names no place in the file.
TEST(raster_safety, PxlRasterAddressBeyondAnyFileIsNotFound) {
  temp_dir dir;
  std::string font = read_file(fixtures_dir / "fonts/603/cmr10.pxl");
  const std::size_t trailer = font.size() - 20;
  auto word_at = [&](std::size_t at) {
    std::uint32_t w = 0;
    for (std::size_t i = 0; i < 4; ++i) w = (w << 8) | static_cast<unsigned char>(font[at + i]);
    return w;
  };
  const std::size_t entry = 4u * word_at(trailer + 12) + 16u * 'R';
  ASSERT_GT(word_at(entry), 0u);                      // R has pixels
  const std::string far_away("\x40\x00\x00\x01", 4);  // byte position 2^32 + 4
  font.replace(entry + 8, 4, far_away);
  write_file(dir / "fonts/603/cmr10.pxl", font);
  fs::copy_file(fixtures_dir / "dvi/rules.dvi", dir / "rules.dvi");
  run_result r = run_ninepin(
      dir.path(), {"-q", "-l", "-eFONTLIST=PXL", "-eTEXFONTS=" + (dir / "fonts").string() + "/", "rules"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, warning_entry("charpxl():  Requested character not found in PXL font file", "1"));
}

}  // namespace
}  // namespace ninepin
