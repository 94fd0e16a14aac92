// A stream over given bytes, for tests of the streams and of the byte readers over them.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/stream.h"
#include "test_support.h"

namespace ninepin::testing {

// A stream over the given bytes, either an open file or a whole-file copy in memory.
class byte_source {
 public:
  byte_source(const std::vector<std::uint8_t>& bytes, bool in_memory) {
    write_file(dir_ / "bytes", bytes);
    s_ = open_stream((dir_ / "bytes").string(), "rb");
    if (in_memory && s_ != nullptr) {
      std::vector<std::uint8_t> copy;
      read_whole_file(*s_, copy);
      serve_from_copy(*s_, std::move(copy));
    }
  }
  byte_source(const byte_source&) = delete;
  byte_source& operator=(const byte_source&) = delete;
  stream& get() { return *s_; }
  bool ok() const { return s_ != nullptr; }

 private:
  temp_dir dir_;
  stream_ptr s_;
};

}  // namespace ninepin::testing
