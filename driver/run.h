// The run sequence: the program entry, the translation of one DVI file, and the end of the run.
#pragma once

#include <cstdint>
#include <string_view>

namespace ninepin {

struct format_preferences {
  // A format with a smaller number is tried earlier; a negative number means that it is not used.
  std::int16_t gf_preference = -1;
  std::int16_t pk_preference = -1;
  std::int16_t pxl_preference = -1;
};

extern format_preferences preferences;

// The whole program: returns the exit status.
int run_ninepin(int argc, char** argv);

void dvifile(std::string_view name);

[[noreturn]] void finish_run();
[[noreturn]] void close_all_and_exit(int status);

// The first index at which pattern occurs in text, letters compared without regard to case; -1 if none.
// Texts are held whole however long they are, so the index is wider than the 16 bits that short texts need.
std::int32_t string_position(std::string_view text, std::string_view pattern);

// Sets the preference numbers from the order in which the formats first occur in the given text.
void number_font_formats(std::string_view formats);

}  // namespace ninepin
