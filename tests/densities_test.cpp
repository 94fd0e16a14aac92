// The printer's densities: the passes each band is sent in, the page image they print back to, and the
// page painted at the device's own dots with a scale for each axis.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dot_grid.h"
#include "dvi_builder.h"
#include "page/page_image.h"
#include "page_support.h"
#include "platform/stream.h"
#include "printer/device.h"
#include "printer/epson.h"
#include "test_support.h"
#include "view/escp_decoder.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;
using ninepin::testing::PrintTo;

const std::string cr = "\r";
const std::string crlf_end = "\r\n";

// ESC * m n1 n2 and the column bytes.
std::string graphics(int mode, const std::string& data) {
  return bytes({0x1b, 0x2a, mode, static_cast<int>(data.size() % 256), static_cast<int>(data.size() / 256)}) +
         data;
}
// ESC J n: the paper on by n/216 inch (n/180 on a 24-pin printer).
std::string feed(int n) {
  return bytes({0x1b, 0x4a, n});
}
// ESC * m n1 n2 and columns of three bytes each, for a 24-pin head.
std::string wide_graphics(int mode, const std::string& data) {
  const auto n = static_cast<int>(data.size() / 3);
  return bytes({0x1b, 0x2a, mode, n % 256, n / 256}) + data;
}
// ESC + n LF: the paper on by n/360 inch.
std::string feed_360ths(int n) {
  return bytes({0x1b, 0x2b, n, 0x0a});
}
// ESC $ n1 n2: the head n/60 inch from the margin.
std::string at(int n) {
  return bytes({0x1b, 0x24, n % 256, n / 256});
}
std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

struct dot {
  int column;
  int page_row;  // 0 is the top row of the page
};

// ---------------------------------------------------------------------------------------------------------------
// Bands, byte by byte.

struct band_case {
  const char* name;
  const device_description* device;
  std::vector<dot> dots;
  bool run_length_encoding;
  std::string expected;
};

class band_structure_test : public ::testing::TestWithParam<band_case> {};

TEST_P(band_structure_test, SendsEachPassWithItsFeeds) {
  const band_case& c = GetParam();
  image_run page(*c.device);
  for (dot d : c.dots) page.set_pixel(d.column, page.image.rows - 1 - d.page_row);
  page.settings.run_length_encoding = c.run_length_encoding;
  EXPECT_EQ(page.printed(), c.expected);
}

// The column bytes of one pass: bit 7 from its top pin.
std::string columns(std::initializer_list<int> list) {
  return bytes(list);
}

// The dots of the top band of the original device's page that give these column bytes, from column 0.
std::vector<dot> top_band(const std::string& column_bytes) {
  std::vector<dot> dots;
  for (std::size_t column = 0; column < column_bytes.size(); ++column)
    for (int row = 0; row < 8; ++row)
      if (static_cast<std::uint8_t>(column_bytes[column]) & (0x80 >> row))
        dots.push_back({static_cast<int>(column), row});
  return dots;
}

// Every column of the band its own byte, never zero, so that the line is not trimmed and a byte lost to
// another column shows: each of the 8 x 8 bit positions of every byte of every row word must reach its own
// column and pin.
std::string column_bytes_all_different() {
  std::mt19937 numbers(512);
  std::string data(512, '\0');
  for (char& byte : data) byte = static_cast<char>(1 + numbers() % 255);
  return data;
}

// Blank lines, one for each band.
std::string blank_bands(int count) {
  std::string lines;
  for (int band = 0; band < count; ++band) lines += crlf_end;
  return lines;
}

const int A = 0x11, B = 0x22, C = 0x33;

