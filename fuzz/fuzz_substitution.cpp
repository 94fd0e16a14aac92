// Fuzzes the font substitution file: the input is the file, and the library is asked for a few fonts at a
// few magnifications, so that every line is read again for each of them. A substitute found is one word of a
// line: never empty, never with a blank in it.
#include <array>
#include <cctype>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/run_context.h"
#include "core/settings.h"
#include "fonts/font_library.h"
#include "fonts/font_search.h"
#include "platform/console.h"
#include "platform/stream.h"

namespace {

using namespace ninepin;

constexpr std::array<std::string_view, 3> asked_names = {"cmr10", "CMBX10", "cmmi7"};
constexpr std::array<std::int16_t, 3> asked_mags = {1000, 1095, 1440};

bool is_one_word(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (std::isspace(c)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  captured_text console;
  const run_settings settings = default_settings();
  run_context run(console, settings);
  font_library fonts(run);
  fonts.substitution.substitution_file = memory_stream(std::vector<std::uint8_t>(data, data + size));
  fonts.substitution.substitution_path = "fuzz.sub";
  for (std::string_view name : asked_names)
    for (std::int16_t mag : asked_mags) {
      const substitution_result sub = find_substitute(fonts, name, mag);
      if (sub.found && !is_one_word(sub.new_name)) __builtin_trap();
    }
  return 0;
}
