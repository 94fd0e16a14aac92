// Golden printouts: the printer bytes of real documents, compared byte for byte. Beside each golden file lies
// its readable twin, a listing of the stream band by band, so that a failing comparison shows where the pages
// differ. NINEPIN_UPDATE_GOLDEN=1 rewrites both after a deliberate change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "test_support.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

// Holds the .e72 and .txt pair of each case; a run with NINEPIN_UPDATE_GOLDEN set writes into this
// directory.
const fs::path golden_dir = fs::path(NINEPIN_FIXTURES) / "golden";

std::string hex32(std::uint32_t x) {
  // Eight hex digits and the terminating zero fill the nine bytes exactly.
  char text[9];
  std::snprintf(text, sizeof text, "%08x", x);
  return text;
}

// FNV-1a, enough to tell two bands apart in a listing.
std::uint32_t fingerprint(const std::string& bytes) {
  std::uint32_t h = 2166136261u;
  // The loop takes unsigned char so that bytes from 128 up are not sign-extended before the xor;
  // the product wraps modulo 2^32, as the hash intends.
  for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
  return h;
}

// Each page, and in it each band that is not blank: its rows, its commands, its dots and a fingerprint.
std::string listing(const std::string& stream) {
  std::ostringstream out;
  std::size_t i = 0;
  int page = 0;
  while (i < stream.size()) {
    out << "page " << ++page << " at byte " << i << "\n";
    i += 3;  // ESC 3 24
    // A page lasts until ESC 2 and a form feed, or the end of the stream. The band number also
    // advances over blank bands, so the row numbers printed below stay true to the paper.
    for (int band = 0; i < stream.size() && stream.compare(i, 3, "\x1b\x32\x0c") != 0; ++band) {
      std::size_t end = stream.find("\r\n", i);
      // Without its CR LF the band's end is unknown, so the listing stops here and keeps what it
      // has gathered.
      if (end == std::string::npos) {
        out << "  unterminated band at byte " << i << "\n";
        return out.str();
      }
      std::string line = stream.substr(i, end - i);
      i = end + 2;
      if (line.empty()) continue;
      int stretches = 0, spaces = 0, columns = 0, dots = 0;
      for (std::size_t k = 0; k < line.size();) {
        if (line[k] == ' ') {
          ++spaces;
          // A space is one byte in the stream but moves the head six columns: two spaces and a
          // stretch of 10 make 22 columns.
          columns += 6;
          ++k;
          continue;
        }
        // A stretch opens with five bytes, the last two being its column count, low byte first: 44
        // and 1 mean 44 + 256 = 300 columns, one data byte each.
        std::size_t n =
            static_cast<unsigned char>(line[k + 3]) + 256u * static_cast<unsigned char>(line[k + 4]);
        ++stretches;
        columns += static_cast<int>(n);
        for (std::size_t d = 0; d < n && k + 5 + d < line.size(); ++d)
          dots += __builtin_popcount(static_cast<unsigned char>(line[k + 5 + d]));
        k += 5 + n;
      }
      // Rows count from 1, eight to a band: band 0 is rows 1-8, band 2 is rows 17-24.
      out << "  rows " << band * 8 + 1 << "-" << band * 8 + 8 << ": " << columns << " columns in "
          << stretches << " stretches and " << spaces << " spaces, " << dots << " dots, "
          << hex32(fingerprint(line)) << "\n";
    }
    // Steps over the three bytes that end the page; at the end of the stream this only carries i
    // past the size, which ends the outer loop.
    i += 3;
  }
  return out.str();
}

struct golden_case {
  // Also the stem of both golden files, so it must be unique among the cases.
  const char* name;
  fs::path dvi;
  fs::path fonts;
  std::vector<std::string> switches;
};

class golden_test : public ::testing::TestWithParam<golden_case> {};

TEST_P(golden_test, PrintoutMatchesTheGoldenBytes) {
  const golden_case& c = GetParam();
  temp_dir dir;
  // A fixed name makes the output doc.e72 whatever the case is called.
  fs::copy_file(c.dvi, dir / "doc.dvi");
  std::vector<std::string> args = c.switches;
  args.insert(args.end(), {"-q", "-eTEXFONTS=" + c.fonts.string() + "/", "doc"});
  run_result r = run_ninepin(dir.path(), args);
  // Stops a failed run before the update below could overwrite a golden file with its output.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string printed = read_file(dir / "doc.e72");
  const fs::path golden = golden_dir / (std::string(c.name) + ".e72");
  const fs::path twin = golden_dir / (std::string(c.name) + ".txt");
  // After an update the comparisons still run, now against the files just written.
  if (std::getenv("NINEPIN_UPDATE_GOLDEN") != nullptr) {
    write_file(golden, printed);
    write_file(twin, listing(printed));
  }
  ASSERT_TRUE(fs::exists(golden)) << golden << " is missing; NINEPIN_UPDATE_GOLDEN=1 writes it";
  // The listings come first because their difference can be read; the bytes are compared inside
  // EXPECT_TRUE so that a failure does not dump printer codes.
  EXPECT_EQ(listing(printed), read_file(twin));
  EXPECT_TRUE(printed == read_file(golden)) << "the bytes differ from " << golden;
}

const fs::path fixture_fonts = fixtures_dir / "fonts";

INSTANTIATE_TEST_SUITE_P(
    documents, golden_test,
    ::testing::Values(golden_case{"rules", fixtures_dir / "dvi/rules.dvi", fixture_fonts, {}},
                      golden_case{"text", fixtures_dir / "dvi/text.dvi", fixture_fonts, {}},
                      golden_case{"text_run_length", fixtures_dir / "dvi/text.dvi", fixture_fonts, {"-r"}},
                      golden_case{"text_gf_margins",
                                  fixtures_dir / "dvi/text.dvi",
                                  fixture_fonts,
                                  {"-eFONTLIST=GF", "-x0.25in", "-y0.5cm"}},
                      golden_case{"pages_selected",
                                  fixtures_dir / "dvi/pages.dvi",
                                  fixture_fonts,
                                  {"-b", "-o2:12:5", "-o-1"}},
                      golden_case{"sample", examples_dir / "sample.dvi", examples_dir / "fonts", {}}),
    case_name());

}  // namespace
}  // namespace ninepin
