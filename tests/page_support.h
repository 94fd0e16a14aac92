// Unit-test support for painting: a blank page image, a page being carried out into a printing sink, and a
// hand-made font whose rasters are given as pictures.
#pragma once

#include <string>
#include <vector>

#include "core/settings.h"
#include "dvi/document.h"
#include "dvi/page_interpreter.h"
#include "dvi/positions.h"
#include "figures/figures.h"
#include "fonts/font_table.h"
#include "fonts/raster.h"
#include "page/page_image.h"
#include "platform/stream.h"
#include "printer/device.h"
#include "printer/epson.h"
#include "printer/printing_sink.h"
#include "state_support.h"
#include "test_support.h"

namespace ninepin::testing {

// A fresh run with a blank page image of the device's size and no font.
struct image_run : fresh_run {
  explicit image_run(const device_description& d = epson_9pin_60x72) : device(d) {
    allocate_page_image(run, image, d.rows, d.columns);
    clear_bitmap(image);
  }
  void set_pixel(int column, int bitmap_row) {
    image.row(bitmap_row)[column / 32] |= 0x80000000u >> (column % 32);
    image.note_ink(bitmap_row, bitmap_row);
  }
  // The page as print_page_image prints it, with the run's settings.
  std::string printed() {
    memory_sink printout;
    print_page_image(run, device, image, printout);
    return std::string(printout.bytes().begin(), printout.bytes().end());
  }

  const device_description& device;
  page_image image;
};

// A fresh run carrying out a page: a document at 0.01 pixels per DVI unit without offsets, a printing sink
// with its image allocated and the page begun (blank), and the interpreter at the page origin with no font
// selected. Nothing is printed unless a test ends the page.
struct page_run : fresh_run {
  page_run() {
    run.messages.document = &doc.context;
    doc.geometry.pixels_per_dvi_unit_across = doc.geometry.pixels_per_dvi_unit_down = 0.01;
    sink.direct_output_to(printout);
    sink.begin_page({});
  }
  const page_image& image() const { return sink.image(); }
  position_state& position() { return interpreter.page.position; }

  document doc;
  memory_sink printout;
  figure_renderer pictures{run};
  printing_sink sink{run, epson_9pin_60x72, pictures};
  page_interpreter interpreter{run, fonts, doc, sink, {}, {}};
};

// Gives character `code` a raster drawn as rows of "X" (black) and "." (white), top row first.
inline void draw_character(font_entry& font, std::uint8_t code, const std::vector<std::string>& rows,
                           std::int16_t xoffp, std::int16_t yoffp) {
  char_entry& ch = font.chars.writable(code);
  ch.hp = static_cast<std::int16_t>(rows.size());
  ch.wp = static_cast<std::int16_t>(rows.empty() ? 0 : rows[0].size());
  ch.xoffp = xoffp;
  ch.yoffp = yoffp;
  int words = raster_row_words(ch.wp);
  ch.raster.reset(new std::uint32_t[static_cast<std::size_t>(words * ch.hp)]());
  ch.raster_words = words * ch.hp;
  for (int r = 0; r < ch.hp; ++r)
    for (int x = 0; x < ch.wp; ++x)
      if (rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(x)] == 'X')
        ch.raster[static_cast<std::size_t>(r * words + x / 32)] |= 0x80000000u >> (x % 32);
}

// The page image between columns x0..x1 - 1 and page rows p0..p1 - 1 as "X" and "." rows.
inline std::vector<std::string> page_picture(const page_image& image, int x0, int x1, int p0, int p1) {
  std::vector<std::string> picture;
  for (int p = p0; p < p1; ++p) {
    std::string row;
    for (int x = x0; x < x1; ++x) row += bitmap_pixel(image, x, image.rows - p) ? 'X' : '.';
    picture.push_back(row);
  }
  return picture;
}

inline int ink_count(const page_image& image) {
  int n = 0;
  for (int r = 0; r < image.rows; ++r)
    for (int x = 0; x < image.columns; ++x) n += bitmap_pixel(image, x, r);
  return n;
}

}  // namespace ninepin::testing
