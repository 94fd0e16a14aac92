// ninepin's printout of real documents, decoded by the previewer, shows exactly the page image that was
// painted.
#include <gtest/gtest.h>

#include "core/run_context.h"
#include "dot_grid.h"
#include "driver/run.h"
#include "driver/translate.h"
#include "dvi/document.h"
#include "fonts/font_library.h"
#include "picture_stand_in.h"
#include "printer/epson.h"
#include "printer/printing_sink.h"
#include "switches/options.h"
#include "test_support.h"
#include "view/escp_decoder.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

struct fixture_document {
  const char* name;
  fs::path dvi;
  fs::path fonts;
};

class round_trip_test : public ::testing::TestWithParam<fixture_document> {};

// The printer's page image keeps the last page after the file, so a one-page document can be held against its
// printout: printed row k is bitmap row 791 - k, and nothing below the page image is printed.
TEST_P(round_trip_test, DecodedPrintoutEqualsThePaintedPage) {
  const fixture_document& doc = GetParam();
  temp_dir dir;
  fs::copy_file(doc.dvi, dir / "doc.dvi");
  captured_text console;
  switch_reading reading(default_settings(), epson_9pin_60x72);
  for (const std::string& word :
       {std::string("-q"), std::string("-l"), "-eTEXFONTS=" + doc.fonts.string() + "/"})
    apply_switch(reading, word);
  run_settings settings = reading.settings;
  settings.page_ranges = {page_range{1, 32767, 1}};
  run_context run(console, settings);
  font_library fonts(run);
  stand_in_pictures pictures;
  printing_sink printer(run, epson_9pin_60x72, pictures);
  translate_dvi_file(run, fonts, printer, dvi_document{(dir / "doc").string()});
  EXPECT_EQ(console.error, "");
  const page_image& image = printer.image();
  const int bitmap_rows = image.rows, bitmap_columns = image.columns;

  ninepin_view::decode_result decoded = ninepin_view::decode(read_file(dir / "doc.e72"));
  ASSERT_FALSE(decoded.error.has_value()) << decoded.error->message;
  ASSERT_EQ(decoded.pages.size(), 1u);
  const ninepin_view::view_page& page = decoded.pages[0];
  EXPECT_EQ(page.grid_x, 60);
  EXPECT_EQ(page.grid_y, 72);
  const dot_grid dots(page);
  std::size_t painted = 0, differing = 0;
  for (int row = 0; row < bitmap_rows; ++row)
    for (int column = 0; column < bitmap_columns; ++column) {
      bool ink = bitmap_pixel(image, column, bitmap_rows - 1 - row);
      painted += ink;
      differing += ink != dots(column, row);
    }
  EXPECT_GT(painted, 1000u);
  EXPECT_EQ(page.ink_count(), painted);
  EXPECT_EQ(differing, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    documents, round_trip_test,
    ::testing::Values(fixture_document{"Rules", fixtures_dir / "dvi/rules.dvi", fixtures_dir / "fonts"},
                      fixture_document{"Sample", examples_dir / "sample.dvi", examples_dir / "fonts"}),
    case_name());

}  // namespace
}  // namespace ninepin
