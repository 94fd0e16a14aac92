// Reading the gzipped printouts that the oracle scripts keep.
#pragma once

#include <zlib.h>

#include <string>

#include "test_support.h"

namespace ninepin::testing {

// The bytes of a gzip file; empty when it cannot be read.
inline std::string gunzip(const fs::path& path) {
  std::string bytes;
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  char buffer[65536];
  int n;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
  if (n < 0) bytes.clear();
  gzclose(file);
  return bytes;
}

}  // namespace ninepin::testing
