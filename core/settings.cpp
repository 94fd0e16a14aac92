/*
 * Builds the settings a run starts from, and holds the helpers that compare and search text
 * without regard to letter case. default_settings works in layers, built-in values first and the
 * environment over them, so a later assignment wins. number_font_formats ranks the font formats by
 * where string_position finds them, and that search rests on compare_ignoring_case. The functions
 * share no state.
 */
#include "core/settings.h"

#include <algorithm>
#include <climits>

#include "platform/process.h"

namespace ninepin {

namespace {

// Whatever value is found replaces the setting whole, with no test for an empty one such as the
// cache directories get.
void apply_environment(const char* name, std::string& setting) {
  if (auto value = environment_value(name)) setting = *value;
}

// The user's own font cache, where ninepin-fonts puts the fonts it makes: XDG_CACHE_HOME, else ~/.cache,
// else a directory beside the documents.
std::string default_font_directory() {
  constexpr const char* cache_subdirectory = "ninepin/fonts/";
  // An empty variable is passed over, since it would give "/ninepin/fonts/" at the root; "/c"
  // gives "/c/ninepin/fonts/".
  if (auto cache = environment_value("XDG_CACHE_HOME"); cache && !cache->empty())
    return *cache + "/" + cache_subdirectory;
  if (auto home = environment_value("HOME"); home && !home->empty())
    return *home + "/.cache/" + cache_subdirectory;
  return "fonts/";
}

int upper(unsigned char c) {
  return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

}  // namespace

run_settings built_in_settings() {
  run_settings settings;
  settings.program_name = "ninepin";
  settings.help_command = "man ninepin";
  settings.input_directory = "d:\\tex\\inputs\\";
  settings.font_directory = "fonts/";
  settings.font_formats = "PK-GF-PXL";
  settings.substitution_base_name = "texfonts";
  settings.substitution_extension = ".sub";
  return settings;
}

int page_threads_asked(const std::optional<std::string>& value) {
  // Three characters at most keep the sum below 1000, far from overflow. "064" gives 64, while
  // "65", "+8" and "0" all give 0.
  if (!value || value->empty() || value->size() > 3) return 0;
  int threads = 0;
  for (char c : *value) {
    if (c < '0' || c > '9') return 0;
    threads = threads * 10 + (c - '0');
  }
  return threads <= most_page_threads ? threads : 0;
}

run_settings default_settings() {
  run_settings settings = built_in_settings();
  // This must come before TEXFONTS is applied, or the cache directory would replace the user's
  // choice.
  settings.font_directory = default_font_directory();
  apply_environment("DVIHELP", settings.help_command);
  apply_environment("TEXINPUTS", settings.input_directory);
  apply_environment("TEXFONTS", settings.font_directory);
  apply_environment("FONTLIST", settings.font_formats);
  settings.page_threads = page_threads_asked(environment_value("NINEPIN_THREADS"));
  apply_environment("PATH", settings.programs.search_path);
  if (auto temporary = environment_value("TMPDIR"); temporary && !temporary->empty())
    settings.programs.temporary_root = *temporary;
  return settings;
}

int compare_ignoring_case(std::string_view a, std::string_view b) {
  // The shorter text counts as ending in a 0 character; a 0 inside a text does not end it.
  for (std::size_t i = 0; i < a.size() || i < b.size(); ++i) {
    // The cast keeps bytes above 127 positive, so they order after ASCII. "pk" against "PKX"
    // differs at index 2 and gives 0 - 88.
    int ca = i < a.size() ? upper(static_cast<unsigned char>(a[i])) : 0;
    int cb = i < b.size() ? upper(static_cast<unsigned char>(b[i])) : 0;
    if (ca != cb) return ca - cb;
  }
  return 0;
}

std::int32_t string_position(std::string_view text, std::string_view pattern) {
  // The upper limit makes the cast of the index below fit.
  if (pattern.size() > text.size() || text.size() > static_cast<std::size_t>(INT32_MAX)) return -1;
  for (std::size_t at = 0; at + pattern.size() <= text.size(); ++at) {
    if (compare_ignoring_case(text.substr(at, pattern.size()), pattern) == 0)
      return static_cast<std::int32_t>(at);
  }
  return -1;
}

format_preferences number_font_formats(std::string_view formats) {
  format_preferences preferences;
  struct found {
    std::int32_t position;
    std::int16_t* preference;
  };
  std::array<found, 3> places = {{{string_position(formats, "GF"), &preferences.gf_preference},
                                  {string_position(formats, "PK"), &preferences.pk_preference},
                                  {string_position(formats, "PXL"), &preferences.pxl_preference}}};
  // Formats that are absent have position -1 and sort to the front, so the numbers of the others
  // may start above 0; only their order counts. "PK-GF-PXL" gives PK 0, GF 1, PXL 2; "GF" alone
  // gives GF 2 and the others -1.
  std::stable_sort(places.begin(), places.end(),
                   [](const found& a, const found& b) { return a.position < b.position; });
  for (std::size_t i = 0; i < places.size(); ++i)
    *places[i].preference = static_cast<std::int16_t>(places[i].position >= 0 ? static_cast<int>(i) : -1);
  return preferences;
}

}  // namespace ninepin