INSTANTIATE_TEST_SUITE_P(
    densities, band_structure_test,
    ::testing::Values(
        // The original device: one pass of 8 rows per band at 60 dots per inch, mode 0.
        band_case{
            "BlankPageIsTheTopBandAlone", &epson_9pin_60x72, {}, false, page_start + crlf_end + page_end},
        band_case{"DotAtTheTopLeftIsOneColumnOfTheTopBand",
                  &epson_9pin_60x72,
                  {{0, 0}},
                  false,
                  page_start + graphics(0, columns({0x80})) + crlf_end + page_end},
        band_case{"DotAtTheRightEdgeOfTheTopBandsBottomRow",
                  &epson_9pin_60x72,
                  {{511, 7}},
                  false,
                  page_start + graphics(0, std::string(511, '\0') + columns({0x01})) + crlf_end + page_end},
        band_case{"ColumnBytesTakeTheTopRowAsBitSeven", &epson_9pin_60x72,
                  top_band(columns({0, 0, 0, 0xa5}) + std::string(36, '\0') + columns({0x3c})), false,
                  page_start +
                      graphics(0, columns({0, 0, 0, 0xa5}) + std::string(36, '\0') + columns({0x3c})) +
                      crlf_end + page_end},
        band_case{"EveryColumnOfABandKeepsItsOwnByte", &epson_9pin_60x72,
                  top_band(column_bytes_all_different()), false,
                  page_start + graphics(0, column_bytes_all_different()) + crlf_end + page_end},
        // The top row of band 98 of 99: 97 blank bands above it.
        band_case{"BandsGoDownToTheBandOfTheLowestInk",
                  &epson_9pin_60x72,
                  {{7, 776}},
                  false,
                  page_start + blank_bands(97) + graphics(0, std::string(7, '\0') + columns({0x80})) +
                      crlf_end + page_end},
        band_case{"BottomRowOfThePageIsPrintedWithTheLastBand",
                  &epson_9pin_60x72,
                  {{0, 791}},
                  false,
                  page_start + blank_bands(98) + graphics(0, columns({0x01})) + crlf_end + page_end},
        band_case{"BlankBandBetweenInkedBandsKeepsItsPlace",
                  &epson_9pin_60x72,
                  {{0, 0}, {0, 16}},
                  false,
                  page_start + graphics(0, columns({0x80})) + crlf_end + crlf_end +
                      graphics(0, columns({0x80})) + crlf_end + page_end},
        // -r at the original device: six blank columns, a tenth of an inch, are a space.
        band_case{"SevenBlanksBetween", &epson_9pin_60x72, top_band(columns({A, B, 0, 0, 0, 0, 0, 0, 0, C})),
                  true,
                  page_start + graphics(0, columns({A, B})) + " " + graphics(0, columns({0, C})) + crlf_end +
                      page_end},
        band_case{"TwelveLeadingBlanks", &epson_9pin_60x72,
                  top_band(columns({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, A, B, C})), true,
                  page_start + "  " + graphics(0, columns({A, B, C})) + crlf_end + page_end},
        band_case{"FiveBlanksStayGraphics", &epson_9pin_60x72, top_band(columns({A, 0, 0, 0, 0, 0, B})), true,
                  page_start + graphics(0, columns({A, 0, 0, 0, 0, 0, B})) + crlf_end + page_end},
        band_case{"ShortLineIsPlain", &epson_9pin_60x72, top_band(columns({0, 0, 0, 0, A})), true,
                  page_start + graphics(0, columns({0, 0, 0, 0, A})) + crlf_end + page_end},
        band_case{
            "ExactlySixBlanks", &epson_9pin_60x72, top_band(columns({A, 0, 0, 0, 0, 0, 0, B})), true,
            page_start + graphics(0, columns({A})) + " " + graphics(0, columns({B})) + crlf_end + page_end},
        band_case{"ThirteenBlanks", &epson_9pin_60x72,
                  top_band(columns({A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, B})), true,
                  page_start + graphics(0, columns({A})) + "  " + graphics(0, columns({0, B})) + crlf_end +
                      page_end},
        // The other densities put each pass at its first ink with ESC $ (60ths of an inch), and start each
        // band at the first inked row after white.
        band_case{"BlankPageAtSquareDots", &epson_9pin_72x72, {}, false, page_start + page_end},
        band_case{"SquareDotsAreModeFive",
                  &epson_9pin_72x72,
                  {{0, 0}, {2, 7}},
                  false,
                  page_start + at(0) + graphics(5, columns({0x80, 0x00, 0x01})) + cr + page_end},
        // Column 1023 at 120 dots per inch is a column past 511/60 inch; row 1, a 72nd of an inch down, is
        // where the band starts.
        band_case{"DoubleDensityIsModeOne",
                  &epson_9pin_120x72,
                  {{1023, 1}},
                  false,
                  page_start + feed(3) + at(511) + graphics(1, columns({0x00, 0x80})) + cr + page_end},
        // A band's feed to the next band, when it is the line spacing, is a line feed.
        band_case{"SecondBandAtSquareDots",
                  &epson_9pin_72x72,
                  {{1, 8}},
                  false,
                  page_start + "\n" + at(0) + graphics(5, columns({0x00, 0x80})) + cr + page_end},
        band_case{"NextBandAfterABandIsALineFeedOn",
                  &epson_9pin_72x72,
                  {{0, 0}, {0, 8}},
                  false,
                  page_start + at(0) + graphics(5, columns({0x80})) + crlf_end + at(0) +
                      graphics(5, columns({0x80})) + cr + page_end},
        // Adjacent columns at 240 dots per inch: the even ones in one pass, the odd ones in the next.
        band_case{"QuadrupleDensityInTwoPasses",
                  &epson_9pin_240x72,
                  {{0, 0}, {1, 0}, {2, 1}, {5, 7}},
                  false,
                  page_start + at(0) + graphics(3, columns({0x80, 0x00, 0x40})) + cr + at(0) +
                      graphics(3, columns({0x00, 0x80, 0x00, 0x00, 0x00, 0x01})) + cr + page_end},
        band_case{"QuadrupleDensityOddColumnsOnly",
                  &epson_9pin_240x72,
                  {{3, 0}},
                  false,
                  page_start + at(0) + graphics(3, columns({0x00, 0x00, 0x00, 0x80})) + cr + page_end},
        // 5.7 inches in: the head is put a column short of the dot, 1372 columns being 343/60 inch.
        band_case{"PassStartsAtItsFirstInk",
                  &epson_9pin_240x216,
                  {{1373, 0}},
                  false,
                  page_start + at(343) + graphics(3, columns({0x00, 0x80})) + cr + page_end},
        // A 24-pin column is three bytes, top pins first; the band starts at its first inked row, fed in
        // 180ths. Column 4 is a 60th of an inch and a column in.
        band_case{"TwentyFourPinColumnsAreThreeBytes",
                  &epson_24pin_180x180,
                  {{4, 10}, {4, 18}, {4, 33}, {5, 10}},
                  false,
                  page_start + feed(10) + at(1) +
                      wide_graphics(39, columns({0, 0, 0, 0x80, 0x80, 0x01, 0x80, 0, 0})) + cr + page_end},
        // At 360 across the alternate columns go in two passes; at 360 down a band is 48 rows, its second
        // interleaved pass a 360th below the first (row 50 is its lowest pin), and the paper is fed in
        // 360ths.
        band_case{"TwentyFourPinInterleavedAndAlternate",
                  &epson_24pin_360x360,
                  {{6, 3}, {7, 3}, {6, 4}, {6, 50}},
                  false,
                  page_start + feed_360ths(3) + at(1) + wide_graphics(40, columns({0x80, 0x00, 0x00})) + cr +
                      at(1) + wide_graphics(40, columns({0, 0, 0, 0x80, 0x00, 0x00})) + cr + feed_360ths(1) +
                      at(1) + wide_graphics(40, columns({0x80, 0x00, 0x01})) + cr + page_end},
        // A blank run more than 3 columns longer than the columns that lead from the head's place to the next
        // dot is slewed over; a shorter one goes as blank columns.
        band_case{"ThreeBlanksStayInThePass",
                  &epson_9pin_120x72,
                  {{0, 0}, {4, 0}},
                  false,
                  page_start + at(0) + graphics(1, columns({0x80, 0, 0, 0, 0x80})) + cr + page_end},
        band_case{"FourBlanksBeforeAnOddColumnStayInThePass",
                  &epson_9pin_120x72,
                  {{0, 0}, {5, 0}},
                  false,
                  page_start + at(0) + graphics(1, columns({0x80, 0, 0, 0, 0, 0x80})) + cr + page_end},
        band_case{"FourBlanksBeforeAnEvenColumnSplitThePass",
                  &epson_9pin_120x72,
                  {{1, 0}, {6, 0}},
                  false,
                  page_start + at(0) + graphics(1, columns({0, 0x80})) + at(3) +
                      graphics(1, columns({0x80})) + cr + page_end},
        band_case{"FiveBlanksBeforeAnOddColumnSplitThePass",
                  &epson_9pin_120x72,
                  {{1, 0}, {7, 0}},
                  false,
                  page_start + at(0) + graphics(1, columns({0, 0x80})) + at(3) +
                      graphics(1, columns({0x00, 0x80})) + cr + page_end},
        // At 72 dots per inch the head is put every 6 columns, 5/60 inch.
        band_case{"SquareDotsArePutEverySixColumns",
                  &epson_9pin_72x72,
                  {{0, 0}, {20, 0}},
                  false,
                  page_start + at(0) + graphics(5, columns({0x80})) + at(15) +
                      graphics(5, columns({0x00, 0x00, 0x80})) + cr + page_end},
        band_case{"BlankPageInterleaved", &epson_9pin_240x216, {}, false, page_start + page_end},
        // Rows 0, 3, .. 21 of a band in the first pass, 1, 4, .. 22 a 216th of an inch lower, 2, 5, .. 23 one
        // more below.
        band_case{"ThreeInterleavedPasses",
                  &epson_9pin_120x216,
                  {{0, 0}, {1, 0}, {0, 1}, {4, 3}, {0, 2}, {2, 23}},
                  false,
                  page_start + at(0) + graphics(1, columns({0x80, 0x80, 0x00, 0x00, 0x40})) + cr + feed(1) +
                      at(0) + graphics(1, columns({0x80})) + cr + feed(1) + at(0) +
                      graphics(1, columns({0x80, 0x00, 0x01})) + cr + page_end},
        // The band starts at its ink: the first pass is its top row.
        band_case{"BandStartsAtTheFirstInkedRow",
                  &epson_9pin_120x216,
                  {{0, 2}},
                  false,
                  page_start + feed(2) + at(0) + graphics(1, columns({0x80})) + cr + page_end},
        band_case{"InterleavedPassesWithoutInkAreLeftOut",
                  &epson_9pin_120x216,
                  {{0, 0}, {0, 2}},
                  false,
                  page_start + at(0) + graphics(1, columns({0x80})) + cr + feed(2) + at(0) +
                      graphics(1, columns({0x80})) + cr + page_end},
        band_case{"SixPassesAtLetterQuality",
                  &epson_9pin_240x216,
                  {{0, 0}, {1, 0}, {0, 1}, {3, 4}, {1, 2}, {2, 2}},
                  false,
                  page_start + at(0) + graphics(3, columns({0x80})) + cr + at(0) +
                      graphics(3, columns({0x00, 0x80})) + cr + feed(1) + at(0) +
                      graphics(3, columns({0x80})) + cr + at(0) +
                      graphics(3, columns({0x00, 0x00, 0x00, 0x40})) + cr + feed(1) + at(0) +
                      graphics(3, columns({0x00, 0x00, 0x80})) + cr + at(0) +
                      graphics(3, columns({0x00, 0x80})) + cr + page_end},
        // The white between two bands goes in one feed with the rest of the band above.
        band_case{"WhiteBetweenBandsIsOneFeed",
                  &epson_9pin_120x216,
                  {{0, 0}, {0, 30}},
                  false,
                  page_start + at(0) + graphics(1, columns({0x80})) + cr + feed(30) + at(0) +
                      graphics(1, columns({0x80})) + cr + page_end},
        band_case{"LetterQualitySecondBand",
                  &epson_9pin_240x216,
                  {{0, 25}},
                  false,
                  page_start + feed(25) + at(0) + graphics(3, columns({0x80})) + cr + page_end},
        // A feed takes at most 255/216 inch. The band of the page's last row reaches past its foot.
        band_case{"TheLastRowIsReachedInFeedsOfAByte",
                  &epson_9pin_120x216,
                  {{0, 2375}},
                  false,
                  page_start + repeated(feed(255), 9) + feed(80) + at(0) + graphics(1, columns({0x80})) + cr +
                      page_end},
        // -r: a tenth of an inch of blank columns is a space; at 72 dots per inch five spaces are 36 columns.
        band_case{"SpacesAtSquareDots",
                  &epson_9pin_72x72,
                  {{0, 0}, {40, 0}},
                  true,
                  page_start + graphics(5, columns({0x80})) + "     " +
                      graphics(5, columns({0, 0, 0, 0x80})) + crlf_end + page_end},
        band_case{"SpacesInAPassOfAlternateColumns",
                  &epson_9pin_240x216,
                  {{0, 0}, {50, 0}},
                  true,
                  page_start + graphics(3, columns({0x80})) + "  " + graphics(3, columns({0x00, 0x80})) + cr +
                      feed(24) + page_end}),
    case_name());

