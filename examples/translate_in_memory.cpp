// A caller of ninepin's typed library entry: translates one DVI file wholly in memory, with the fonts of the
// given directory, and writes the printer bytes to standard output. The messages go to standard error as the
// program's do; the log, when the run made one, follows them there. Nothing is read from the environment and
// nothing is written into the current directory.
//
//   ninepin-example DVI-FILE FONT-DIRECTORY/ > printout.e72
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/translate.h"
#include "platform/stream.h"

namespace {

std::vector<std::uint8_t> file_bytes(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_all(const std::vector<std::uint8_t>& bytes, std::FILE* to) {
  std::fwrite(bytes.data(), 1, bytes.size(), to);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DVI-FILE FONT-DIRECTORY/\n", argv[0]);
    return 2;
  }
  const std::vector<std::uint8_t> dvi = file_bytes(argv[1]);
  ninepin::translation_settings settings;  // the built-in settings, whatever the environment says
  settings.run.font_directory = argv[2];
  settings.run.quiet = true;
  ninepin::memory_sink printout, log;
  const int status = ninepin::translate(settings, {{argv[1], &dvi}}, {&printout, &log, nullptr});
  write_all(printout.bytes(), stdout);
  write_all(log.bytes(), stderr);
  return status;
}
