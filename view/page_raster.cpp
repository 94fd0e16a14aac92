#include "view/page_raster.h"

#include <algorithm>

namespace ninepin_view {

namespace {

int64_t across(const view_page& page, int64_t x) {
  return x * page.grid_x / units_per_inch_across;
}
int64_t down(const view_page& page, int64_t y) {
  return y * page.grid_y / units_per_inch_down;
}

int64_t scaled_up(int64_t pixels, int from_dpi, int to_dpi) {
  return (pixels * to_dpi + from_dpi - 1) / from_dpi;
}

void fill(raster& r, const pixel_box& b) {
  for (int64_t row = b.top; row <= b.bottom; ++row)
    std::fill_n(r.ink.begin() + row * r.width + b.left, b.right - b.left + 1, uint8_t{1});
}

}  // namespace

pixel_box dot_cell(const view_page& page, const dot& d) {
  return {across(page, d.x), down(page, d.y), across(page, d.x + units_per_inch_across / d.dpi) - 1,
          down(page, d.y + pin_pitch) - 1};
}

pixel_box text_cell_box(const view_page& page, const text_cell& t) {
  return {across(page, t.x), down(page, t.y), across(page, t.x + character_width) - 1,
          down(page, t.y + character_height) - 1};
}

std::optional<pixel_box> ink_box(const view_page& page) {
  if (page.dots.empty()) return std::nullopt;
  pixel_box box = dot_cell(page, page.dots.front());
  for (const dot& d : page.dots) {
    pixel_box c = dot_cell(page, d);
    box = {std::min(box.left, c.left), std::min(box.top, c.top), std::max(box.right, c.right),
           std::max(box.bottom, c.bottom)};
  }
  return box;
}

raster_size page_size(const view_page& page) {
  raster_size size{paper_width_tenths * page.grid_x / 10, paper_height_tenths * page.grid_y / 10};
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

raster render(const view_page& page) {
  raster_size size = page_size(page);
  raster r{size.width, size.height, page.grid_x, page.grid_y,
           std::vector<uint8_t>(static_cast<std::size_t>(size.width * size.height), 0)};
  for (const dot& d : page.dots) fill(r, dot_cell(page, d));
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
  raster r{
      scaled_up(source.width, source.dpi_x, dpi), scaled_up(source.height, source.dpi_y, dpi), dpi, dpi, {}};
  r.ink.assign(static_cast<std::size_t>(r.width * r.height), 0);
  // Centre of new pixel c, in old pixels: (c + 1/2) * old / new; kept in integers as (2c + 1) * old / (2
  // new).
  std::vector<int64_t> columns(static_cast<std::size_t>(r.width));
  for (int64_t c = 0; c < r.width; ++c)
    columns[static_cast<std::size_t>(c)] = std::min((2 * c + 1) * source.dpi_x / (2 * dpi), source.width - 1);
  for (int64_t row = 0; row < r.height; ++row) {
    int64_t from = std::min((2 * row + 1) * source.dpi_y / (2 * dpi), source.height - 1);
    const uint8_t* in = source.ink.data() + from * source.width;
    uint8_t* out = r.ink.data() + row * r.width;
    for (int64_t c = 0; c < r.width; ++c) out[c] = in[columns[static_cast<std::size_t>(c)]];
  }
  return r;
}

}  // namespace ninepin_view