// -r on long lines of every density of one pass a band, against the encoding worked out column by column:
// lines of ink and gaps of every length around a space's worth of columns, gaps across the 32-column words of
// the page image and up to the right edge, and at 240 dots per inch the even and odd columns in passes of
// their own.
class run_length_device_test : public ::testing::TestWithParam<const device_description*> {};

// One pass as written with -r: blank runs of whole spaces as spaces, the rest as bit images, trailing blank
// columns left out.
std::string encoded_pass(const device_description& device, const std::vector<std::uint8_t>& columns) {
  std::size_t n = columns.size();
  while (n > 0 && columns[n - 1] == 0) --n;
  const auto graphics_of = [&](std::size_t from, std::size_t to) {
    const std::size_t count = to - from;
    return std::string(device.bit_image) +
           bytes({static_cast<int>(count % 256), static_cast<int>(count / 256)}) +
           std::string(columns.begin() + static_cast<std::ptrdiff_t>(from),
                       columns.begin() + static_cast<std::ptrdiff_t>(to));
  };
  const auto per_step = static_cast<std::size_t>(device.blank_columns_per_step);
  if (n < per_step) return n == 0 ? "" : graphics_of(0, n);
  std::string out;
  std::size_t sent = 0;
  for (std::size_t q = 0; q < n;) {
    std::size_t end = q;
    while (columns[end] == 0) ++end;
    if (end - q >= per_step) {
      const std::size_t steps = (end - q) / per_step;
      if (q > sent) out += graphics_of(sent, q);
      out += std::string(steps * static_cast<std::size_t>(device.spaces_per_step), ' ');
      sent = q + steps * per_step;
    }
    q = end == q ? q + 1 : end;
  }
  if (n > sent) out += graphics_of(sent, n);
  return out;
}

