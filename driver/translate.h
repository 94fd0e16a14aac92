// ninepin as a library: one call translates the DVI files of a command line, as the program does, with its
// input, its printouts and its messages where the caller wants them.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace ninepin {

class byte_sink;
class text_sink;

struct translation_io {
  text_sink* console = nullptr;                          // messages and traces; the process's own when null
  const std::vector<std::uint8_t>* dvi_bytes = nullptr;  // every DVI file named is read from these bytes
  std::istream* dvi_stream = nullptr;                    // or from what this stream holds, read at the start
  byte_sink* printer = nullptr;                          // every printout goes here instead of a .e72 file
};

// Runs ninepin on a command line, words[0] being the program's name, and gives the exit status: 0 when all
// went well, 1 after a fatal error or a usage error.
int translate(const std::vector<std::string>& words, const translation_io& io = {});

}  // namespace ninepin
