// Finding a font's file: magnifications of the legal family nearest first, formats in FONTLIST order, and the
// font substitution file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ninepin {

struct stream;

struct substitution_state {
  bool substitution_enabled = true;      // off for the rest of the run once no substitution file opens
  stream* substitution_file = nullptr;   // opened at the first need, kept to the end of the run
  std::string substitution_path;         // the name it was opened under
};

extern substitution_state substitution;

// Run start: substitution on again, no file open.
void reset_substitution();

struct substitution_result {
  bool found = false;
  std::string new_name;
  std::int16_t new_mag = 0;  // 0: at the magnification being tried
};

void search_font_file(std::string_view name);
std::vector<std::string> build_font_file_names(std::string_view directory, std::string_view name, std::int16_t mag);
substitution_result fontsub(std::string_view name, std::int16_t mag);

}  // namespace ninepin
