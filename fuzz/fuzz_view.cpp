// Fuzzes ninepin-view's decoder on a printer stream held in memory: every page it hands over is drawn when
// its image is small, and its two ways of counting ink must agree: the sweep over dot columns that --info
// reports and the list of distinct dots.
#include <cstdint>
#include <span>

#include "view/escp_decoder.h"
#include "view/page_raster.h"

namespace {

using namespace ninepin_view;

// Larger images cost more time than they find faults.
constexpr int64_t drawn_pixels = int64_t{1} << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  memory_source source(std::span<const std::uint8_t>(data, size));
  stream_decoder decoder(source);
  // The lowest bit of the first byte leaves every other page undrawn, so that pages that keep nothing are
  // decoded too.
  const bool every_page = size == 0 || (data[0] & 1) == 0;
  while (auto page =
             decoder.next_page(every_page || decoder.finished_pages() % 2 == 0 ? page_content::everything
                                                                               : page_content::range_only)) {
    if (page->columns.size() + page->text.size() > max_page_marks) __builtin_trap();
    if (page->ink_count() != page->dots().size()) __builtin_trap();
    const raster_size size_drawn = page_size(*page);
    if (size_drawn.width * size_drawn.height > drawn_pixels) continue;
    const raster image = render(*page);
    if (image.width != size_drawn.width || image.height != size_drawn.height) __builtin_trap();
    const raster square = make_square(image);
    if (square.ink_count() < image.ink_count() && square.width >= image.width &&
        square.height >= image.height)
      __builtin_trap();
  }
  return 0;
}
