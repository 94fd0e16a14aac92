/*
 * Keeps the page position in exact DVI units and in rounded pixels side by side, and paints
 * characters and rules there. A step changes the exact coordinate first and then brings the pixel
 * one after it, either by a separately rounded amount held near the exact position or by rounding
 * that position afresh. Pixel coordinates include the page offset and exact ones do not, so the
 * offset comes off before the two are compared. Characters and rules go to the sink before the
 * position advances; a virtual font's character goes to set_virtual_character instead, along with
 * the advance flag.
 */
#include "dvi/positions.h"

#include <cmath>
#include <cstdlib>

#include "core/arithmetic.h"
#include "core/messages.h"
#include "core/run_context.h"
#include "dvi/document.h"
#include "dvi/page_interpreter.h"
#include "dvi/virtual_characters.h"
#include "fonts/font_table.h"
#include "page/page_image.h"
#include "page/page_sink.h"

namespace ninepin {

// A character of a font as the sink sees it: its records, and its raster read from the font's file. (Not in
// an unnamed namespace: its table of virtual functions is then the program's one read-only copy, not data of
// this file.)
class font_character final : public character_raster {
 public:
  font_character(font_library& fonts, font_entry& font, std::uint8_t code)
      : fonts_(fonts), font_(font), code_(code) {}
  const char_metrics& metrics() const override { return font_.chars[code_]; }
  std::optional<placed> fetch(std::int16_t x, std::int16_t y) const override {
    const char_entry* ch = raster_to_paint(fonts_, font_, code_, x, y);
    // No raster to paint becomes an empty result; the metrics remain available without it.
    if (ch == nullptr) return std::nullopt;
    return placed{view_of(*ch), ch->xoffp, ch->yoffp};
  }

