/*
 * Rasters are written with write_png into a temporary folder and read back through libpng by
 * read_png, so size, pixels and resolution are checked on the finished file and not on the
 * writer's own data. An empty string from write_png means success and any other string is the
 * failure text. The remaining cases cover what happens around the image: an old file under the
 * same name, a folder that does not exist, a full device and a link to a device.
 */
#include "view/png_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "view/tests/test_png.h"

namespace ninepin_view {
namespace {

using ninepin_view::testing::read_png;

// Gives each test an empty folder of its own. The test's name is part of the folder name, so
// different tests can run at the same time, and SetUp clears whatever an interrupted run left
// there.
class PngWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("ninepin-view-png-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

// The last column is inked in every row, so the partly used final byte of a row carries data too:
// at width 13, column 12 lies in the second byte.
raster pattern(int64_t width, int64_t height, int dpi_x, int dpi_y) {
  raster r = raster::blank(width, height, dpi_x, dpi_y);
  for (int64_t y = 0; y < height; ++y)
    for (int64_t x = 0; x < width; ++x)
      if ((x * 7 + y * 3) % 5 == 0 || x == width - 1) r.set(x, y);
  return r;
}

TEST_F(PngWriter, ImageReadsBackWithItsSizePixelsAndResolution) {
  // The metre values are dpi / 0.0254 rounded to the nearest whole number: 240 / 0.0254 = 9448.8
  // gives 9449, and 720 / 0.0254 = 28346.5 (28346.46) gives 28346.
  struct {
    int64_t width, height;
    int dpi_x, dpi_y;
    png_uint_32 metre_x, metre_y;
  } cases[] = {
      {13, 5, 60, 72, 2362, 2835},  // a width that is not a whole number of bytes
      {16, 3, 240, 216, 9449, 8504},
      {1, 1, 720, 72, 28346, 2835},
  };
  for (const auto& c : cases) {
    raster image = pattern(c.width, c.height, c.dpi_x, c.dpi_y);
    ASSERT_EQ(write_png(path("p.png"), image), "");
    auto back = read_png(path("p.png"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, c.width);
    EXPECT_EQ(back->height, c.height);
    EXPECT_EQ(back->bit_depth, 1);
    EXPECT_EQ(back->color_type, PNG_COLOR_TYPE_GRAY);
    ASSERT_TRUE(back->has_phys);
    EXPECT_EQ(back->phys_unit, PNG_RESOLUTION_METER);
    EXPECT_EQ(back->per_metre_x, c.metre_x);
    EXPECT_EQ(back->per_metre_y, c.metre_y);
    for (int64_t y = 0; y < c.height; ++y)
      for (int64_t x = 0; x < c.width; ++x)
        EXPECT_EQ(back->at(static_cast<unsigned>(x), static_cast<unsigned>(y)), image.at(x, y))
            << x << "," << y;
  }
}

TEST_F(PngWriter, BlankPaperIsWhite) {
  // Zero is black in a grey PNG, so a writer that mixed up ink and paper would turn this page
  // wholly black.
  raster blank = raster::blank(510, 792, 60, 72);
  ASSERT_EQ(write_png(path("blank.png"), blank), "");
  auto back = read_png(path("blank.png"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->black_count(), 0u);
}

TEST_F(PngWriter, UnwritablePathIsReported) {
  raster image = pattern(4, 4, 60, 72);
  EXPECT_EQ(write_png(path("missing/p.png"), image),
            "cannot create " + path("missing/p.png") + ": No such file or directory");
  // Linux opens /dev/full but fails writes to it for lack of space, which reaches the error path
  // after a successful open. Only the start of the message is compared, as the rest is the
  // system's wording.
  if (std::filesystem::exists("/dev/full")) {
    raster big = pattern(2000, 2000, 60, 72);
    std::string failure = write_png("/dev/full", big);
    EXPECT_EQ(failure.rfind("cannot write /dev/full: ", 0), 0u) << failure;
  }
}

// An image that cannot be written whole leaves the file of its name as it was, and no other file behind; one
// that can replaces it.
TEST_F(PngWriter, AFailedImageLeavesTheOldFileAsItWas) {
  const std::string old_bytes = "an image of an earlier run";
  // The temporary stream closes at the end of this statement, so the old bytes are in the file
  // before write_png runs.
  std::ofstream(path("p.png"), std::ios::binary) << old_bytes;
  // libpng refuses an image without columns once it has begun the file
  EXPECT_NE(write_png(path("p.png"), raster::blank(0, 4, 60, 72)), "");
  std::ifstream in(path("p.png"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), old_bytes);
  ASSERT_EQ(write_png(path("p.png"), pattern(4, 4, 60, 72)), "");
  EXPECT_TRUE(read_png(path("p.png")));
  // Listing the folder after one failure and one success shows that neither left a working file
  // behind.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"p.png"});
}

// A link to a device is written through, and stays a link.
TEST_F(PngWriter, ALinkToADeviceIsWrittenThrough) {
  // Replacing the name with a new file would destroy the link, which the last check would notice.
  std::filesystem::create_symlink("/dev/null", path("null.png"));
  EXPECT_EQ(write_png(path("null.png"), pattern(4, 4, 60, 72)), "");
  EXPECT_TRUE(std::filesystem::is_symlink(path("null.png")));
}

// The values fall on both sides of one half, so neither cutting off the fraction nor rounding up
// passes.
TEST(PixelsPerMetre, IsRoundedToTheNearestWholeNumber) {
  EXPECT_EQ(pixels_per_metre(60), 2362u);   // 2362.20
  EXPECT_EQ(pixels_per_metre(72), 2835u);   // 2834.65
  EXPECT_EQ(pixels_per_metre(90), 3543u);   // 3543.31
  EXPECT_EQ(pixels_per_metre(216), 8504u);  // 8503.94
}

}  // namespace
}  // namespace ninepin_view
