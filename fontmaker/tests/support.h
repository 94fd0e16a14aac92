// What the tool's tests share: a scratch directory, the committed fixtures, file bytes.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ninepin::fontmaker::testing {

namespace fs = std::filesystem;

inline const fs::path fixtures = NINEPIN_FIXTURES;

inline std::vector<std::uint8_t> file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A fresh directory, removed at the end of the test.
class scratch {
 public:
  scratch() {
    std::string pattern = (fs::temp_directory_path() / "ninepin-fonts-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) dir = pattern;
  }
  scratch(const scratch&) = delete;
  scratch& operator=(const scratch&) = delete;
  ~scratch() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  fs::path dir;
};

}  // namespace ninepin::fontmaker::testing
