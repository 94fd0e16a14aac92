/*
 * Encodes a one-bit raster through libpng into a replacement file, which takes the requested name
 * only once it is written and closed. write_png owns the file, the row buffer and the failure
 * record and lends them to write_rows, which drives libpng. When libpng gives up, on_error stores
 * its message in that record and jumps back into write_rows, which frees the encoder and returns
 * false.
 */
#include "view/png_writer.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/replacement.h"

namespace ninepin_view {

namespace {

struct png_failure {
  char text[256] = {};
};

// libpng requires that an error handler not return, hence the jump to the setjmp in write_rows. A
// message over 255 characters is cut.
void on_error(png_structp png, png_const_charp message) {
  auto* failure = static_cast<png_failure*>(png_get_error_ptr(png));
  std::snprintf(failure->text, sizeof failure->text, "%s", message);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// Kept apart from write_png so that nothing with a destructor lives in the frame that setjmp returns to.
bool write_rows(std::FILE* file, const raster& image, png_failure& failure, std::vector<png_byte>& row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_error, on_warning);
  if (png == nullptr) {
    std::snprintf(failure.text, sizeof failure.text, "cannot set up the PNG encoder");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // A libpng error further down resumes here with setjmp nonzero.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 1,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, pixels_per_metre(image.dpi_x), pixels_per_metre(image.dpi_y), PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (int64_t y = 0; y < image.height; ++y) {
    // 1 is white in a greyscale PNG, so ink is a cleared bit.
    const uint8_t* ink = image.row(y);
    // The padding bits of the last byte become 1 here, which PNG readers ignore.
    std::transform(ink, ink + row.size(), row.begin(), [](uint8_t b) { return static_cast<png_byte>(~b); });
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

// For example 72 / 0.0254 = 2834.6, recorded as 2835.
unsigned pixels_per_metre(int dpi) {
  return static_cast<unsigned>(std::lround(dpi / 0.0254));
}

// An image that cannot be written whole leaves the file of its name as it was.
std::string write_png(const std::string& path, const raster& image) {
  int error = 0;
  ninepin::replacement target = ninepin::open_replacement(path, error);
  if (target.file == nullptr) return std::string("cannot create ") + path + ": " + std::strerror(error);
  png_failure failure;
  std::vector<png_byte> row(static_cast<std::size_t>((image.width + 7) / 8));
  bool written = write_rows(target.file, image, failure, row);
  // Bytes still buffered can fail to reach the disk after libpng has succeeded, so flush and close
  // must succeed too before the replacement takes the name.
  bool flushed = std::fflush(target.file) == 0 && !std::ferror(target.file);
  error = errno;
  bool closed = std::fclose(target.file) == 0;
  if (!written || !flushed || !closed) ninepin::discard_replacement(target);
  if (!written) return std::string("cannot write ") + path + ": " + failure.text;
  if (!flushed || !closed) return std::string("cannot write ") + path + ": " + std::strerror(error);
  if (!ninepin::put_in_place(target, error))
    return std::string("cannot write ") + path + ": " + std::strerror(error);
  return "";
}

}  // namespace ninepin_view