// Random ink and gaps over the whole width: gaps of a space's worth and a column either side of it most
// often, else of 1 to two spaces' worth, and a few longer.
std::vector<std::uint8_t> random_line(std::mt19937& numbers, const device_description& device) {
  std::vector<std::uint8_t> columns(static_cast<std::size_t>(device.columns), 0);
  const auto per_step = static_cast<unsigned>(device.blank_columns_per_step);
  for (std::size_t x = numbers() % 3 == 0 ? 0 : numbers() % 40; x < columns.size();) {
    for (unsigned ink = 1 + numbers() % 4; ink > 0 && x < columns.size(); --ink, ++x)
      columns[x] = static_cast<std::uint8_t>(1 + numbers() % 255);
    const unsigned kind = numbers() % 8;
    x += kind < 4 ? per_step - 1 + numbers() % 3
                  : (kind == 7 ? 2 * per_step + numbers() % 120 : 1 + numbers() % (2 * per_step + 2));
  }
  if (numbers() % 2 == 0) std::fill(columns.end() - 1 - numbers() % 100, columns.end(), std::uint8_t{0});
  return columns;
}

TEST_P(run_length_device_test, LinesAreEncodedAsColumnByColumn) {
  const device_description& device = *GetParam();
  std::mt19937 numbers(static_cast<unsigned>(device.columns) + static_cast<unsigned>(device.column_passes));
  for (int line = 0; line < 200; ++line) {
    SCOPED_TRACE("line " + std::to_string(line));
    image_run page(device);
    page.settings.run_length_encoding = true;
    const std::vector<std::uint8_t> columns = random_line(numbers, device);
    const int top = page.image.rows - 1;
    for (std::size_t x = 0; x < columns.size(); ++x)
      for (int pin = 0; pin < pins_per_column_byte; ++pin)
        if (columns[x] & (0x80 >> pin)) page.set_pixel(static_cast<int>(x), top - pin);
    std::vector<std::vector<std::uint8_t>> passes(static_cast<std::size_t>(device.column_passes), columns);
    if (device.column_passes == 2)
      for (std::size_t x = 0; x < columns.size(); ++x) passes[1 - x % 2][x] = 0;
    std::string band;
    for (const auto& pass : passes) {
      const std::string encoded = encoded_pass(device, pass);
      if (encoded.empty()) continue;
      if (!band.empty()) band += std::string(device.pass_end);
      band += encoded;
    }
    ASSERT_EQ(page.printed(), page_start + band + std::string(device.band_end) + page_end);
  }
}

INSTANTIATE_TEST_SUITE_P(one_pass_a_band, run_length_device_test,
                         ::testing::Values(&epson_9pin_60x72, &epson_9pin_72x72, &epson_9pin_120x72,
                                           &epson_9pin_240x72),
                         [](const ::testing::TestParamInfo<const device_description*>& device) {
                           return "g" + std::string(device.param->switch_value);
                         });

