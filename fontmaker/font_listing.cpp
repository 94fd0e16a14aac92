#include "fontmaker/font_listing.h"

#include "core/messages.h"
#include "core/run_context.h"
#include "fonts/font_library.h"
#include "fonts/font_table.h"

namespace ninepin::fontmaker {

namespace {

constexpr std::int32_t mag_per_dpi = 5;  // a magnification number is five times the resolution
constexpr std::int32_t tenths_per_step = 10 / mag_per_dpi;

font_status status_of(font_library& fonts, const font_definition& def) {
  font_entry font;
  font.scaled_size = def.scaled_size;
  font.design_size = static_cast<std::int32_t>(def.design_size);
  font.area_length = def.area_length;
  font.font_name = def.name;
  font.font_mag = wanted_font_magnification(fonts, font);
  font_status status;
  status.name = def.name;
  walk_font_family(fonts, font, def.name, [&](const family_member& member) {
    if (member.distance == 0 && !member.substituted && !member.virtual_font) {
      status.wanted_mag = member.wanted_mag;
      status.first_names = member.file_names;
    }
    for (const std::string& file : member.file_names) {
      const stream_ptr opened = open_stream(file, "rb");
      if (opened == nullptr) continue;
      if (std::optional<std::string> refusal = shape_refusal(fonts, *opened, file)) {
        status.refused.push_back({file, *refusal});
        continue;
      }
      status.state = member.substituted    ? font_state::substituted
                     : member.distance > 0 ? font_state::neighbour
                                           : font_state::present;
      status.found_name = file;
      status.found_mag = member.mag;
      return true;
    }
    return false;
  });
  return status;
}

// Hundredths are as fine as a listing needs.
std::string vertical_resolution_text(std::int32_t mag, const font_dot_shape& dots) {
  std::string text = format_text(
      "%.2f", static_cast<double>(mag) * dots.down / (static_cast<double>(mag_per_dpi) * dots.across));
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

std::vector<font_status> list_fonts(run_context& run, const dvi_fonts& document, const font_dot_shape& dots) {
  run.preferences = number_font_formats(run.settings.font_formats);
  font_library fonts(run);
  fonts.scale.dvi_mag = document.dvi_mag;
  fonts.dot_shape = dots;
  std::vector<font_status> statuses;
  for (const font_definition& def : document.fonts) statuses.push_back(status_of(fonts, def));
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

std::string listing_text(const font_status& status, const font_dot_shape& dots) {
  std::string text = format_text("%s mag %d (%s dpi)\n  tries", status.name.c_str(), status.wanted_mag,
                                 resolution_text(status.wanted_mag, dots).c_str());
  for (const std::string& name : status.first_names) text += " " + name;
  for (const refused_file& refused : status.refused) text += "\n  refused: " + refused.reason;
  text += "\n  ";
  switch (status.state) {
    case font_state::present:
      return text + "found " + status.found_name + "\n";
    case font_state::neighbour:
      return text +
             format_text("nearest neighbour %s [mag %d]\n", status.found_name.c_str(), status.found_mag);
    case font_state::substituted:
      return text + format_text("substituted by %s [mag %d]\n", status.found_name.c_str(), status.found_mag);
    case font_state::missing:
      break;
  }
  return text + "missing\n";
}

}  // namespace ninepin::fontmaker
