// Fuzzes a whole run on one DVI file held in memory, with the fixture fonts. Every input gets a run of its
// own.
#include <cstdint>
#include <string>
#include <vector>

#include "driver/translate.h"
#include "platform/console.h"
#include "platform/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> dvi(data, data + size);
  std::vector<std::string> words = {"ninepin", "-q", "-l", "-eTEXFONTS=" NINEPIN_FONTS "/", "f.dvi"};
  // The last byte of a DVI file is never read as part of its trailer: its lowest bit chooses whether fonts
  // are preloaded or defined where the pages meet them, so that both ways through font definitions are
  // fuzzed.
  if (size > 0 && (data[size - 1] & 1) != 0) words.insert(words.begin() + 1, "-p");
  // Its next bit prints at a true-size density, where the first page's papersize specials are read ahead of
  // the page and choose the paper.
  if (size > 0 && (data[size - 1] & 2) != 0) words.insert(words.begin() + 1, "-g120x72");
  ninepin::captured_text console;
  ninepin::memory_sink printer;
  // No outside program: a DVI file may name figures and virtual fonts, which would start gs and kpsewhich.
  ninepin::translation_io io{&console, &dvi, nullptr, &printer};
  io.outside_programs = false;
  ninepin::translate(words, io);
  return 0;
}
