// The Epson stream of a page: bands from the top down to the last band with ink, trimmed lines, -r spaces.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "core/messages.h"
#include "page/page_image.h"
#include "page_support.h"
#include "platform/stream.h"
#include "printer/device.h"
#include "printer/epson.h"
#include "state_support.h"
#include "test_support.h"

namespace ninepin {
namespace {

using testing::bytes;
using testing::page_end;
using testing::page_start;

// Ends every band line; a band without ink consists of this alone.
const std::string line_end = "\r\n";

// ESC * with mode 0, then the column count, low byte first, then one byte per column. A full line
// of 512 columns has the count bytes 0 and 2.
std::string graphics(const std::string& data) {
  return bytes({0x1b, 0x2a, 0x00, static_cast<int>(data.size() % 256), static_cast<int>(data.size() / 256)}) +
         data;
}

// Draws straight into a page image and compares the whole byte stream sent for it. Bitmap rows
// count from the bottom: 791 is the top row, 0 the lowest, and a band covers eight rows.
class printer_test : public ::testing::Test {
 protected:
  void set_pixel(int column, int bitmap_row) { page.set_pixel(column, bitmap_row); }
  // Sets the column bits of a band line: bit 7 of `byte` is the band's top row.
  void set_column(int column, int band_top, std::uint8_t byte) {
    // Bit 7 - i goes to row band_top - i: 0xa5 at 791 inks rows 791, 789, 786 and 784.
    for (int i = 0; i < 8; ++i)
      if (byte & (0x80 >> i)) set_pixel(column, band_top - i);
  }
  std::string printed() { return page.printed(); }

  testing::image_run page;
  run_settings& settings = page.run.settings;
};

// The top band is written even without ink, so a blank page still has one line end.
TEST_F(printer_test, BlankPageIsTheTopBandAlone) {
  EXPECT_EQ(printed(), page_start + line_end + page_end);
}

TEST_F(printer_test, DotAtTheTopLeftIsOneColumnOfTheTopBand) {
  set_pixel(0, 791);
  EXPECT_EQ(printed(), page_start + graphics(bytes({0x80})) + line_end + page_end);
}

TEST_F(printer_test, DotAtTheRightEdgeOfTheTopBandsBottomRow) {
  // Row 784 is seven below 791, hence bit 0. Blank columns before the ink are kept, so the line
  // needs all 512.
  set_pixel(511, 784);
  EXPECT_EQ(printed(), page_start + graphics(std::string(511, '\0') + bytes({0x01})) + line_end + page_end);
}

TEST_F(printer_test, ColumnBytesTakeTheTopRowAsBitSeven) {
  set_column(3, 791, 0xa5);
  set_column(40, 791, 0x3c);
  // The line stops at its last inked column, 40, so 41 bytes are expected and the blanks up to 512
  // are dropped.
  std::string data(41, '\0');
  data[3] = static_cast<char>(0xa5);
  data[40] = static_cast<char>(0x3c);
  EXPECT_EQ(printed(), page_start + graphics(data) + line_end + page_end);
}

// Every column of the top band set to its own byte, over all 512 columns: each of the 8 x 8 bit positions of
// every byte of every row word must reach its own column and pin.
TEST_F(printer_test, EveryColumnOfABandKeepsItsOwnByte) {
  // The fixed seed gives the same bytes in every run, so a failure can be repeated.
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
  // The diagonal case catches a mirrored transpose: row 0 holds 0x01, its rightmost column, so
  // column 7 must become 0x80 and column 0, inked only in row 7, 0x01.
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
      // Row number becomes bit position: a dot in row 0 sets 0x80 of its column's byte, one in row
      // 7 sets 0x01.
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
  // Counts the 97 bands from 791 down to 23, each a bare line end. The band of rows 7 to 0, below
  // the ink, must add nothing.
  for (int band = 791; band > 15; band -= 8) blank_bands += line_end;
  EXPECT_EQ(out,
            page_start + blank_bands + graphics(std::string(7, '\0') + bytes({0x80})) + line_end + page_end);
}

TEST_F(printer_test, BottomRowOfThePageIsPrintedWithTheLastBand) {
  set_pixel(0, 0);
  std::string out = printed();
  // The page's 792 rows make 99 bands, so 98 blank ones come before the band that holds row 0.
  EXPECT_EQ(out.size(), page_start.size() + 98 * line_end.size() + graphics(bytes({0x01})).size() +
                            line_end.size() + page_end.size());
  EXPECT_EQ(out.substr(out.size() - 11), graphics(bytes({0x01})) + line_end + page_end);
}

TEST_F(printer_test, BlankBandBetweenInkedBandsKeepsItsPlace) {
  set_pixel(0, 791);
  // Row 775 is two bands below 791; the band at 783 between them must still send its line end, or
  // the lower ink would print too high.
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

// With run-length encoding, each space stands for six blank columns. Blanks left over stay as zero
// bytes at the start of the next graphics run: thirteen become two spaces and one zero column.
TEST_P(run_length_test, BlankRunsOfSixColumnsBecomeSpaces) {
  settings.run_length_encoding = true;
  const auto& c = GetParam();
  for (std::size_t x = 0; x < c.columns.size(); ++x)
    set_column(static_cast<int>(x), 791, static_cast<std::uint8_t>(c.columns[x]));
  EXPECT_EQ(printed(), page_start + c.expected + line_end + page_end);
}

// Any bytes will do as long as none is zero, since a zero column would count as blank.
const int A = 0x11, B = 0x22, C = 0x33;

// Five blanks stay graphics and six become a space, with or without ink before them. The line of
// five columns is too short to hold such a run.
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

TEST_F(printer_test, FullDeviceEndsTheRun) {
  // On Linux this device opens normally but fails writes for lack of space, which imitates a full
  // disk.
  stream_ptr full = open_stream("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  // The sink refers to the stream, so the stream is declared first and outlives it.
  stream_sink output(*full, "page.e72");
  set_pixel(0, 791);
  ::testing::internal::CaptureStderr();
  try {
    print_page_image(page.run, epson_9pin_60x72, page.image, output);
    // A normal return is a failure too: the output error has to leave the function as a run_end
    // carrying status 1.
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
