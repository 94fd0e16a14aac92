/*
 * Looks up each font of a DVI document as a run would and turns the outcome into indented text.
 * list_fonts sets up one font library and passes each definition to status_of, which walks the
 * candidate files until one can be used. For a virtual font, list_virtual_font reads the VF file
 * and calls status_of again for each font in it, so the result is a tree. Both carry the same
 * chain of VF files being expanded, which bounds that recursion. listing_text walks the finished
 * tree and opens no files.
 */
#include "fontmaker/font_listing.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include "core/messages.h"
#include "core/run_context.h"

#include "fonts/font_library.h"
#include "fonts/font_table.h"
#include "fonts/vf_reader.h"
#include "fonts/virtual_fonts.h"

namespace ninepin::fontmaker {

namespace {

constexpr std::int32_t mag_per_dpi = 5;  // a magnification number is five times the resolution
// Each unit left over after dividing by five is 0.2 dpi, so 602 leaves 2 and gives 4 tenths:
// "120.4".
constexpr std::int32_t tenths_per_step = 10 / mag_per_dpi;

std::optional<std::vector<std::uint8_t>> file_bytes(const std::string& name) {
  std::ifstream in(system_file_name(name), std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

font_status status_of(font_library& fonts, const font_definition& def, std::vector<std::string>& chain);

// The fonts a virtual font is made of, at the sizes its VF file gives them for the font's size; a VF file
// that is made of itself, or nested too deep, is listed without them.
void list_virtual_font(font_library& fonts, font_status& status, std::vector<std::string>& chain) {
  // The chain holds only the ancestors of this font, so two sibling fonts may use the same VF file
  // and each is expanded.
  if (std::find(chain.begin(), chain.end(), status.found_name) != chain.end() ||
      chain.size() >= static_cast<std::size_t>(max_virtual_nesting)) {
    status.reason = "made of itself or nested too deep";
    return;
  }
  const std::optional<std::vector<std::uint8_t>> bytes = file_bytes(status.found_name);
  // A file that cannot be opened is passed on as no bytes, so one path handles both unreadable and
  // malformed files.
  vf_reading reading = read_virtual_font(bytes ? *bytes : std::vector<std::uint8_t>{});
  if (!reading.font) {
    status.reason = reading.problem;
    return;
  }
  // Pushed only after the early returns, so each push meets its pop below.
  chain.push_back(status.found_name);
  for (const vf_font_definition& local : reading.font->fonts) {
    const local_font_sizes sizes = sizes_of_local_font(local, status.definition.scaled_size);
    // Filled by position: the first four fields are all 32-bit numbers, so a changed order would
    // still compile.
    const font_definition def{local.number,      local.checksum,    sizes.scaled_size,
                              sizes.design_size, local.area_length, local.name};
    status.made_of.push_back(status_of(fonts, def, chain));
  }
  chain.pop_back();
}

// The callback returns true once a file is taken and false to try the next member; if none is
// taken, the state stays missing.
font_status status_of(font_library& fonts, const font_definition& def, std::vector<std::string>& chain) {
  font_entry font;
  font.scaled_size = def.scaled_size;
  font.design_size = static_cast<std::int32_t>(def.design_size);
  font.area_length = def.area_length;
  font.font_name = def.name;
  font.font_mag = wanted_font_magnification(fonts, font);
  font_status status;
  status.name = def.name;
  status.definition = def;
  walk_font_family(fonts, font, def.name, [&](const family_member& member) {
    // Recorded before any file is opened, so a font that is not found still shows the names tried
    // for it.
    if (member.distance == 0 && !member.substituted && !member.virtual_font) {
      status.wanted_mag = member.wanted_mag;
      status.first_names = member.file_names;
    }
    if (member.virtual_font) {
      const stream_ptr opened = open_stream(member.file_names.front(), "rb");
      if (opened == nullptr) return false;
      status.state = font_state::virtual_font;
      status.found_name = member.file_names.front();
      status.found_mag = member.mag;
      return true;
    }
    for (const std::string& file : member.file_names) {
      const stream_ptr opened = open_stream(file, "rb");
      if (opened == nullptr) continue;
      // A refused file does not end the search: it is noted, and the next name is tried.
      if (std::optional<std::string> refusal = shape_refusal(fonts, *opened, file)) {
        status.refused.push_back({file, *refusal});
        continue;
      }
      // Substitution is tested first, so a substitute at another size counts as substituted, not
      // as a neighbour.
      status.state = member.substituted    ? font_state::substituted
                     : member.distance > 0 ? font_state::neighbour
                                           : font_state::present;
      status.found_name = file;
      status.found_mag = member.mag;
      return true;
    }
    return false;
  });
  if (status.state == font_state::virtual_font) list_virtual_font(fonts, status, chain);
  return status;
}

// Hundredths are as fine as a listing needs.
std::string vertical_resolution_text(std::int32_t mag, const font_dot_shape& dots) {
  // For 240x216 dots, mag 603 gives 603 * 216 / (5 * 240) = 108.54.
  std::string text = format_text(
      "%.2f", static_cast<double>(mag) * dots.down / (static_cast<double>(mag_per_dpi) * dots.across));
  // The two decimals guarantee a point, which stops the stripping before the whole number's own
  // zeros: "240.00" becomes "240." and then "240".
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

std::vector<font_status> list_fonts(run_context& run, const dvi_fonts& document, const font_dot_shape& dots) {
  font_library fonts(run, dots);
  // Set before the first lookup, since the magnification wanted for a font depends on it.
  fonts.scale.dvi_mag = document.dvi_mag;
  std::vector<font_status> statuses;
  std::vector<std::string> chain;  // the VF files being listed, outermost first
  for (const font_definition& def : document.fonts) statuses.push_back(status_of(fonts, def, chain));
  return statuses;
}

std::string resolution_text(std::int32_t mag) {
  const std::int32_t tenths = mag % mag_per_dpi * tenths_per_step;
  return tenths == 0 ? format_text("%d", mag / mag_per_dpi) : format_text("%d.%d", mag / mag_per_dpi, tenths);
}

std::string resolution_text(std::int32_t mag, const font_dot_shape& dots) {
  if (dots.square()) return resolution_text(mag);
  return resolution_text(mag) + "x" + vertical_resolution_text(mag, dots);
}

std::string listing_text(const font_status& status, const font_dot_shape& dots, int indent) {
  const std::string margin(static_cast<std::size_t>(indent), ' ');
  const std::string next_line = "\n" + margin + "  ";
  std::string text = margin +
                     format_text("%s mag %d (%s dpi)", shown_name(status.name).c_str(), status.wanted_mag,
                                 resolution_text(status.wanted_mag, dots).c_str()) +
                     next_line + "tries";
  for (const std::string& name : status.first_names) text.append(" ").append(shown_name(name));
  for (const refused_file& refused : status.refused) text += next_line + "refused: " + refused.reason;
  text += next_line;
  switch (status.state) {
    case font_state::present:
      return text + "found " + shown_name(status.found_name) + "\n";
    case font_state::neighbour:
      return text + format_text("nearest neighbour %s [mag %d]\n", shown_name(status.found_name).c_str(),
                                status.found_mag);
    case font_state::substituted:
      return text + format_text("substituted by %s [mag %d]\n", shown_name(status.found_name).c_str(),
                                status.found_mag);
    case font_state::virtual_font: {
      // A reason is set only where expansion stopped before adding any font, so the loop below
      // then prints nothing.
      text += "virtual " + shown_name(status.found_name) +
              (status.reason.empty() ? ", made of:\n"
                                     : ", whose fonts cannot be listed: " + status.reason + "\n");
      for (const font_status& local : status.made_of) text += listing_text(local, dots, indent + 4);
      return text;
    }
    case font_state::missing:
      break;
  }
  return text + "missing\n";
}

}  // namespace ninepin::fontmaker