 private:
  // References only: the object is passed to the sink as a temporary and must not outlive that
  // call.
  font_library& fonts_;
  font_entry& font_;
  std::uint8_t code_;
};

namespace {

// DVI positions wrap as 32-bit registers do.
std::int32_t add32(std::int32_t a, std::int32_t b) {
  // Added as unsigned because overflow of a signed sum is undefined in C++.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

bool is_small(std::int32_t a, std::int64_t threshold) {
  // Widened before the absolute value is taken, since that of the lowest 32-bit number does not
  // fit in 32 bits.
  return std::llabs(static_cast<long long>(a)) < threshold;
}

std::int16_t drift_limited(double scale, std::int16_t pixels, std::int16_t offset, std::int32_t exact) {
  return wrap16(limit_drift(scale, wrap16(pixels - offset), exact) + offset);
}

void advance_horizontally(position_state& position, const page_geometry& geometry, std::int32_t dvi_units,
                          std::int16_t pixels) {
  position.h = add32(position.h, dvi_units);
  // Uses the h just updated: the drift is measured from where the step ends, not from where it
  // began.
  position.hh = drift_limited(geometry.pixels_per_dvi_unit_across, wrap16(position.hh + pixels),
                              geometry.x_offset_pixels, position.h);
}

std::string printable(std::uint8_t code) {
  if (code >= 32 && code <= 126) return std::string(1, static_cast<char>(code));
  // Other codes are shown in octal: 10 gives \012.
  return format_text("\\%03o", code);
}

void trace_set_char(run_context& run, const position_state& position, const font_entry& font,
                    std::uint8_t code) {
  run.console.error_text(format_text("setchar('%s'<%d>) (hh,vv) = (%ld,%ld) font name <%s>\r\n",
                                     printable(code).c_str(), code, static_cast<long>(position.hh),
                                     static_cast<long>(position.vv), shown_name(font.font_name).c_str()));
}

void report_off_page(run_context& run, std::uint8_t code) {
  char shown = code >= 32 && code <= 126 ? static_cast<char>(code) : '?';
  run.console.error_text(
      format_text("setchar(): Char %c [10#%3d 8#%03o 16#%02x] off page.\r\n", shown, code, code, code));
}

}  // namespace

std::int16_t to_pixels(double q) {
  return wrap16(round_half_up_truncated(q));
}

std::int16_t limit_drift(double pixels_per_dvi_unit, std::int16_t p, std::int32_t d) {
  int k = to_pixels(d * pixels_per_dvi_unit);
  // With the exact position at pixel 100, a p of 95 becomes 98 and 104 becomes 102, while 98 to
  // 102 stay as they are.
  if (std::abs(k - p) > 2) return wrap16(k > p ? k - 2 : k + 2);
  return p;
}

std::int16_t ceil_pixels(double pixels_per_dvi_unit, std::int32_t x) {
  double product = x * pixels_per_dvi_unit;
  std::int32_t t = truncate_to_int32(product);
  // 2.1 gives 3 and 2.0 stays 2; -2.5 gives -2, as truncation has already rounded it up. The sum
  // is 64-bit so that adding 1 cannot overflow.
  return wrap16(product > t ? static_cast<std::int64_t>(t) + 1 : t);
}

void move_right(position_state& position, const font_entry* font, const page_geometry& geometry,
                std::int32_t a) {
  const double scale = geometry.pixels_per_dvi_unit_across;
  position.h = add32(position.h, a);
  // Small moves of equal size get equal pixel steps. At 0.1 pixel per unit, moves of 14 add 1
  // pixel each; after seven from zero the exact position rounds to 10, so 7 is pulled to 8.
  if (font != nullptr && is_small(a, font->font_space)) {
    position.hh = wrap16(position.hh + to_pixels(a * scale));
    position.hh = drift_limited(scale, position.hh, geometry.x_offset_pixels, position.h);
  } else {
    position.hh = wrap16(to_pixels(position.h * scale) + geometry.x_offset_pixels);
  }
}

void move_down(position_state& position, const font_entry* font, const page_geometry& geometry,
               std::int32_t a) {
  const double scale = geometry.pixels_per_dvi_unit_down;
  position.v = add32(position.v, a);
  // Vertical moves count as small up to five times the horizontal threshold, in either direction.
  if (font != nullptr && is_small(a, 5LL * font->font_space)) {
    position.vv = wrap16(position.vv + to_pixels(a * scale));
    position.vv = drift_limited(scale, position.vv, geometry.y_offset_pixels, position.v);
  } else {
    position.vv = wrap16(to_pixels(position.v * scale) + geometry.y_offset_pixels);
  }
}

void set_character(page_interpreter& interpreter, std::uint8_t code, bool advance) {
  run_context& run = interpreter.run;
  position_state& position = interpreter.page.position;
  font_entry* font = interpreter.page.current_font;
  if (font == nullptr) {
    // Nothing says where such a character goes: it is left out, and the page says so once.
    if (!position.fontless_characters_reported)
      report_warning(run, "setchar():  Characters set with no font selected are ignored on this page");
    position.fontless_characters_reported = true;
    // The position stays put even when advance is asked for, as there is no font to give a width.
    return;
  }
  if (run.settings.debug_flags & debug_set_char) trace_set_char(run, position, *font, code);
  if (font->virtual_file != nullptr) {
    set_virtual_character(interpreter, *font, code, advance);
    return;
  }
  const char_entry& ch = font->chars[code];
  // The sink call must stay first in the condition: it does the painting, and behind the flags it
  // would be skipped in ordinary runs.
  if (!interpreter.sink.character(font_character(interpreter.fonts, *font, code), position.hh, position.vv) &&
      (run.settings.debug_flags & debug_off_page) && !run.settings.quiet)
    report_off_page(run, code);
  // Advances even when the sink did not take the character, so the text after it keeps its place.
  if (advance) advance_horizontally(position, interpreter.doc.geometry, ch.tfm_width, ch.pixel_width);
}

void paint_rule(page_interpreter& interpreter, std::int32_t a, std::int32_t b, bool advance) {
  position_state& position = interpreter.page.position;
  const page_geometry& geometry = interpreter.doc.geometry;
  const double across = geometry.pixels_per_dvi_unit_across;
  // A rule with a zero or negative side paints nothing but can still move the position, to the
  // left when b is negative.
  if (a > 0 && b > 0)
    interpreter.sink.rule(position.hh, position.vv, ceil_pixels(across, b),
                          ceil_pixels(geometry.pixels_per_dvi_unit_down, a));
  if (advance) advance_horizontally(position, geometry, b, ceil_pixels(across, b));
}

}  // namespace ninepin
