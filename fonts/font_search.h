// Finding a font's file: magnifications of the legal family nearest first, formats in FONTLIST order, and the
// font substitution file.
#pragma once

#include <cstdint>
#include <functional>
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

// One member of the magnification family as the search meets it: the file names of the font itself, or, when
// those fail and the substitution file names another font for the member, the names of that one.
struct family_member {
  std::int32_t wanted_mag = 0;          // the legal magnification nearest to the one the font is wanted at
  std::int16_t mag = 0;                 // the magnification of these file names
  int distance = 0;                     // family steps from the wanted member
  bool substituted = false;             // the names come from the substitution file
  std::string name;                     // the font these names are of
  std::vector<std::string> file_names;  // in the order of the format preferences
};

// Gives true when the walk may stop.
using family_visitor = std::function<bool(const family_member&)>;

// Walks the family from the member nearest the font's magnification outwards, lower before higher, handing
// each member's names to visit and asking the substitution file at every member whose own names visit
// refused.
void walk_font_family(font_library& fonts, const font_entry& font, std::string_view name,
                      const family_visitor& visit);
// The translator's visitor: opens the first candidate that opens and says which member it came from when
// that is not the font itself at the wanted magnification.
struct font_file_opener {
  font_library& fonts;
  font_entry& font;
  std::string_view name;
  stream_ptr& found;
  bool operator()(const family_member& member) const;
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
