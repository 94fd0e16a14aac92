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

// What a PNG file is made of: its size, depth and resolution, and each row's bytes as the encoder takes them.
struct png_image {
  int64_t width, height;
  int bit_depth;
  int dpi_x, dpi_y;
  const uint8_t* (*row)(const void* image, int64_t y, std::vector<png_byte>& bytes);
  const void* image;
};

// Kept apart from write_png so that nothing with a destructor lives in the frame that setjmp returns to.
bool write_rows(std::FILE* file, const png_image& image, png_failure& failure, std::vector<png_byte>& row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_error, on_warning);
  if (png == nullptr) {
    std::snprintf(failure.text, sizeof failure.text, "cannot set up the PNG encoder");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
               image.bit_depth, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, pixels_per_metre(image.dpi_x), pixels_per_metre(image.dpi_y), PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (int64_t y = 0; y < image.height; ++y)
    png_write_row(png, const_cast<png_bytep>(image.row(image.image, y, row)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// A one-bit raster's row: 1 is white in a greyscale PNG, so ink is a cleared bit.
const uint8_t* one_bit_row(const void* image, int64_t y, std::vector<png_byte>& bytes) {
  const uint8_t* ink = static_cast<const raster*>(image)->row(y);
  std::transform(ink, ink + bytes.size(), bytes.begin(), [](uint8_t b) { return static_cast<png_byte>(~b); });
  return bytes.data();
}

// A grey raster's row, as it is held.
const uint8_t* grey_row(const void* image, int64_t y, std::vector<png_byte>&) {
  const auto* grey = static_cast<const grey_raster*>(image);
  return grey->levels.data() + y * grey->width;
}

// An image that cannot be written whole leaves the file of its name as it was.
std::string write_image(const std::string& path, const png_image& image, std::size_t row_bytes) {
  int error = 0;
  ninepin::replacement target = ninepin::open_replacement(path, error);
  if (target.file == nullptr) return std::string("cannot create ") + path + ": " + std::strerror(error);
  png_failure failure;
  std::vector<png_byte> row(row_bytes);
  bool written = write_rows(target.file, image, failure, row);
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

}  // namespace

// For example 72 / 0.0254 = 2834.6, recorded as 2835.
unsigned pixels_per_metre(int dpi) {
  return static_cast<unsigned>(std::lround(dpi / 0.0254));
}

std::string write_png(const std::string& path, const raster& image) {
  return write_image(path, {image.width, image.height, 1, image.dpi_x, image.dpi_y, one_bit_row, &image},
                     static_cast<std::size_t>((image.width + 7) / 8));
}

std::string write_png(const std::string& path, const grey_raster& image) {
  return write_image(path, {image.width, image.height, 8, image.dpi, image.dpi, grey_row, &image}, 0);
}

}  // namespace ninepin_view
