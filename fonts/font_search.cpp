/*
 * Looks for a usable file for a font by walking the magnification family outward from the nearest
 * member and handing candidate file names to a visitor, which stops the walk by returning true. A
 * family member offers the font's own raster files, at distance zero also its VF files, and then
 * what the substitution file names in its place. The substitution file is opened and parsed on the
 * first lookup and answered from memory afterwards. Ordinary font opening uses a visitor that
 * takes the first file that opens and has fitting pixels, while a record of the failed steps lets
 * the caller replay a fruitless search.
 */
#include "fonts/font_search.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "core/messages.h"
#include "core/tex_units.h"
#include "fonts/font_library.h"
#include "fonts/font_resolution.h"
#include "platform/stream.h"
#include "platform/subprocess.h"

namespace ninepin {

namespace {

// Family indexes here run from 0 to this value, and the walk's distance never needs to exceed it
// to reach the whole family from any start.
constexpr int last_family_index = magnification_members - 1;
// Lines are held whole far beyond the 256 characters of old, but not without bound: a file with no line ends
// must not take all memory.
constexpr std::size_t max_substitution_line = 65536;
// A substitution file names a few hundred fonts at most; a larger one, or one that is not a regular file (a
// device such as /dev/zero reads without end), counts as one that does not open.
constexpr long max_substitution_file = 1L << 20;

// Takes a 0-based index, whereas legal_magnification counts members from 1, hence the shift.
std::int32_t family_magnification(const magnification_family& family, int index) {
  return legal_magnification(family, index + 1);
}

// The directory in front of a candidate name: a font defined with an area carries its own.
std::string directory_text(const font_library& fonts, const font_entry& font) {
  return font.area_length == 0 ? fonts.run.settings.font_directory : std::string();
}

// Undoes the fixed-point scaling of a font file's pixels per point; used for the text of the
// refusal message, not for the shape test.
double dots_per_inch(std::uint32_t pixels_per_point) {
  return pixels_per_point / scaled_unit * points_per_inch;
}

// Callers that don't want a replay pass null, and the step is then dropped.
void record_step(search_record* record, search_step step) {
  if (record != nullptr) record->push_back(std::move(step));
}

// Returns the first of the names that opens and is not refused, or null. The font's file_name
// changes only on success, so a failed search leaves the old one.
stream_ptr open_first_candidate(font_library& fonts, font_entry& font, const std::vector<std::string>& names,
                                bool check_shape, search_record* record) {
  for (const std::string& name : names) {
    stream_ptr file = open_stream(name, "rb");
    trace_open(fonts.run, file.get(), name, "rb");
    if (file == nullptr) {
      record_step(record, {false, name, 0, false});
      continue;
    }
    // A refused file is closed as its stream_ptr leaves scope, and the next name is tried. The
    // step is marked refused, which keeps the caller from remembering this search as a plain
    // failure: a replay would not open the file and so could not repeat the warning.
    if (std::optional<std::string> refusal = check_shape ? shape_refusal(fonts, *file, name) : std::nullopt) {
      report_warning(fonts.run, *refusal);
      record_step(record, {false, name, 0, true});
      continue;
    }
    font.file_name = name;
    return file;
  }
  return nullptr;
}

// The limit is 1048576 bytes; a file of exactly that size is still accepted. A larger one is
// closed on return and looks to the caller like a file that did not open.
stream_ptr open_substitution_candidate(const std::string& place) {
  open_failure failure;
  stream_ptr file = open_regular_file(place, "r", failure);
  if (file == nullptr || stream_length(*file) > max_substitution_file) return nullptr;
  return file;
}

// Tries three places in order: the configured name, or the one taken from the document when none
// is configured; then the base name with its extension; then the same in the input directory.
bool open_substitution_file(font_library& fonts) {
  const run_settings& settings = fonts.run.settings;
  substitution_state& substitution = fonts.substitution;
  const std::string& named = settings.substitution_file_name.empty() ? substitution.named_after_document
                                                                     : settings.substitution_file_name;
  const std::string places[] = {
      named, settings.substitution_base_name + settings.substitution_extension,
      settings.input_directory + settings.substitution_base_name + settings.substitution_extension};
  for (const std::string& place : places) {
    // Set before the attempt, so after success it holds the place that opened, which the bad-line
    // warnings quote.
    substitution.substitution_path = place;
    substitution.substitution_file = open_substitution_candidate(place);
    trace_open(fonts.run, substitution.substitution_file.get(), place, "r");
    if (substitution.substitution_file != nullptr) return true;
  }
  return false;
}

// Cuts a line at its first "%", carriage return or line feed (or a NUL, where a text ends) and turns its dots
// into spaces.
std::string cut_line(const std::string& line) {
  // The explicit length 4 keeps the NUL in the set; a plain literal would end before it. With the
  // dots turned to spaces below, "cmr10.300 -> cmr12.329 % x" becomes "cmr10 300 -> cmr12 329 ",
  // so a name and its magnification part at a blank.
  std::string cut = line.substr(0, line.find_first_of(std::string_view("%\r\n\0", 4)));
  for (char& c : cut)
    if (c == '.') c = ' ';
  return cut;
}

bool only_blanks(const std::string& text) {
  for (unsigned char c : text)
    if (!std::isspace(c)) return false;
  return true;
}

// One attempt at parsing a line. The fields count is what sscanf returned, and the other members
// mean something only when it equals the number of fields in the form tried.
struct substitution_line {
  int fields = 0;
  std::string old_name, new_name;
  int old_mag = 0, new_mag = 0;
};

// Parses both line forms; names are as long as the line allows.
substitution_line parse_with_magnifications(const std::string& cut) {
  substitution_line parsed;
  const std::size_t width = cut.empty() ? 1 : cut.size();  // a scanf width of 0 would be undefined
  // The width bounds what %s may store, and the extra char takes its terminating NUL. As no name
  // can be longer than the line, nothing is truncated. A 22-character line gives the format " %22s
  // %d -> %22s %d".
  std::vector<char> old_name(width + 1), new_name(width + 1);
  std::string format = format_text(" %%%zus %%d -> %%%zus %%d", width, width);
  parsed.fields = std::sscanf(cut.c_str(), format.c_str(), old_name.data(), &parsed.old_mag, new_name.data(),
                              &parsed.new_mag);
  parsed.old_name = old_name.data();
  parsed.new_name = new_name.data();
  return parsed;
}

// Tried only after the four-field form fails. "cmr10 -> cmr12" stops that form at its first %d
// with one field, but yields both fields here. "cmr10 300 -> cmr12" fits neither, since "300"
// stands where the arrow should be.
substitution_line parse_without_magnifications(const std::string& cut) {
  substitution_line parsed;
  const std::size_t width = cut.empty() ? 1 : cut.size();
  std::vector<char> old_name(width + 1), new_name(width + 1);
  std::string format = format_text(" %%%zus -> %%%zus", width, width);
  parsed.fields = std::sscanf(cut.c_str(), format.c_str(), old_name.data(), new_name.data());
  parsed.old_name = old_name.data();
  parsed.new_name = new_name.data();
  return parsed;
}

// Names are matched without regard to case, a name counting as ending at its trailing NULs.
std::string folded_name(std::string_view name) {
  // For a name that is empty or all NULs, find_last_not_of gives npos, and adding 1 wraps to 0, so
  // the result is empty. Only ASCII letters are folded, whatever the locale.
  std::string folded(name.substr(0, name.find_last_not_of('\0') + 1));
  for (char& c : folded)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return folded;
}

// Names hold no blanks, so a blank parts a name from its magnification.
std::string name_and_mag_key(const std::string& folded, int mag) {
  return folded + ' ' + std::to_string(mag);
}

// The largest size_t, so std::min prefers any real rule to it and every bad line's order compares
// below it.
constexpr std::size_t no_rule = static_cast<std::size_t>(-1);

std::size_t first_rule(const std::unordered_map<std::string, std::size_t>& index, const std::string& key) {
  auto found = index.find(key);
  return found == index.end() ? no_rule : found->second;
}

// The rules and the bad lines share one order, so that a reading stops at the same line as a reading of the
// file would.
void add_rule(substitution_rules& rules, std::unordered_map<std::string, std::size_t>& index, std::string key,
              substitution_result rule) {
  // try_emplace keeps the first rule for a key, so the earlier of two duplicate lines wins. The
  // size is taken before the push and is therefore the new rule's position; a duplicate still
  // takes a position, which keeps the order of lines intact.
  index.try_emplace(std::move(key), rules.rules.size());
  rules.rules.push_back(std::move(rule));
}

// Parses the whole file once into two indexes over one list of rules. Blank and comment-only lines
// are dropped but still counted, so line numbers match the file.
void read_substitution_rules(stream& file, substitution_rules& rules) {
  seek_stream(file, 0, seek_origin::start);
  int line_number = 0;
  std::string line;
  while (read_line(file, line, max_substitution_line)) {
    ++line_number;
    std::string cut = cut_line(line);
    substitution_line parsed = parse_with_magnifications(cut);
    if (parsed.fields == 4) {
      add_rule(rules, rules.by_name_and_mag, name_and_mag_key(folded_name(parsed.old_name), parsed.old_mag),
               {true, parsed.new_name, static_cast<std::int16_t>(parsed.new_mag)});
      continue;
    }
    parsed = parse_without_magnifications(cut);
    if (parsed.fields == 2) {
      // A new_mag of 0 means the rule gives no magnification, and the walk then keeps the one it
      // was trying.
      add_rule(rules, rules.by_name, folded_name(parsed.old_name), {true, parsed.new_name, 0});
      continue;
    }
    // The order stored is the number of rules read so far: a bad line after rules 0 and 1 gets
    // order 2 and so counts as standing before rule 2.
    if (!only_blanks(cut)) rules.bad_lines.push_back({rules.rules.size(), line_number, cut});
  }
}

constexpr int kpsewhich_time_limit = 10;  // seconds
constexpr std::string_view vf_directory = "vf\\";

// The font's VF file where ninepin-fonts puts it: in the font directory's "vf" directory, or beside its
// area for a font defined with one.
std::string cached_vf_file(const font_library& fonts, const font_entry& font, const std::string& name) {
  if (font.area_length != 0) return name + ".vf";
  return fonts.run.settings.font_directory + std::string(vf_directory) + name + ".vf";
}

// Offers the VF file in the font directory first and asks for an installed one only if the visitor
// declines it. A font with an area stops after the first.
bool visit_virtual_font(font_library& fonts, const font_entry& font, const family_member& own,
                        const family_visitor& visit) {
  family_member vf = own;
  vf.virtual_font = true;
  vf.file_names = {cached_vf_file(fonts, font, own.name)};
  if (visit(vf)) return true;
  if (font.area_length != 0) return false;
  const std::optional<std::string> installed = installed_vf_file(fonts, own.name);
  if (!installed) return false;
  vf.file_names = {*installed};
  return visit(vf);
}

}  // namespace

// The map entry is made empty before anything is asked, so a failed query, or a run that may not
// use outside programs, is remembered as "none" and not repeated.
std::optional<std::string> installed_vf_file(font_library& fonts, const std::string& name) {
  auto [known, added] = fonts.installed_vf_files.try_emplace(name);
  if (!added || !fonts.run.settings.outside_programs) return known->second;
  known->second = kpsewhich_path(fonts.run.settings.programs, name + ".vf", {kpsewhich_time_limit, 4096});
  return known->second;
}

// Returns the warning text when the file must not be used, and nothing when it may. A file whose
// resolution can't be read passes, leaving its reader to judge it. Reading the resolution puts the
// stream back at its start, so an accepted file can go straight to a reader.
std::optional<std::string> shape_refusal(const font_library& fonts, stream& file, const std::string& name) {
  const font_dot_shape& shape = fonts.dot_shape;
  if (!shape.aspect_checked) return std::nullopt;
  std::optional<font_resolution> resolution = read_font_resolution(file);
  if (!resolution || fits_dot_shape(shape, *resolution)) return std::nullopt;
  return format_text(
      "Font file [%s] was made for %.0fx%.0f-dpi pixels, not for the printer's %dx%d-dpi dots: "
      "not used",
      shown_name(name).c_str(), dots_per_inch(resolution->hppp), dots_per_inch(resolution->vppp),
      shape.across, shape.down);
}

// Scales the resolution by down/across in integers, rounding halves up. For 360x180 dots and 329
// across, (2*329*180 + 360) / 720 gives 165, where the exact value is 164.5.
int vertical_resolution(const font_dot_shape& shape, int across) {
  return (2 * across * shape.down + shape.across) / (2 * shape.across);
}

// Fonts for square dots sit in a directory named after their resolution; others in one named after both.
std::string resolution_directory(const font_dot_shape& shape, int across) {
  if (shape.square()) return std::to_string(across);
  return std::to_string(across) + 'x' + std::to_string(vertical_resolution(shape, across));
}

namespace {

// Names are C strings to the file system: a zero byte (a damaged definition) ends one.
std::string_view up_to_zero_byte(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

// Every search builds these names for each magnification it tries: they are put together directly, not
// through a formatter.
std::string font_file_name(std::string_view dir, std::string_view resolution, std::string_view font,
                           std::string_view extension) {
  std::string file;
  file.reserve(dir.size() + resolution.size() + font.size() + extension.size() + 1);
  file.append(dir).append(resolution).append(1, '\\').append(font).append(extension);
  return file;
}

}  // namespace

// Lists one name per format, in order of preference; a format whose preference number is not 0, 1
// or 2 is left out.
std::vector<std::string> build_font_file_names(const format_preferences& preferences,
                                               const font_dot_shape& shape, std::string_view directory,
                                               std::string_view name, std::int16_t mag) {
  // The magnification is five times the resolution in dots per inch. GF and PK directories carry
  // the resolution, rounded to nearest, and PXL directories the magnification itself: 1643 gives
  // (1643 + 2) / 5 = 329 for the former and 1643 for the latter.
  const std::string packed = resolution_directory(shape, (mag + 2) / 5);
  const std::string pxl = resolution_directory(shape, mag);
  const std::string_view dir = up_to_zero_byte(directory), font = up_to_zero_byte(name);
  std::vector<std::string> names;
  for (int r = 0; r < 3; ++r) {
    if (r == preferences.gf_preference) names.push_back(font_file_name(dir, packed, font, ".gf"));
    if (r == preferences.pk_preference) names.push_back(font_file_name(dir, packed, font, ".pk"));
    if (r == preferences.pxl_preference) names.push_back(font_file_name(dir, pxl, font, ".pxl"));
  }
  return names;
}

// Gives the first rule in file order that fits the name, with or without a magnification, or a
// result whose found is false. Repeated calls repeat the bad-line warnings, which is why a
// replayed search calls this again.
substitution_result find_substitute(font_library& fonts, std::string_view name, std::int16_t mag) {
  substitution_state& substitution = fonts.substitution;
  if (!substitution.substitution_enabled) return {};
  if (substitution.substitution_file == nullptr && !open_substitution_file(fonts)) {
    // One failure to open turns substitution off, so later lookups return at once without trying
    // the three places again.
    substitution.substitution_enabled = false;
    return {};
  }
  if (!substitution.substitution_read) {
    read_substitution_rules(*substitution.substitution_file, substitution.rules);
    substitution.substitution_read = true;
  }
  const substitution_rules& rules = substitution.rules;
  const std::string key = folded_name(name);
  // The earlier line wins, not the more specific one: if "cmr10 -> a" precedes "cmr10 300 -> b",
  // looking up cmr10 at 300 gives a.
  const std::size_t match =
      std::min(first_rule(rules.by_name_and_mag, name_and_mag_key(key, mag)), first_rule(rules.by_name, key));
  for (const bad_substitution_line& bad : rules.bad_lines) {
    // Only bad lines standing before the matching rule are reported. With match 2, orders 0 to 2
    // are reported and 3 ends the loop; with no match, all of them are.
    if (bad.order > match) break;
    report_warning(fonts.run, format_text("fontsub():  Bad font substitution at line %d in file [%s]: [%s]",
                                          bad.line_number, shown_name(substitution.substitution_path).c_str(),
                                          shown_name(bad.text).c_str()));
  }
  return match == no_rule ? substitution_result{} : rules.rules[match];
}

// Visits members by growing distance from the nearest one, the smaller magnification before the
// larger: from index 3 the order is 3, 2, 4, 1, 5 and so on, skipping indexes outside the family.
// Ends early once the visitor returns true.
void walk_font_family(font_library& fonts, const font_entry& font, std::string_view name,
                      const family_visitor& visit, search_record* record) {
  const magnification_family& family = fonts.run.magnifications;
  const format_preferences preferences = number_font_formats(fonts.run.settings.font_formats);
  const int wanted_index = nearest_magstep(family, font.font_mag).index;
  const std::int32_t wanted = family_magnification(family, wanted_index);
  const std::string directory = directory_text(fonts, font);
  const std::string font_name(name);
  for (int d = 0; d <= last_family_index; ++d) {
    const int offsets[2] = {-d, d};
    // At distance 0 both offsets are the same member, so the first is skipped to visit it once.
    for (int t = d == 0 ? 1 : 0; t < 2; ++t) {
      int i = wanted_index + offsets[t];
      if (i < 0 || i > last_family_index) continue;
      auto m = static_cast<std::int16_t>(family_magnification(family, i));
      const family_member own{
          wanted, m,         d,
          false,  font_name, build_font_file_names(preferences, fonts.dot_shape, directory, font_name, m)};
      if (visit(own)) return;
      if (d == 0 && visit_virtual_font(fonts, font, own, visit)) return;
      // Recorded before the lookup and whatever it finds, because the lookup itself may warn. It
      // shares the record with the opener's steps, so a replay runs in the original order.
      record_step(record, {true, font_name, m, false});
      substitution_result sub = find_substitute(fonts, font_name, m);
      if (!sub.found) continue;
      // The substitute's own files are tried at this magnification only, and its name is not
      // looked up for a further substitute.
      auto m2 = sub.new_mag != 0 ? sub.new_mag : m;
      const family_member substitute{
          wanted,
          m2,
          d,
          true,
          sub.new_name,
          build_font_file_names(preferences, fonts.dot_shape, directory, sub.new_name, m2)};
      if (visit(substitute)) return;
    }
  }
}

// Declines a member when none of its files will do, so the walk goes on. VF files skip the shape
// check, as they hold no pixels of their own. The result goes out through the found and font
// references.
bool font_file_opener::operator()(const family_member& member) const {
  found = open_first_candidate(fonts, font, member.file_names, !member.virtual_font, record);
  if (found == nullptr) return false;
  font.found_virtual = member.virtual_font;
  const std::string font_name(name);
  // A substitute found away from the wanted size gets only this warning, not the nearest-neighbor
  // one as well. The font's own file at distance 0, raster or VF, is taken silently.
  if (member.substituted)
    report_warning(fonts.run, format_text("Substituting font file [%s [mag %d]] by [%s [mag %d]]",
                                          shown_name(font_name).c_str(), member.wanted_mag,
                                          shown_name(font.file_name).c_str(), member.mag));
  else if (member.distance > 0)
    report_warning(fonts.run,
                   format_text("Font file [%s [mag %d]] could not be opened.\n---using nearest neighbor [%s "
                               "[mag %d]] instead.",
                               shown_name(font_name).c_str(), member.wanted_mag,
                               shown_name(font.file_name).c_str(), member.mag));
  return true;
}

// Returns the open stream, or null when the whole family yields nothing. The steps in the record
// are useful to the caller only in that second case.
stream_ptr search_font_file(font_library& fonts, font_entry& font, std::string_view name,
                            search_record* record) {
  stream_ptr found;
  walk_font_family(fonts, font, name, font_file_opener{fonts, font, name, found, record}, record);
  return found;
}

}  // namespace ninepin
