// Fuzzes ninepin-view's decoder on a printer stream held in memory: the pages it hands over are drawn while
// the input's budget of pixels lasts, and each page's two ways of counting ink must agree: the sweep over dot
// columns that --info reports and the list of distinct dots.
#include <cstdint>
#include <span>

#include "view/escp_decoder.h"
#include "view/page_raster.h"

namespace {

using namespace ninepin_view;

// The pixels drawn for one input, over all its pages: a few bytes make a page, and drawing hundreds of them
// costs more time than it finds faults.
constexpr int64_t drawn_pixels = int64_t{1} << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  memory_source source(std::span<const std::uint8_t>(data, size));
  stream_decoder decoder(source);
  // The lowest bit of the first byte leaves every other page undrawn, so that pages that keep nothing are
  // decoded too.
  const bool every_page = size == 0 || (data[0] & 1) == 0;
  int64_t pixels_left = drawn_pixels;
  while (auto page =
             decoder.next_page(every_page || decoder.finished_pages() % 2 == 0 ? page_content::everything
                                                                               : page_content::range_only)) {
    if (page->columns.size() + page->text.size() > max_page_marks) __builtin_trap();
    if (page->ink_count() != page->dots().size()) __builtin_trap();
    const raster_size size_drawn = page_size(*page);
    if (size_drawn.width * size_drawn.height > pixels_left) continue;
    pixels_left -= size_drawn.width * size_drawn.height;
    const raster image = render(*page);
    if (image.width != size_drawn.width || image.height != size_drawn.height) __builtin_trap();
    const raster square = make_square(image);
    if (square.ink_count() < image.ink_count() && square.width >= image.width &&
        square.height >= image.height)
      __builtin_trap();
  }
  return 0;
}