// ---------------------------------------------------------------------------------------------------------------
// Round trips: what the previewer decodes is the page image, dot for dot.

class device_round_trip_test : public ::testing::TestWithParam<const device_description*> {};

void paint_pattern(page_image& image, std::uint32_t seed) {
  std::mt19937 numbers(seed);
  for (int i = 0; i < 60; ++i) {
    auto x = static_cast<std::int16_t>(numbers() % image.columns),
         y = static_cast<std::int16_t>(numbers() % image.rows);
    auto w = static_cast<std::int16_t>(1 + numbers() % 90), h = static_cast<std::int16_t>(1 + numbers() % 40);
    fill_rectangle(image, x, y, w, h);
  }
  for (int i = 0; i < 4000; ++i) {
    int x = static_cast<int>(numbers() % image.columns), r = static_cast<int>(numbers() % image.rows);
    image.row(r)[x / 32] |= 0x80000000u >> (x % 32);
    image.note_ink(r, r);
  }
}

// Rows of dots whose gaps grow by a column from one to the next, each row starting a column further right
// than the one above: every length of blank run, around the length a pass is split at, ends on every column
// of the places the head can be put; bands of one row, and white of every height between them.
void paint_gap_ladder(page_image& image) {
  for (int row = 0, white = 0; row < image.rows; row += 1 + white, white = (white + 5) % 31) {
    const int r = image.rows - 1 - row;
    for (int x = row % 13, gap = 1; x < image.columns; x += gap + 1, gap = gap % 40 + 1) {
      image.row(r)[x / 32] |= 0x80000000u >> (x % 32);
      image.note_ink(r, r);
    }
  }
}

