// Damaged input: every fixture cut at every length and with bytes flipped ends cleanly, with a message and
// status 1, or prints; it never crashes, loops or writes out of bounds (the sanitizer build runs these too).
#include <gtest/gtest.h>

#include <random>

#include "dvi_run_support.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

struct damage_run {
  std::string what;
  run_result result;
};

// Runs the translator in this process on the DVI bytes, as the program runs it, with the fixture fonts; the
// font directory is a copy, so that a damaged font can take the place of a good one. A crash ends the test
// binary, and so fails as surely as a crashed program would.
class damaged_input : public ::testing::Test {
 protected:
  void SetUp() override { fs::copy(fixtures_dir / "fonts", dir / "fonts", fs::copy_options::recursive); }
  run_result run(const std::string& dvi, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> words = {"ninepin", "-q", "-l", "-eTEXFONTS=" + (dir / "fonts").string() + "/"};
    words.insert(words.end(), extra.begin(), extra.end());
    words.push_back("d");
    return translate_words(words, {dvi.begin(), dvi.end()}).result;
  }
  // A clean end: printed (0) or refused with a fatal message (1), never a signal.
  static void expect_clean(const run_result& r, const std::string& what) {
    if (r.status == 1)
      EXPECT_NE(r.err.find(": FATAL--"), std::string::npos) << what << "\n" << r.err;
    else
      EXPECT_EQ(r.status, 0) << what << "\n" << r.err;
  }
  temp_dir dir;
};

// Each fixture a case of its own, so that the sweeps run side by side.
class damaged_dvi : public damaged_input, public ::testing::WithParamInterface<const char*> {};

TEST_P(damaged_dvi, CutAtEveryLength) {
  {
    const char* name = GetParam();
    const std::string whole = read_file(fixtures_dir / "dvi" / (std::string(name) + ".dvi"));
    ASSERT_GT(whole.size(), 1000u);
    std::size_t filler = whole.size() - whole.find_last_not_of('\xdf') - 1;
    ASSERT_GE(filler, 4u);
    for (std::size_t length = 0; length < whole.size(); ++length) {
      run_result r = run(whole.substr(0, length));
      // A DVI file cut anywhere but in the filler beyond its fourth byte has lost its trailer.
      if (length < whole.size() - (filler - 4)) {
        EXPECT_EQ(r.status, 1) << name << " cut at " << length;
      }
      expect_clean(r, std::string(name) + " cut at " + std::to_string(length));
    }
  }
}

TEST_P(damaged_dvi, WithFlippedBytes) {
  std::mt19937 random(20261222);
  {
    const char* name = GetParam();
    const std::string whole = read_file(fixtures_dir / "dvi" / (std::string(name) + ".dvi"));
    for (int trial = 0; trial < 300; ++trial) {
      std::string damaged = whole;
      std::size_t at = random() % damaged.size();
      damaged[at] = static_cast<char>(damaged[at] ^ (1 << (random() % 8)));
      expect_clean(run(damaged, {"-p"}), std::string(name) + " flipped at " + std::to_string(at));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(fixtures, damaged_dvi, ::testing::Values("rules", "text", "pages"),
                         [](const ::testing::TestParamInfo<const char*>& fixture) {
                           return std::string(fixture.param);
                         });

TEST_F(damaged_input, FontFilesCutAndFlipped) {
  const std::string dvi = read_file(fixtures_dir / "dvi" / "rules.dvi");  // cmr10 alone
  std::mt19937 random(7);
  struct font_file {
    const char* path;
    const char* formats;
  };
  for (const font_file& f : {font_file{"121/cmr10.pk", "PK"}, font_file{"121/cmr10.gf", "GF"},
                             font_file{"603/cmr10.pxl", "PXL"}}) {
    const std::string whole = read_file(fixtures_dir / "fonts" / f.path);
    std::vector<std::string> formats = {std::string("-eFONTLIST=") + f.formats};
    for (std::size_t length = 0; length < whole.size(); length += 7) {
      write_file(dir / "fonts" / f.path, whole.substr(0, length));
      expect_clean(run(dvi, formats), std::string(f.path) + " cut at " + std::to_string(length));
    }
    for (int trial = 0; trial < 300; ++trial) {
      std::string damaged = whole;
      for (int k = 0; k < 3; ++k) {
        std::size_t at = random() % damaged.size();
        damaged[at] = static_cast<char>(random());
      }
      write_file(dir / "fonts" / f.path, damaged);
      expect_clean(run(dvi, formats), std::string(f.path) + " damaged, trial " + std::to_string(trial));
    }
    write_file(dir / "fonts" / f.path, whole);
  }
}

}  // namespace
}  // namespace ninepin
