#include "view/page_raster.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace ninepin_view {

namespace {

int64_t across(const view_page& page, int64_t x) {
  return x * page.grid_x / units_per_inch_across;
}
int64_t down(const view_page& page, int64_t y) {
  return y * page.grid_y / page.head.units_down;
}

int64_t scaled_up(int64_t pixels, int from_dpi, int to_dpi) {
  return (pixels * to_dpi + from_dpi - 1) / from_dpi;
}

void fill(raster& r, const pixel_box& b) {
  for (int64_t row = b.top; row <= b.bottom; ++row)
    for (int64_t column = b.left; column <= b.right; ++column) r.set(column, row);
}

// A column's dots. The page's grid puts every cell edge on a whole pixel, so each cell is grid_x / dpi pixels
// wide and a pin pitch tall, right below the one of the pin above: no division for each dot.
void draw(raster& r, const view_page& page, const dot_column& c) {
  const int64_t left = across(page, c.x);
  const int64_t right = left + page.grid_x / c.dpi - 1;
  const int64_t rows = page.grid_y * page.head.pitch / page.head.units_down;
  const int64_t top = down(page, c.y);
  const uint32_t top_pin = top_pin_bit(page.head);
  for (int pin = 0; pin < page.head.pins; ++pin)
    if (c.pins & (top_pin >> pin)) fill(r, {left, top + pin * rows, right, top + (pin + 1) * rows - 1});
}

}  // namespace

pixel_box dot_cell(const view_page& page, const dot& d) {
  return {across(page, d.x), down(page, d.y), across(page, d.x + units_per_inch_across / d.dpi) - 1,
          down(page, d.y + page.head.pitch) - 1};
}

pixel_box text_cell_box(const view_page& page, const text_cell& t) {
  return {across(page, t.x), down(page, t.y), across(page, t.x + character_width) - 1,
          down(page, t.y + character_height * page.head.units_down / units_per_inch_down) - 1};
}

std::optional<pixel_box> ink_box(const view_page& page) {
  if (page.columns.empty()) return std::nullopt;
  // Pixels keep the order of units, so the box is found in units and turned into pixels once.
  int64_t left = std::numeric_limits<int64_t>::max(), top = left;
  int64_t right_edge = std::numeric_limits<int64_t>::min(), bottom_edge = right_edge;
  for (const dot_column& c : page.columns) {
    left = std::min(left, c.x);
    right_edge = std::max(right_edge, c.x + units_per_inch_across / c.dpi);
    const int unused_bits = 32 - page.head.pins;
    top = std::min(top, c.y + (std::countl_zero(c.pins) - unused_bits) * page.head.pitch);
    bottom_edge = std::max(bottom_edge, c.y + (page.head.pins - std::countr_zero(c.pins)) * page.head.pitch);
  }
  return pixel_box{across(page, left), down(page, top), across(page, right_edge) - 1,
                   down(page, bottom_edge) - 1};
}

raster_size page_size(const view_page& page) {
  // The paper is as long as the form the printer was set to, and at least as wide as a letter sheet.
  const int64_t form_rows =
      page.form_length > 0
          ? (page.form_length * page.grid_y + page.head.units_down - 1) / page.head.units_down
          : paper_height_tenths * page.grid_y / 10;
  raster_size size{paper_width_tenths * page.grid_x / 10, form_rows};
  auto reach = [&](const pixel_box& b) {
    size.width = std::max(size.width, b.right + 1);
    size.height = std::max(size.height, b.bottom + 1);
  };
  if (auto box = ink_box(page)) reach(*box);
  for (const text_cell& t : page.text) reach(text_cell_box(page, t));
  return size;
}

raster_size square_size(const view_page& page) {
  raster_size size = page_size(page);
  int dpi = std::max(page.grid_x, page.grid_y);
  return {scaled_up(size.width, page.grid_x, dpi), scaled_up(size.height, page.grid_y, dpi)};
}

raster raster::blank(int64_t width, int64_t height, int dpi_x, int dpi_y) {
  raster r{width, height, dpi_x, dpi_y, {}};
  r.bits.assign(static_cast<std::size_t>(r.stride() * height), 0);
  return r;
}

std::size_t raster::ink_count() const {
  std::size_t n = 0;
  for (uint8_t byte : bits) n += static_cast<std::size_t>(std::popcount(byte));
  return n;
}

raster render(const view_page& page) {
  raster_size size = page_size(page);
  raster r = raster::blank(size.width, size.height, page.grid_x, page.grid_y);
  for (const dot_column& c : page.columns) draw(r, page, c);
  for (const text_cell& t : page.text) {
    pixel_box b = text_cell_box(page, t);
    fill(r, {b.left, b.top, b.right, b.top});
    fill(r, {b.left, b.bottom, b.right, b.bottom});
    fill(r, {b.left, b.top, b.left, b.bottom});
    fill(r, {b.right, b.top, b.right, b.bottom});
  }
  return r;
}

raster make_square(const raster& source) {
  int dpi = std::max(source.dpi_x, source.dpi_y);
  raster r = raster::blank(scaled_up(source.width, source.dpi_x, dpi),
                           scaled_up(source.height, source.dpi_y, dpi), dpi, dpi);
  // Centre of new pixel c, in old pixels: (c + 1/2) * old / new; kept in integers as (2c + 1) * old / (2
  // new).
  std::vector<int64_t> columns(static_cast<std::size_t>(r.width));
  for (int64_t c = 0; c < r.width; ++c)
    columns[static_cast<std::size_t>(c)] = std::min((2 * c + 1) * source.dpi_x / (2 * dpi), source.width - 1);
  for (int64_t row = 0; row < r.height; ++row) {
    int64_t from = std::min((2 * row + 1) * source.dpi_y / (2 * dpi), source.height - 1);
    for (int64_t c = 0; c < r.width; ++c)
      if (source.at(columns[static_cast<std::size_t>(c)], from)) r.set(c, row);
  }
  return r;
}

}  // namespace ninepin_view
