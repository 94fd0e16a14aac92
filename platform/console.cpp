/*
 * Writes through C stdio, flushing standard output after each text so that a pipe gets it at once.
 */
#include "platform/console.h"

#include <cstdio>

namespace ninepin {

void console_sink::error_text(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

void console_sink::output_text(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace ninepin
