// Finding a font's file: magnifications of the legal family nearest first, formats in FONTLIST order, and the
// font substitution file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/settings.h"
#include "platform/stream.h"

namespace ninepin {

struct font_dot_shape;
struct font_entry;
struct font_library;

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
  bool virtual_font = false;            // the names are of the font's VF file, which serves every size
};

// A step of a search that found nothing: a candidate that did not open, or a reading of the substitution
// file. Replaying the steps gives the search's traces and warnings again, in order.
struct search_step {
  bool substitution = false;
  std::string name;
  std::int16_t mag = 0;  // of a reading
  bool refused = false;  // the file opened but was made for other dots
};

// The steps of one search, in order, for a caller that remembers it.
using search_record = std::vector<search_step>;

// Gives true when the walk may stop.
using family_visitor = std::function<bool(const family_member&)>;

// Walks the family from the member nearest the font's magnification outwards, lower before higher, handing
// each member's names to visit and asking the substitution file at every member whose own names visit
// refused. When the font's own names at the wanted magnification are refused, its VF file comes next: in the
// font directory's "vf" directory, then where kpsewhich finds it. Each reading of the substitution file goes
// into the record, when there is one.
void walk_font_family(font_library& fonts, const font_entry& font, std::string_view name,
                      const family_visitor& visit, search_record* record = nullptr);
// The translator's visitor: opens the first candidate that opens and says which member it came from when
// that is not the font itself at the wanted magnification. Each candidate that does not open, or is refused,
// goes into the record, when there is one.
struct font_file_opener {
  font_library& fonts;
  font_entry& font;
  std::string_view name;
  stream_ptr& found;
  search_record* record;
  bool operator()(const family_member& member) const;
};

// A line of the substitution file that is neither blank nor a substitution, warned of at every reading.
struct bad_substitution_line {
  std::size_t order = 0;  // among the file's non-blank lines
  int line_number = 0;
  std::string text;
};

// The substitution file as read once: every later reading is answered from here, in the file's order.
struct substitution_rules {
  std::vector<substitution_result> rules;                        // every substitution line, in order
  std::unordered_map<std::string, std::size_t> by_name_and_mag;  // first "old mag -> new mag" line
  std::unordered_map<std::string, std::size_t> by_name;          // first "old -> new" line
  std::vector<bad_substitution_line> bad_lines;                  // in order
};

struct substitution_state {
  std::string named_after_document;  // the name the run's first DVI file gives it, used without -f
  bool substitution_enabled = true;  // off for the rest of the run once no substitution file opens
  stream_ptr substitution_file;      // opened at the first need, kept to the end of the run
  std::string substitution_path;     // the name it was opened under
  bool substitution_read = false;    // rules holds the file
  substitution_rules rules;
};

struct search_memo {
  std::unordered_map<std::string, search_record> failed;  // by font, directory and magnification
};

// Opens the font's file, the nearest magnification of the family first, and records its name in the entry;
// null when no candidate opens. The steps go into the record, when there is one.
stream_ptr search_font_file(font_library& fonts, font_entry& font, std::string_view name,
                            search_record* record);
// The candidate file names of a font at a magnification number, in the order of the format preferences, in
// the directory of the resolution that the magnification and the dots give.
std::vector<std::string> build_font_file_names(const format_preferences& preferences,
                                               const font_dot_shape& shape, std::string_view directory,
                                               std::string_view name, std::int16_t mag);
// The warning that refuses a font file opened under this name, when the dots are checked and its pixels have
// another shape than theirs: its characters would print stretched. None for a file that fits.
std::optional<std::string> shape_refusal(const font_library& fonts, stream& file, const std::string& name);
// The dot rows per inch of fonts at the given dots per inch across: in the proportion of the dots, rounded.
int vertical_resolution(const font_dot_shape& shape, int across);
substitution_result find_substitute(font_library& fonts, std::string_view name, std::int16_t mag);
// The VF file of the font that kpsewhich names, asked once a run; none when TeX Live is not installed, knows
// no such file, or the name is not one to hand to another program.
std::optional<std::string> installed_vf_file(font_library& fonts, const std::string& name);

}  // namespace ninepin
