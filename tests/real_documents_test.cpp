// Real documents typeset by TeX, printed end to end and held against answers that other programs gave: the
// positions that dvitype computes and the pages that dvipng renders from the same fonts.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "ink_overlap.h"
#include "printout.h"
#include "test_support.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

const fs::path fonts_dir = fixtures_dir / "fonts";

// Prints a fixture DVI file in a fresh directory with the fixture fonts; gives the printer bytes.
struct printed_document {
  run_result result;
  std::string output;
};

printed_document print_fixture(const std::string& name, std::vector<std::string> switches = {"-q"},
                               const std::string& formats = "PK-GF-PXL") {
  temp_dir dir;
  fs::copy_file(fixtures_dir / "dvi" / (name + ".dvi"), dir / (name + ".dvi"));
  switches.push_back("-eTEXFONTS=" + fonts_dir.string() + "/");
  switches.push_back("-eFONTLIST=" + formats);
  switches.push_back(name);
  printed_document doc;
  doc.result = run_ninepin(dir.path(), switches);
  doc.output = read_file(dir / (name + ".e72"));
  return doc;
}

struct dvitype_rule {
  int line;    // line of the dvitype listing, for messages
  int hh, vv;  // reference point in pixels from the page origin, as dvitype rounds
  int rows, columns;
  // A small negative move came before the rule on this axis, with no large move since: there dvitype rounds
  // to the nearest pixel (-11.68 to -12) where ninepin adds one half and truncates toward zero (-11.68 to
  // -11), so ninepin's position may be one pixel further right or down.
  bool across_rounded_up, down_rounded_up;
};

// The rules of the first page of a dvitype listing of a document in one 10pt font, each at the pixel position
// dvitype had when it met it.
std::vector<dvitype_rule> rules_of_first_page(const fs::path& listing) {
  std::istringstream in(read_file(listing));
  const std::regex assign_hh(R"(hh:=(-?\d+))"), assign_vv(R"(vv:=(-?\d+))");
  const std::regex level(R"(level \d+:\(.*hh=(-?\d+),vv=(-?\d+)\))");
  const std::regex rule(R"(^\d+: (set|put)rule height -?\d+, width -?\d+ \((\d+)x(\d+) pixels\))");
  const std::regex move(R"(^\d+: (right|w|x|down|y|z)\d? (-?\d+) )");
  constexpr long font_space = 655360 / 6;
  std::vector<dvitype_rule> rules;
  std::vector<std::pair<bool, bool>> saved;
  std::string text;
  int hh = 0, vv = 0, pages = 0, number = 0;
  bool font_selected = false, across = false, down = false;
  std::smatch m;
  while (std::getline(in, text)) {
    ++number;
    if (text.find("beginning of page") != std::string::npos) {
      if (++pages > 1) break;
      hh = vv = 0;
    }
    if (pages == 0) continue;
    if (text.find("current font is") != std::string::npos) font_selected = true;
    if (std::regex_search(text, m, std::regex(R"(^\d+: push)"))) saved.emplace_back(across, down);
    if (std::regex_search(text, m, std::regex(R"(^\d+: pop)")) && !saved.empty()) {
      std::tie(across, down) = saved.back();
      saved.pop_back();
    }
    if (std::regex_search(text, m, move)) {
      long amount = std::stol(m[2]);
      bool vertical = m[1] == "down" || m[1] == "y" || m[1] == "z";
      bool small = font_selected && std::labs(amount) < (vertical ? 5 * font_space : font_space);
      bool& flag = vertical ? down : across;
      if (!small) flag = false;
      if (small && amount < 0) flag = true;
    }
    if (std::regex_search(text, m, rule))
      rules.push_back({number, hh, vv, std::stoi(m[2]), std::stoi(m[3]), across, down});
    if (std::regex_search(text, m, level)) {
      hh = std::stoi(m[1]);
      vv = std::stoi(m[2]);
    }
    if (std::regex_search(text, m, assign_hh)) hh = std::stoi(m[1]);
    if (std::regex_search(text, m, assign_vv)) vv = std::stoi(m[1]);
  }
  return rules;
}

// The printout's row k is page row k + 1; the page origin is at column 60 and page row 72 (one inch each).
bool rule_is_inked(const printed_page& page, const dvitype_rule& r, int dx, int dy) {
  for (int row = 72 + r.vv + dy - r.rows; row < 72 + r.vv + dy; ++row)
    for (int column = 60 + r.hh + dx; column < 60 + r.hh + dx + r.columns; ++column)
      if (!page.dot(column, row)) return false;
  return true;
}

