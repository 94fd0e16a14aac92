// The Epson stream of a page: bands from the top down to the last band with ink, trimmed lines, -r spaces.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "core/messages.h"
#include "page/page_image.h"
#include "page_support.h"
#include "platform/stream.h"
#include "printer/column_transpose.h"
#include "printer/device.h"
#include "printer/epson.h"
#include "state_support.h"
#include "test_support.h"

namespace ninepin {
namespace {

using testing::bytes;
using testing::page_end;
using testing::page_start;

const std::string line_end = "\r\n";

std::string graphics(const std::string& data) {
  return bytes({0x1b, 0x2a, 0x00, static_cast<int>(data.size() % 256), static_cast<int>(data.size() / 256)}) +
         data;
}

class printer_test : public ::testing::Test {
 protected:
  void set_pixel(int column, int bitmap_row) { page.set_pixel(column, bitmap_row); }
  // Sets the column bits of a band line: bit 7 of `byte` is the band's top row.
  void set_column(int column, int band_top, std::uint8_t byte) {
    for (int i = 0; i < 8; ++i)
      if (byte & (0x80 >> i)) set_pixel(column, band_top - i);
  }
  std::string printed() { return page.printed(); }

  testing::image_run page;
  run_settings& settings = page.run.settings;
};

TEST_F(printer_test, BlankPageIsTheTopBandAlone) {
  EXPECT_EQ(printed(), page_start + line_end + page_end);
}

TEST_F(printer_test, DotAtTheTopLeftIsOneColumnOfTheTopBand) {
  set_pixel(0, 791);
  EXPECT_EQ(printed(), page_start + graphics(bytes({0x80})) + line_end + page_end);
}

TEST_F(printer_test, DotAtTheRightEdgeOfTheTopBandsBottomRow) {
  set_pixel(511, 784);
  EXPECT_EQ(printed(), page_start + graphics(std::string(511, '\0') + bytes({0x01})) + line_end + page_end);
}

TEST_F(printer_test, ColumnBytesTakeTheTopRowAsBitSeven) {
  set_column(3, 791, 0xa5);
  set_column(40, 791, 0x3c);
  std::string data(41, '\0');
  data[3] = static_cast<char>(0xa5);
  data[40] = static_cast<char>(0x3c);
  EXPECT_EQ(printed(), page_start + graphics(data) + line_end + page_end);
}

// Every column of the top band set to its own byte, over all 512 columns: each of the 8 x 8 bit positions of
// every byte of every row word must reach its own column and pin.
TEST_F(printer_test, EveryColumnOfABandKeepsItsOwnByte) {
  std::mt19937 numbers(512);
  std::string data(512, '\0');
  for (int column = 0; column < 512; ++column) {
    // Never zero, so the line is not trimmed and a byte lost to another column shows.
    auto byte = static_cast<std::uint8_t>(1 + numbers() % 255);
    data[static_cast<std::size_t>(column)] = static_cast<char>(byte);
    set_column(column, 791, byte);
  }
  EXPECT_EQ(printed(), page_start + graphics(data) + line_end + page_end);
}

// The transpose against the column byte worked out one bit at a time.
TEST(column_bytes, EachColumnTakesItsBitFromEveryRow) {
  std::mt19937 numbers(8);
  std::vector<std::array<std::uint8_t, pins_per_column_byte>> cases = {
      {},
      {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
      {0x80, 0, 0, 0, 0, 0, 0, 0x01},
      {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
      {0, 0, 0, 0, 0, 0, 0, 0xa5}};
  for (int i = 0; i < 64; ++i) {
    std::array<std::uint8_t, pins_per_column_byte> rows{};
    for (auto& row : rows) row = static_cast<std::uint8_t>(numbers());
    cases.push_back(rows);
  }
  for (const auto& rows : cases) {
    std::array<std::uint8_t, pins_per_column_byte> columns{};
    column_bytes(rows, columns.data());
    for (int c = 0; c < pins_per_column_byte; ++c) {
      int expected = 0;
      for (int pin = 0; pin < pins_per_column_byte; ++pin)
        if (rows[static_cast<std::size_t>(pin)] & (0x80 >> c)) expected |= 0x80 >> pin;
      EXPECT_EQ(columns[static_cast<std::size_t>(c)], expected) << "column " << c;
    }
  }
}

TEST_F(printer_test, BandsGoDownToTheBandOfTheLowestInk) {
  set_pixel(7, 15);  // the top row of band 15
  std::string out = printed();
  std::string blank_bands;
  for (int band = 791; band > 15; band -= 8) blank_bands += line_end;
  EXPECT_EQ(out,
            page_start + blank_bands + graphics(std::string(7, '\0') + bytes({0x80})) + line_end + page_end);
}

TEST_F(printer_test, BottomRowOfThePageIsPrintedWithTheLastBand) {
  set_pixel(0, 0);
  std::string out = printed();
  EXPECT_EQ(out.size(), page_start.size() + 98 * line_end.size() + graphics(bytes({0x01})).size() +
                            line_end.size() + page_end.size());
  EXPECT_EQ(out.substr(out.size() - 11), graphics(bytes({0x01})) + line_end + page_end);
}

TEST_F(printer_test, BlankBandBetweenInkedBandsKeepsItsPlace) {
  set_pixel(0, 791);
  set_pixel(0, 775);
  EXPECT_EQ(printed(), page_start + graphics(bytes({0x80})) + line_end + line_end + graphics(bytes({0x80})) +
                           line_end + page_end);
}

struct encoded_line {
  const char* name;
  std::vector<int> columns;  // column bytes of the top band, from column 0
  std::string expected;      // the band line as written with -r
};

class run_length_test : public printer_test, public ::testing::WithParamInterface<encoded_line> {};

TEST_P(run_length_test, BlankRunsOfSixColumnsBecomeSpaces) {
  settings.run_length_encoding = true;
  const auto& c = GetParam();
  for (std::size_t x = 0; x < c.columns.size(); ++x)
    set_column(static_cast<int>(x), 791, static_cast<std::uint8_t>(c.columns[x]));
  EXPECT_EQ(printed(), page_start + c.expected + line_end + page_end);
}

const int A = 0x11, B = 0x22, C = 0x33;

INSTANTIATE_TEST_SUITE_P(
    lines, run_length_test,
    ::testing::Values(
        encoded_line{"SevenBlanksBetween",
                     {A, B, 0, 0, 0, 0, 0, 0, 0, C},
                     graphics(bytes({A, B})) + " " + graphics(bytes({0, C}))},
        encoded_line{"TwelveLeadingBlanks",
                     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, A, B, C},
                     "  " + graphics(bytes({A, B, C}))},
        encoded_line{"FiveBlanksStayGraphics", {A, 0, 0, 0, 0, 0, B}, graphics(bytes({A, 0, 0, 0, 0, 0, B}))},
        encoded_line{"ShortLineIsPlain", {0, 0, 0, 0, A}, graphics(bytes({0, 0, 0, 0, A}))},
        encoded_line{
            "ExactlySixBlanks", {A, 0, 0, 0, 0, 0, 0, B}, graphics(bytes({A})) + " " + graphics(bytes({B}))},
        encoded_line{"ThirteenBlanks",
                     {A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, B},
                     graphics(bytes({A})) + "  " + graphics(bytes({0, B}))}),
    testing::case_name());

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
    testing::image_run page(device);
    page.run.settings.run_length_encoding = true;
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

TEST_F(printer_test, FullDeviceEndsTheRun) {
  stream_ptr full = open_stream("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  stream_sink output(*full, "page.e72");
  set_pixel(0, 791);
  ::testing::internal::CaptureStderr();
  try {
    print_page_image(page.run, epson_9pin_60x72, page.image, output);
    ADD_FAILURE() << "print_page_image returned";
  } catch (const run_end& e) {
    EXPECT_EQ(e.status, 1);
  }
  EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                "prtbmap(): Output error -- disk storage probably full\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace ninepin
