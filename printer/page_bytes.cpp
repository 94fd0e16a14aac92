#include "printer/page_bytes.h"

#include <algorithm>
#include <cstring>

namespace ninepin {

void page_bytes::clear() {
  size_ = 0;
  write_ends_.clear();
}

void page_bytes::append(const std::uint8_t* data, std::size_t n) {
  if (n != 0) std::memcpy(make_room(n), data, n);
}

void page_bytes::append_repeated(std::uint8_t byte, std::size_t n) {
  if (n != 0) std::memset(make_room(n), byte, n);
}

std::uint8_t* page_bytes::make_room(std::size_t n) {
  if (bytes_.size() - size_ < n) bytes_.resize(std::max(2 * bytes_.size(), size_ + n));
  std::uint8_t* room = bytes_.data() + size_;
  size_ += n;
  return room;
}

}  // namespace ninepin