TEST(real_documents, RulesLandWhereDvitypePutsThem) {
  printed_document doc = print_fixture("rules");
  ASSERT_EQ(doc.result.status, 0) << doc.result.err;
  std::vector<printed_page> pages = read_printout(doc.output);
  ASSERT_EQ(pages.size(), 1u);
  std::vector<dvitype_rule> rules = rules_of_first_page(fixtures_dir / "oracle/dvitype/rules.txt");
  ASSERT_GT(rules.size(), 20u);
  int exact = 0, rounded = 0;
  for (const dvitype_rule& r : rules) {
    if (rule_is_inked(pages[0], r, 0, 0)) {
      ++exact;
      continue;
    }
    bool explained = (r.across_rounded_up && rule_is_inked(pages[0], r, 1, 0)) ||
                     (r.down_rounded_up && rule_is_inked(pages[0], r, 0, 1)) ||
                     (r.across_rounded_up && r.down_rounded_up && rule_is_inked(pages[0], r, 1, 1));
    rounded += explained;
    EXPECT_TRUE(explained) << "dvitype line " << r.line << ": " << r.rows << "x" << r.columns
                           << " rule at hh=" << r.hh << " vv=" << r.vv;
  }
  EXPECT_GT(exact, rounded) << "most rules follow no small negative move";
}

// Where dvitype has each character of a document: its code, its font's size and (hh, vv) before it is set,
// with what dvitype and ninepin do differently since the last position that both take from the exact one.
struct dvitype_character {
  int line;
  int code;
  int hh, vv;
  // Across, the two part after a character (dvitype rounds the TFM width, ninepin uses the font's
  // escapement), after a small negative move (rounded to the nearest by dvitype, half up and toward zero by
  // ninepin), and after a move between -4 and -1 font spaces (small for dvitype, large for ninepin).
  bool across_may_differ;
  // Down, they part only after a small negative move.
  bool down_may_differ;
};

std::vector<dvitype_character> characters_of(const fs::path& listing) {
  std::istringstream in(read_file(listing));
  const std::regex font_size(R"(^Font (\d+): .*loaded at size (\d+) DVI units)");
  const std::regex select(R"(^\d+: fnt(?:num)?(\d+) )");
  const std::regex set(R"(^\d+: setchar(\d+) )");
  const std::regex move(R"(^\d+: (right|w|x|down|y|z)\d? (-?\d+) )");
  const std::regex assign_hh(R"(hh:=(-?\d+))"), assign_vv(R"(vv:=(-?\d+))");
  const std::regex level(R"(level \d+:\(.*hh=(-?\d+),vv=(-?\d+)\))");
  std::map<int, long> sizes;
  std::vector<dvitype_character> characters;
  std::vector<std::pair<bool, bool>> saved;
  std::string text;
  int hh = 0, vv = 0, number = 0;
  long space = 0;  // the font space of the current font; 0 makes every move large, as before any font
  bool across = false, down = false;
  std::smatch m;
  while (std::getline(in, text)) {
    ++number;
    if (std::regex_search(text, m, font_size)) sizes[std::stoi(m[1])] = std::stol(m[2]);
    if (text.find("beginning of page") != std::string::npos) {
      hh = vv = 0;
      space = 0;
      across = down = false;
    }
    if (std::regex_search(text, m, select)) space = sizes[std::stoi(m[1])] / 6;
    if (std::regex_search(text, m, std::regex(R"(^\d+: push)"))) saved.emplace_back(across, down);
    if (std::regex_search(text, m, std::regex(R"(^\d+: pop)")) && !saved.empty()) {
      std::tie(across, down) = saved.back();
      saved.pop_back();
    }
    if (std::regex_search(text, m, move)) {
      long a = std::stol(m[2]);
      if (m[1] == "down" || m[1] == "y" || m[1] == "z") {
        down = std::labs(a) < 5 * space && (down || a < 0);
      } else {
        bool small_for_both = std::labs(a) < space;
        bool small_for_dvitype_only = a < 0 && a > -4 * space && !small_for_both;
        across = small_for_dvitype_only || (small_for_both && (across || a < 0));
      }
    }
    if (std::regex_search(text, m, set)) {
      characters.push_back({number, std::stoi(m[1]), hh, vv, across, down});
      across = true;
    }
    if (std::regex_search(text, m, level)) {
      hh = std::stoi(m[1]);
      vv = std::stoi(m[2]);
    }
    if (std::regex_search(text, m, assign_hh)) hh = std::stoi(m[1]);
    if (std::regex_search(text, m, assign_vv)) vv = std::stoi(m[1]);
  }
  return characters;
}

