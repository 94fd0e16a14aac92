/*
 * Resets and enlarges a page's byte buffer.
 */
#include "printer/page_bytes.h"

#include <algorithm>

namespace ninepin {

void page_bytes::clear() {
  size_ = 0;
  write_ends_.clear();
}

void page_bytes::grow(std::size_t n) {
  // At least doubles, so regrowth stays rare; from empty, size_ + n decides.
  bytes_.resize(std::max(2 * bytes_.size(), size_ + n));
}

}  // namespace ninepin
