// Reads a PNG back through libpng for tests: size, format, resolution and which pixels are black.
#pragma once

#include <png.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace ninepin_view::testing {

// The format fields describe the file as stored, while black holds the pixels after conversion to
// grey.
struct png_contents {
  unsigned width = 0, height = 0;
  int bit_depth = 0, color_type = 0;
  bool has_phys = false;
  png_uint_32 per_metre_x = 0, per_metre_y = 0;
  int phys_unit = -1;
  std::vector<std::vector<bool>> black;  // [row][column]
  bool at(unsigned column, unsigned row) const { return black[row][column]; }
  std::size_t black_count() const {
    std::size_t n = 0;
    for (const auto& row : black)
      for (bool b : row) n += b;
    return n;
  }
};

namespace detail {
// libpng does not allow an error handler to return, so this jumps back to the setjmp in read_into.
inline void read_failed(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

// The caller owns rows and out because a longjmp skips destructors: a vector created here after
// setjmp might not be freed on failure.
inline bool read_into(std::FILE* file, png_contents& out, std::vector<std::vector<png_byte>>& rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, read_failed, nullptr);
  png_infop info = png_create_info_struct(png);
  // Reached a second time, with a nonzero value, when any later libpng call fails.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  // Read before the transformations below are set, so tests see the file's own depth and colour
  // type.
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  out.bit_depth = png_get_bit_depth(png, info);
  out.color_type = png_get_color_type(png, info);
  out.has_phys = png_get_pHYs(png, info, &out.per_metre_x, &out.per_metre_y, &out.phys_unit) != 0;
  // Whatever the file holds, look at it as 8-bit grey.
  if (out.color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (out.color_type == PNG_COLOR_TYPE_GRAY && out.bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (out.color_type & PNG_COLOR_MASK_COLOR) png_set_rgb_to_gray_fixed(png, 1, -1, -1);
  if (out.bit_depth == 16) png_set_strip_16(png);
  png_set_strip_alpha(png);
  // Must follow the transformation calls, as it makes png_get_rowbytes report the converted row
  // length used for the buffers.
  png_read_update_info(png, info);
  rows.assign(out.height, std::vector<png_byte>(png_get_rowbytes(png, info)));
  for (auto& row : rows) png_read_row(png, row.data(), nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}
}  // namespace detail

inline std::optional<png_contents> read_png(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  png_contents out;
  std::vector<std::vector<png_byte>> rows;
  bool ok = detail::read_into(file, out, rows);
  std::fclose(file);
  if (!ok) return std::nullopt;
  for (const auto& row : rows) {
    std::vector<bool> black(out.width);
    // Each converted pixel is one byte, and the darker half of the grey range counts as black.
    for (unsigned x = 0; x < out.width; ++x) black[x] = row[x] < 128;
    out.black.push_back(std::move(black));
  }
  return out;
}

}  // namespace ninepin_view::testing