TEST(real_documents, CharacterPositionsAgreeWithDvitypeWhereTheirRulesDo) {
  printed_document doc = print_fixture("text", {"-q", "-d128"});
  ASSERT_EQ(doc.result.status, 0);
  const std::regex trace(R"(setchar\('.*'<(\d+)>\) \(hh,vv\) = \((-?\d+),(-?\d+)\))");
  std::vector<std::array<int, 3>> traced;  // code, hh, vv without the offsets
  std::istringstream in(doc.result.err);
  std::string text;
  std::smatch m;
  while (std::getline(in, text))
    if (std::regex_search(text, m, trace))
      traced.push_back({std::stoi(m[1]), std::stoi(m[2]) - 60, std::stoi(m[3]) - 72});
  std::vector<dvitype_character> expected = characters_of(fixtures_dir / "oracle/dvitype/text.txt");
  ASSERT_EQ(traced.size(), expected.size());
  int exact_across = 0, exact_down = 0, named_across = 0, named_down = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const dvitype_character& e = expected[i];
    const auto& [code, hh, vv] = traced[i];
    ASSERT_EQ(code, e.code) << "dvitype line " << e.line;
    if (e.across_may_differ) {
      // Both hold the position within 2 pixels of the same exact one.
      EXPECT_LE(std::abs(hh - e.hh), 4) << "dvitype line " << e.line;
      named_across += hh != e.hh;
    } else {
      EXPECT_EQ(hh, e.hh) << "dvitype line " << e.line;
      ++exact_across;
    }
    if (e.down_may_differ) {
      EXPECT_LE(std::abs(vv - e.vv), 4) << "dvitype line " << e.line;
      named_down += vv != e.vv;
    } else {
      EXPECT_EQ(vv, e.vv) << "dvitype line " << e.line;
      ++exact_down;
    }
  }
  EXPECT_GT(exact_across, 100);
  EXPECT_GT(exact_down, 450);
  RecordProperty("exact_across", exact_across);
  RecordProperty("exact_down", exact_down);
  RecordProperty("differing_across_where_named", named_across);
  RecordProperty("differing_down_where_named", named_down);
}

struct gray_image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  bool black(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height &&
           pixels[static_cast<std::size_t>(y * width + x)] < 128;
  }
};

gray_image read_png(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  gray_image result;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return result;
  image.format = PNG_FORMAT_GRAY;
  result.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr)) return result;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  return result;
}

struct rendered_page {
  const char* name;
  const char* document;
  int page;
};

class dvipng_test : public ::testing::TestWithParam<rendered_page> {};

// dvipng puts the origin at image row 72, ninepin at page row 72, which is printed row 71: image row y is
// printed row y - 1. Both draw the same PK rasters; they may round positions differently by a pixel, so the
// test asks for 97% of the ink of each to lie within one pixel of the other's.
TEST_P(dvipng_test, PrintoutOverlapsTheRendering) {
  const rendered_page& p = GetParam();
  gray_image png = read_png(fixtures_dir / "oracle/dvipng" /
                            (std::string(p.document) + "-" + std::to_string(p.page) + ".png"));
  ASSERT_EQ(png.width, 512);
  ASSERT_EQ(png.height, 792);
  printed_document doc = print_fixture(p.document);
  ASSERT_EQ(doc.result.status, 0) << doc.result.err;
  std::vector<printed_page> pages = read_printout(doc.output);
  ASSERT_GE(pages.size(), static_cast<std::size_t>(p.page));
  const printed_page& printed = pages[static_cast<std::size_t>(p.page - 1)];
  auto printed_dot = [&](int x, int y) { return printed.dot(x, y - 1); };
  auto rendered_dot = [&](int x, int y) { return png.black(x, y); };
  EXPECT_GT(printed.ink(), 1000);
  double printed_near = covered(512, 793, printed_dot, rendered_dot);
  double rendered_near = covered(512, 793, rendered_dot, printed_dot);
  RecordProperty("printed_ink_near_rendered", std::to_string(printed_near));
  RecordProperty("rendered_ink_near_printed", std::to_string(rendered_near));
  EXPECT_GE(printed_near, 0.97);
  EXPECT_GE(rendered_near, 0.97);
}

INSTANTIATE_TEST_SUITE_P(pages, dvipng_test,
                         ::testing::Values(rendered_page{"Rules", "rules", 1},
                                           rendered_page{"TextPage1", "text", 1},
                                           rendered_page{"TextPage2", "text", 2}),
                         case_name());

