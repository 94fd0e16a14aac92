// What the tool's tests share: a scratch directory, the committed fixtures, file bytes.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/settings.h"
#include "fontmaker/scratch_directory.h"

namespace ninepin::fontmaker::testing {

namespace fs = std::filesystem;

inline const fs::path source_tree = NINEPIN_SOURCE_TREE;
inline const fs::path fixtures = source_tree / "tests/fixtures";

inline std::vector<std::uint8_t> file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string file_text(const fs::path& path) {
  const std::vector<std::uint8_t> bytes = file_bytes(path);
  return std::string(bytes.begin(), bytes.end());
}

inline void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A fresh directory, removed at the end of the test.
struct scratch {
  program_places places = default_settings().programs;
  scratch_directory directory{places};
  const fs::path& dir = directory.path();
};

}  // namespace ninepin::fontmaker::testing
