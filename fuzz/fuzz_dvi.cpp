// Fuzzes a whole run on one DVI file, with the fixture fonts.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/run.h"

namespace {

std::string work_directory() {
  static std::string dir = [] {
    char pattern[] = "/tmp/ninepin-fuzz-XXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string dvi = work_directory() + "/f.dvi";
  if (std::FILE* f = std::fopen(dvi.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  std::vector<std::string> words = {"ninepin", "-q", "-l", "-eTEXFONTS=" NINEPIN_FONTS "/", dvi};
  // The last byte of a DVI file is never read as part of its trailer: its lowest bit chooses whether fonts
  // are preloaded or defined where the pages meet them, so that both ways through font definitions are
  // fuzzed.
  if (size > 0 && (data[size - 1] & 1) != 0) words.insert(words.begin() + 1, "-p");
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  ninepin::run_ninepin(static_cast<int>(argv.size()), argv.data());
  return 0;
}
