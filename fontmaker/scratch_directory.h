// A directory of its own for each font being made, removed with everything in it when the work is over.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace ninepin::fontmaker {

class scratch_directory {
 public:
  scratch_directory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ninepin-fonts-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  scratch_directory(const scratch_directory&) = delete;
  scratch_directory& operator=(const scratch_directory&) = delete;
  ~scratch_directory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  // Empty when no directory could be made.
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path log() const { return path_ / "log"; }

 private:
  std::filesystem::path path_;
};

}  // namespace ninepin::fontmaker
