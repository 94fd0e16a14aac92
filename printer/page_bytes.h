// The printer bytes of a page as they are made, before they are written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace ninepin {

// The printer bytes of one page, and where each of the writes that send them ends: a band a write, as the
// page is made. Kept from page to page, so that it grows only over the first few.
class page_bytes {
 public:
  void clear();
  void append(std::string_view text) {
    append(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  }
  void append(const std::uint8_t* data, std::size_t n) {
    if (n != 0) std::memcpy(make_room(n), data, n);
  }
  void append_repeated(std::uint8_t byte, std::size_t n) {
    if (n != 0) std::memset(make_room(n), byte, n);
  }
  // What was appended since the last write's end goes in one write.
  void end_write() { write_ends_.push_back(size_); }

  std::span<const std::uint8_t> bytes() const { return {bytes_.data(), size_}; }
  const std::vector<std::size_t>& write_ends() const { return write_ends_; }

 private:
  std::uint8_t* make_room(std::size_t n) {
    if (bytes_.size() - size_ < n) grow(n);
    std::uint8_t* room = bytes_.data() + size_;
    size_ += n;
    return room;
  }
  void grow(std::size_t n);
  std::vector<std::uint8_t> bytes_;
  std::size_t size_ = 0;
  std::vector<std::size_t> write_ends_;
};

}  // namespace ninepin