TEST(real_documents, PkAndGfFontsPrintTheSameBytes) {
  for (const char* document : {"text", "rules", "pages"}) {
    printed_document pk = print_fixture(document, {"-q"}, "PK");
    printed_document gf = print_fixture(document, {"-q"}, "GF");
    EXPECT_EQ(pk.result.status, 0) << pk.result.err;
    EXPECT_EQ(pk.result.err, "") << document;
    EXPECT_EQ(gf.result.err, "") << document;
    EXPECT_FALSE(pk.output.empty());
    EXPECT_TRUE(pk.output == gf.output) << document;
  }
}

struct traced_character {
  std::string what;  // the character and its font
  int hh, vv;
};

std::vector<traced_character> set_characters(const std::string& trace) {
  const std::regex line(R"(setchar\('(.*)'<(\d+)>\) \(hh,vv\) = \((-?\d+),(-?\d+)\) font name <(.*)>)");
  std::vector<traced_character> characters;
  std::istringstream in(trace);
  std::string text;
  std::smatch m;
  while (std::getline(in, text))
    if (std::regex_search(text, m, line))
      characters.push_back({m[2].str() + " " + m[5].str(), std::stoi(m[3]), std::stoi(m[4])});
  return characters;
}

// Each character of the placement trace as the pixels it painted, relative to its reference point: what was
// painted, without where, and whatever margins of white its raster had.
std::vector<std::set<std::pair<int, int>>> painted_glyphs(const std::string& trace) {
  const std::regex box(R"(\(wp,hp\) = \((\d+),(\d+)\)  \(xoffp,yoffp\) = \((-?\d+),(-?\d+)\))");
  std::vector<std::set<std::pair<int, int>>> glyphs;
  std::istringstream in(trace);
  std::string text;
  std::smatch m;
  while (std::getline(in, text)) {
    if (!std::regex_search(text, m, box)) continue;
    int hp = std::stoi(m[2]), xoffp = std::stoi(m[3]), yoffp = std::stoi(m[4]);
    std::set<std::pair<int, int>> pixels;
    for (int k = 0; k < hp && std::getline(in, text); ++k) {
      std::istringstream words(text);
      std::string word;
      for (int i = 0; words >> word; ++i) {
        auto bits = static_cast<std::uint32_t>(std::stoul(word, nullptr, 16));
        for (int b = 0; b < 32; ++b)
          if (bits & (0x80000000u >> b)) pixels.insert({32 * i + b - xoffp, k - yoffp});
      }
    }
    glyphs.push_back(pixels);
  }
  return glyphs;
}

// A PXL file holds no escapements: its reader computes each pixel width from the TFM width, where PK and GF
// carry the one METAFONT rounded. The same characters are painted from the same rasters on the same rows, and
// each across position stays within the drift limit of the same exact position (2 pixels either way).
TEST(real_documents, PxlFontsDifferFromPkOnlyWherePixelWidthsDo) {
  printed_document pk = print_fixture("text", {"-q", "-d130"}, "PK");
  printed_document pxl = print_fixture("text", {"-q", "-d130"}, "PXL");
  ASSERT_EQ(pxl.result.status, 0) << pxl.result.err;
  std::vector<traced_character> from_pk = set_characters(pk.result.err);
  std::vector<traced_character> from_pxl = set_characters(pxl.result.err);
  ASSERT_EQ(from_pk.size(), from_pxl.size());
  ASSERT_GT(from_pk.size(), 200u);
  int moved = 0;
  for (std::size_t i = 0; i < from_pk.size(); ++i) {
    EXPECT_EQ(from_pk[i].what, from_pxl[i].what) << i;
    EXPECT_EQ(from_pk[i].vv, from_pxl[i].vv) << i;
    EXPECT_LE(std::abs(from_pk[i].hh - from_pxl[i].hh), 4) << i;
    moved += from_pk[i].hh != from_pxl[i].hh;
  }
  auto pk_glyphs = painted_glyphs(pk.result.out);
  EXPECT_EQ(pk_glyphs.size(), from_pk.size());
  EXPECT_TRUE(pk_glyphs == painted_glyphs(pxl.result.out));
  RecordProperty("characters_moved", moved);
}

TEST(real_documents, WholeFileBuffersPrintTheSameBytes) {
  printed_document plain = print_fixture("text");
  printed_document buffered = print_fixture("text", {"-q", "-a"});
  EXPECT_EQ(buffered.result.status, 0);
  EXPECT_TRUE(plain.output == buffered.output);
}

}  // namespace
}  // namespace ninepin