TEST_P(device_round_trip_test, DecodedPagesEqualThePaintedImage) {
  const device_description& device = *GetParam();
  for (const auto& [run_length_encoding, ladder] :
       {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
    SCOPED_TRACE(std::string(run_length_encoding ? "with -r" : "without -r") +
                 (ladder ? ", gap ladder" : ", random rectangles and dots"));
    image_run page(device);
    if (ladder)
      paint_gap_ladder(page.image);
    else
      paint_pattern(page.image, static_cast<std::uint32_t>(device.columns + device.rows));
    page.settings.run_length_encoding = run_length_encoding;
    // A printout opens with the form length, which tells a 24-pin stream from a 9-pin one.
    ninepin_view::decode_result decoded =
        ninepin_view::decode(form_length_command(device, device.paper) + page.printed());
    ASSERT_FALSE(decoded.error.has_value()) << decoded.error->message;
    ASSERT_EQ(decoded.pages.size(), 1u);
    const ninepin_view::view_page& printed = decoded.pages[0];
    EXPECT_EQ(printed.grid_x, static_cast<int>(device.dots_per_inch_across));
    EXPECT_EQ(printed.grid_y, static_cast<int>(device.dots_per_inch_down));
    const dot_grid dots(printed);
    const page_image& image = page.image;
    std::size_t painted = 0, differing = 0;
    for (int row = 0; row < image.rows; ++row)
      for (int column = 0; column < image.columns; ++column) {
        bool ink = bitmap_pixel(image, column, image.rows - 1 - row);
        painted += ink;
        differing += ink != dots(column, row);
      }
    EXPECT_GT(painted, ladder ? 1000u : 4000u);
    EXPECT_EQ(printed.ink_count(), painted);
    EXPECT_EQ(differing, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(every_device, device_round_trip_test, ::testing::ValuesIn(epson_devices),
                         [](const ::testing::TestParamInfo<const device_description*>& param) {
                           return "g" + std::string(param.param->switch_value);
                         });

// A paper the family is not set up for: the page image covers it, and prints back whole.
constexpr paper_description a4_paper{"A4", 210 / 25.4, 297 / 25.4};
constexpr device_description a4_60x72 = on_paper(epson_9pin_60x72, a4_paper);
constexpr device_description a4_240x216 = on_paper(epson_9pin_240x216, a4_paper);
constexpr std::array<const device_description*, 2> a4_devices{&a4_60x72, &a4_240x216};

INSTANTIATE_TEST_SUITE_P(a4_paper, device_round_trip_test, ::testing::ValuesIn(a4_devices),
                         [](const ::testing::TestParamInfo<const device_description*>& param) {
                           return "g" + std::string(param.param->switch_value);
                         });

// The paper's width in dots rounded up to whole words of 32 columns, its length to whole bands.
TEST(device_page, CoversThePaperInWholeWordsAndBands) {
  struct size_case {
    const device_description* device;
    int columns;
    int rows;
  };
  for (const size_case& c : {
           // letter, 8.5 x 11 inches: 510, 612, 1020 and 2040 dots across; 792 and 2376 down
           size_case{&epson_9pin_60x72, 512, 792},
           size_case{&epson_9pin_72x72, 640, 792},
           size_case{&epson_9pin_120x72, 1024, 792},
           size_case{&epson_9pin_240x72, 2048, 792},
           size_case{&epson_9pin_120x216, 1024, 2376},
           size_case{&epson_9pin_240x216, 2048, 2376},
           // A4, 8.27 x 11.69 inches: 496.1 and 1984.3 dots across; 841.9 down (105.2 bands of 8) and 2525.7
           // (105.2 bands of 24)
           size_case{&a4_60x72, 512, 848},
           size_case{&a4_240x216, 2016, 2544},
       }) {
    EXPECT_EQ(c.device->columns, c.columns) << c.device->switch_value;
    EXPECT_EQ(c.device->rows, c.rows) << c.device->switch_value;
    EXPECT_EQ(c.device->rows % band_rows(*c.device), 0) << c.device->switch_value;
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Whole runs: each axis at its own scale, the default magnification of each device, the banner.

// Nearly an inch, so that no product lands on a whole number of dots and the rounding is plain to see.
constexpr std::int32_t nearly_an_inch = 4736000;

// A page with one rule half an inch wide and an inch high, whose bottom left corner is two inches down and
// an inch across from the page's origin.
std::vector<std::uint8_t> one_rule_page() {
  dvi_builder dvi;
  dvi.bop({1})
      .down(2 * nearly_an_inch)
      .right(nearly_an_inch)
      .put_rule(nearly_an_inch, nearly_an_inch / 2)
      .eop();
  return dvi.finish();
}

// Runs ninepin in the directory on paper.dvi, made of the given bytes.
run_result run_on_page(const temp_dir& dir, const std::vector<std::uint8_t>& dvi,
                       std::vector<std::string> args) {
  write_file(dir / "paper.dvi", dvi);
  args.push_back("paper");
  return run_ninepin(dir.path(), args);
}

struct extent {
  int left = -1, right = -1, top = -1, bottom = -1;  // printed dots, inclusive; top row is row 0
  bool operator==(const extent&) const = default;
};

void PrintTo(const extent& e, std::ostream* os) {
  *os << "columns " << e.left << ".." << e.right << ", rows " << e.top << ".." << e.bottom;
}

extent ink_extent(const ninepin_view::view_page& page, int columns, int rows) {
  const dot_grid dots(page);
  extent e;
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      if (!dots(column, row)) continue;
      if (e.left < 0 || column < e.left) e.left = column;
      if (column > e.right) e.right = column;
      if (e.top < 0) e.top = row;
      e.bottom = row;
    }
  return e;
}

// --bidirectional: the printout asks for printing both ways at its start and leaves it so, at every density;
// its bands and dots are those of the printout without it.
class bidirectional_test : public ::testing::TestWithParam<const device_description*> {};

TEST_P(bidirectional_test, StartsWithBothWaysAndKeepsEveryBand) {
  const device_description& device = *GetParam();
  const std::string density = "-g" + std::string(device.switch_value);
  temp_dir standard_dir, bidirectional_dir;
  const run_result standard = run_on_page(standard_dir, one_rule_page(), {"-q", density});
  const run_result both_ways =
      run_on_page(bidirectional_dir, one_rule_page(), {"-q", density, "--bidirectional"});
  ASSERT_EQ(standard.status, 0) << standard.err;
  ASSERT_EQ(both_ways.status, 0) << both_ways.err;
  EXPECT_EQ(both_ways.err, standard.err);
  std::string bands = read_file(standard_dir / "paper.e72");
  const std::string form = form_length_command(device, device.paper);
  const std::string one_way_start = form + std::string(device.printout_start),
                    one_way_end(device.printout_end);
  ASSERT_EQ(bands.rfind(one_way_start, 0), 0u);
  ASSERT_TRUE(bands.ends_with(one_way_end));
  bands = bands.substr(one_way_start.size(), bands.size() - one_way_start.size() - one_way_end.size());
  EXPECT_EQ(read_file(bidirectional_dir / "paper.e72"), form + "\x1bU" + std::string(1, '\0') + bands);
}

INSTANTIATE_TEST_SUITE_P(every_device, bidirectional_test, ::testing::ValuesIn(epson_devices),
                         [](const ::testing::TestParamInfo<const device_description*>& param) {
                           return "g" + std::string(param.param->switch_value);
                         });

struct geometry_case {
  const char* name;
  std::vector<std::string> switches;
  const device_description* device;
  extent rule;
};

class axis_scale_test : public ::testing::TestWithParam<geometry_case> {};

TEST_P(axis_scale_test, RulesLandInTheDotsOfEachAxis) {
  const geometry_case& c = GetParam();
  temp_dir dir;
  std::vector<std::string> args = c.switches;
  args.push_back("-q");
  run_result r = run_on_page(dir, one_rule_page(), args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  ninepin_view::decode_result decoded = ninepin_view::decode(read_file(dir / "paper.e72"));
  ASSERT_FALSE(decoded.error.has_value()) << decoded.error->message;
  ASSERT_EQ(decoded.pages.size(), 1u);
  EXPECT_EQ(ink_extent(decoded.pages[0], c.device->columns, c.device->rows), c.rule);
}

// The rule's left edge and bottom are at the exact position in each axis's dots plus the offset of an inch
// (-x, -y) in that axis's dots; its width and height are rounded up.
INSTANTIATE_TEST_SUITE_P(
    every_device, axis_scale_test,
    ::testing::Values(
        // The original device paints at 120.6 pixels per inch on both axes, whatever its dots.
        geometry_case{
            "Default", {}, &epson_9pin_60x72, {60 + 121, 60 + 121 + 60, 72 + 241 - 121, 72 + 241 - 1}},
        // Square dots at the family's 367: 73.4 pixels per inch.
        geometry_case{"SquareDots",
                      {"-g72x72"},
                      &epson_9pin_72x72,
                      {72 + 73, 72 + 73 + 36, 72 + 147 - 74, 72 + 147 - 1}},
        geometry_case{"WideDots",
                      {"-g120x72"},
                      &epson_9pin_120x72,
                      {120 + 120, 120 + 120 + 59, 72 + 144 - 72, 72 + 144 - 1}},
        geometry_case{"QuadrupleDensity",
                      {"-g240x72"},
                      &epson_9pin_240x72,
                      {240 + 240, 240 + 240 + 119, 72 + 144 - 72, 72 + 144 - 1}},
        geometry_case{"TallDots",
                      {"-g120x216"},
                      &epson_9pin_120x216,
                      {120 + 120, 120 + 120 + 59, 216 + 432 - 216, 216 + 432 - 1}},
        geometry_case{"LetterQuality",
                      {"-g240x216"},
                      &epson_9pin_240x216,
                      {240 + 240, 240 + 240 + 119, 216 + 432 - 216, 216 + 432 - 1}},
        geometry_case{"LetterQualityOffsets",
                      {"-g240x216", "-x0.5in", "-y0.25in"},
                      &epson_9pin_240x216,
                      {120 + 240, 120 + 240 + 119, 54 + 432 - 216, 54 + 432 - 1}},
        // Magnification numbers stay absolute: 603 at 240 x 216 paints at 120.6 across and 108.54 down.
        geometry_case{"LetterQualityAtTheOriginalMagnification",
                      {"-g240x216", "-m603"},
                      &epson_9pin_240x216,
                      {240 + 121, 240 + 121 + 60, 216 + 217 - 109, 216 + 217 - 1}}),
    case_name());

struct magnification_case {
  const char* name;
  std::vector<std::string> switches;
  std::string device_line;
  int magnification;
  std::string warnings = "";
};

class device_magnification_test : public ::testing::TestWithParam<magnification_case> {};

TEST_P(device_magnification_test, BannerAndMagnificationFollowTheDevice) {
  const magnification_case& c = GetParam();
  temp_dir dir;
  run_result r = run_on_page(dir, one_rule_page(), c.switches);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, c.warnings + version_banner + "[" + c.device_line + "]\r\n" +
                       "[Input from DVI file paper.dvi]\r\n[Output on file paper.e72]\r\n[1 pages]\r\n[" +
                       std::to_string(c.magnification) + " magnification]\r\n[1{1}]  [OK]\r\n");
}

const std::string original = "Epson 9-pin family 60/72-dpi matrix printer";
const std::string letter_quality = "Epson 9-pin family 240/216-dpi matrix printer";

// Every device but the original prints at true size by default: the legal magnification nearest to five times
// its dots per inch across. Magsteps count from there, wherever -g stands; numbers stay what they are.
INSTANTIATE_TEST_SUITE_P(
    devices, device_magnification_test,
    ::testing::Values(
        magnification_case{"Original", {}, original, 603},
        magnification_case{"OriginalNamed", {"-g60x72"}, original, 603},
        magnification_case{"OriginalMagstep", {"-G60X72", "-m2"}, original, 868},
        magnification_case{"SquareDots", {"-g72x72"}, "Epson 9-pin family 72/72-dpi matrix printer", 367},
        magnification_case{"WideDots", {"-g120x72"}, "Epson 9-pin family 120/72-dpi matrix printer", 600},
        magnification_case{
            "QuadrupleDensity", {"-g240x72"}, "Epson 9-pin family 240/72-dpi matrix printer", 1200},
        magnification_case{"TallDots", {"-g120x216"}, "Epson 9-pin family 120/216-dpi matrix printer", 600},
        magnification_case{"LetterQuality", {"-g240x216"}, letter_quality, 1200},
        magnification_case{"LetterQualityUpperCase", {"-G240X216"}, letter_quality, 1200},
        magnification_case{"MagstepFromTheDevice", {"-g240x216", "-m1"}, letter_quality, 1440},
        magnification_case{"MagstepBeforeTheDevice", {"-m1", "-g240x216"}, letter_quality, 1440},
        magnification_case{"MagstepDown", {"-g240x216", "-m-1"}, letter_quality, 1000},
        magnification_case{"NumberStaysAbsolute", {"-g240x216", "-m1000"}, letter_quality, 1000},
        magnification_case{"LastDeviceCounts", {"-g72x72", "-g240x216"}, letter_quality, 1200},
        magnification_case{
            "QuarterMagstepSnapsToTheFamily",
            {"-g120x72", "-m0.25"},
            "Epson 9-pin family 120/72-dpi matrix printer",
            634,
            "\r\noption():  Requested magnification 628 not available.\r\n\r\n  Magnification reset to "
            "nearest legal value 634 in family ..603..634..657..\r\n"}),
    case_name());

// ---------------------------------------------------------------------------------------------------------------
// Fonts for the dots: a file whose pixels have another shape is refused, and the search goes on.

std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return v;
}

void put_big_endian(std::string& bytes, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// Where hppp stands: in a PK file after its preamble's comment, design size and checksum; in a GF file
// after its postamble's POST byte, last eoc pointer, design size and checksum.
std::size_t hppp_offset(const std::string& font) {
  if (static_cast<std::uint8_t>(font[1]) == 89) return 3 + static_cast<std::uint8_t>(font[2]) + 8;
  std::size_t id = font.size() - 1;
  while (static_cast<std::uint8_t>(font[id]) == 223) --id;
  return big_endian(font, id - 4) + 1 + 12;
}

// The font file with its vertical resolution made `ratio` times the horizontal one.
std::string with_shape(std::string font, double ratio) {
  const std::size_t at = hppp_offset(font);
  put_big_endian(font, at + 4, static_cast<std::uint32_t>(big_endian(font, at) * ratio + 0.5));
  return font;
}

struct shape_case {
  const char* name;
  std::vector<std::string> switches;
  std::string fixture;  // under the fixture fonts
  std::string place;    // under the run's font directory
  double ratio;         // of the file's resolutions, down over across; 0 leaves the file as made
  std::string refusal;  // the warning's middle, or empty when the file is taken
};

class font_shape_test : public ::testing::TestWithParam<shape_case> {};

// A page with the letter A of cmr10 at 10 points.
std::vector<std::uint8_t> one_letter_page() {
  dvi_builder dvi;
  dvi.bop({1}).down(2 * nearly_an_inch).right(nearly_an_inch).fnt_num(0).set_char('A').eop();
  return dvi.finish({font_def{}});
}

TEST_P(font_shape_test, TakesOnlyFontsMadeForTheDots) {
  const shape_case& c = GetParam();
  temp_dir dir;
  std::string font = read_file(fixtures_dir / "fonts" / c.fixture);
  fs::create_directories((dir / "fonts" / c.place).parent_path());
  write_file(dir / "fonts" / c.place, c.ratio == 0 ? font : with_shape(font, c.ratio));
  std::vector<std::string> args = c.switches;
  args.insert(args.end(), {"-q", "-eTEXFONTS=fonts/"});
  run_result r = run_on_page(dir, one_letter_page(), args);
  EXPECT_EQ(r.status, 0);
  ninepin_view::decode_result decoded = ninepin_view::decode(read_file(dir / "paper.e72"));
  ASSERT_FALSE(decoded.error.has_value()) << decoded.error->message;
  if (c.refusal.empty()) {
    EXPECT_EQ(r.err, "");
    EXPECT_GT(decoded.pages.at(0).ink_count(), 20u);
    return;
  }
  const std::string refused_name =
      "fonts/" + c.place.substr(0, c.place.find('/')) + "\\cmr10." + c.place.substr(c.place.rfind('.') + 1);
  EXPECT_NE(r.err.find("\r\nFont file [" + refused_name + "] was made for " + c.refusal + ": not used\r\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Proceeding with zero size characters for this font"), std::string::npos) << r.err;
  EXPECT_EQ(decoded.pages.at(0).ink_count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    fonts, font_shape_test,
    ::testing::Values(
        shape_case{"SquarePkAtLetterQuality",
                   {"-g240x216"},
                   "121/cmr10.pk",
                   "240x216/cmr10.pk",
                   0,
                   "121x121-dpi pixels, not for the printer's 240x216-dpi dots"},
        shape_case{"PkOfTheDotsShape", {"-g240x216"}, "121/cmr10.pk", "240x216/cmr10.pk", 0.9, ""},
        shape_case{
            "GfOfTheDotsShape", {"-g240x216", "-eFONTLIST=GF"}, "121/cmr10.gf", "240x216/cmr10.gf", 0.9, ""},
        shape_case{"SquareGfAtTallDots",
                   {"-g120x216", "-eFONTLIST=GF"},
                   "121/cmr10.gf",
                   "120x216/cmr10.gf",
                   0,
                   "121x121-dpi pixels, not for the printer's 120x216-dpi dots"},
        shape_case{"TallDotsAtWideDots",
                   {"-g120x72"},
                   "121/cmr10.pk",
                   "120x72/cmr10.pk",
                   1.8,
                   "121x217-dpi pixels, not for the printer's 120x72-dpi dots"},
        shape_case{"SquareDotsTakeSquareFonts", {"-g72x72"}, "121/cmr10.pk", "73/cmr10.pk", 0, ""},
        shape_case{"SquareDotsRefuseOthers",
                   {"-g72x72"},
                   "121/cmr10.pk",
                   "73/cmr10.pk",
                   0.9,
                   "121x109-dpi pixels, not for the printer's 72x72-dpi dots"},
        // A PXL file does not say what it was made for: the directory it is in has to.
        shape_case{"PxlIsTakenOnItsDirectory",
                   {"-g240x216", "-eFONTLIST=PXL"},
                   "603/cmr10.pxl",
                   "1200x1080/cmr10.pxl",
                   0,
                   ""},
        // The original device takes any font, as it always did.
        shape_case{"OriginalDeviceTakesAnyShape", {}, "121/cmr10.pk", "121/cmr10.pk", 0.9, ""}),
    case_name());

// The search goes on past a refused file to the nearest neighbour that fits.
TEST(font_shape, NearestNeighbourOfTheRightShapeIsTaken) {
  temp_dir dir;
  const std::string font = read_file(fixtures_dir / "fonts/121/cmr10.pk");
  fs::create_directories(dir / "fonts/240x216");
  fs::create_directories(dir / "fonts/249x224");
  write_file(dir / "fonts/240x216/cmr10.pk", font);
  write_file(dir / "fonts/249x224/cmr10.pk", with_shape(font, 0.9));
  run_result r = run_on_page(dir, one_letter_page(), {"-q", "-g240x216", "-eTEXFONTS=fonts/"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "[Log file [paper.err] created]\r\n\r\nFont file [fonts/240x216\\cmr10.pk] was made for "
            "121x121-dpi pixels, not for the printer's "
            "240x216-dpi dots: not used\r\nCurrent TeX page counters: [0]\r\n"
            "\r\nFont file [cmr10 [mag 1200]] could not be opened.\n---using nearest neighbor "
            "[fonts/249x224\\cmr10.pk [mag 1244]] instead.\r\nCurrent TeX page counters: [0]\r\n");
}

}  // namespace
}  // namespace ninepin
