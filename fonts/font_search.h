// Finding a font's file: magnifications of the legal family nearest first, formats in FONTLIST order, and the
// font substitution file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"
#include "platform/stream.h"

namespace ninepin {

struct font_entry;
struct font_library;

struct substitution_state {
  bool substitution_enabled = true;  // off for the rest of the run once no substitution file opens
  stream_ptr substitution_file;      // opened at the first need, kept to the end of the run
  std::string substitution_path;     // the name it was opened under
};

struct substitution_result {
  bool found = false;
  std::string new_name;
  std::int16_t new_mag = 0;  // 0: at the magnification being tried
};

// Opens the font's file, the nearest magnification of the family first, and records its name in the entry;
// null when no candidate opens.
stream_ptr search_font_file(font_library& fonts, font_entry& font, std::string_view name);
// The candidate file names of a font at a magnification number, in the order of the format preferences.
std::vector<std::string> build_font_file_names(const format_preferences& preferences,
                                               std::string_view directory, std::string_view name,
                                               std::int16_t mag);
substitution_result fontsub(font_library& fonts, std::string_view name, std::int16_t mag);

}  // namespace ninepin
