// A directory of its own for each font being made, removed with everything in it when the work is over, made
// in the run's temporary directory; the programs that make the font run in it, found where the run says.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/subprocess.h"

namespace ninepin::fontmaker {

class scratch_directory {
 public:
  explicit scratch_directory(const program_places& places) : places_(places) {
    const std::string& parent = places.temporary_root;
    std::string pattern = (std::filesystem::path(parent) / "ninepin-fonts-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr)
      path_ = pattern;
    else
      failure_ = "[" + parent + "]: " + std::strerror(errno);
  }
  scratch_directory(const scratch_directory&) = delete;
  scratch_directory& operator=(const scratch_directory&) = delete;
  ~scratch_directory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  // Empty when no directory could be made; failure() then says where it was tried and why it failed.
  const std::filesystem::path& path() const { return path_; }
  const std::string& failure() const { return failure_; }
  std::filesystem::path log() const { return path_ / "log"; }
  const program_places& places() const { return places_; }

 private:
  const program_places& places_;
  std::filesystem::path path_;
  std::string failure_;
};

}  // namespace ninepin::fontmaker
