// The Epson band writer's pieces: the transpose of a band's rows into column bytes, and a printout that
// cannot be written. The bands of every density, byte by byte, are in densities_test.cpp.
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

TEST(printer_test, FullDeviceEndsTheRun) {
  stream_ptr full = open_stream("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  stream_sink output(*full, "page.e72");
  testing::image_run page;
  page.set_pixel(0, 791);
  try {
    print_page_image(page.run, epson_9pin_60x72, page.image, output);
    ADD_FAILURE() << "print_page_image returned";
  } catch (const run_end& e) {
    EXPECT_EQ(e.status, 1);
  }
  EXPECT_NE(page.console.error.find("prtbmap(): Output error -- disk storage probably full\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace ninepin
