#include "dvi/positions.h"

#include <cmath>
#include <cstdlib>

#include "driver/arithmetic.h"
#include "driver/messages.h"
#include "driver/settings.h"
#include "dvi/dvi_file.h"
#include "dvi/postamble.h"
#include "fonts/font_table.h"
#include "page/bitmap.h"
#include "platform/stream.h"

namespace ninepin {

position_state position;

namespace {

// DVI positions wrap as 32-bit registers do.
std::int32_t add32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

double in_pixels(std::int32_t dvi_units) {
  return dvi_units * postamble.pixels_per_dvi_unit;
}

bool is_small(std::int32_t a, std::int64_t threshold) {
  return std::llabs(static_cast<long long>(a)) < threshold;
}

std::int16_t drift_limited(std::int16_t pixels, std::int16_t offset, std::int32_t exact) {
  return wrap16(limit_drift(wrap16(pixels - offset), exact) + offset);
}

void advance_horizontally(std::int32_t dvi_units, std::int16_t pixels) {
  position.h = add32(position.h, dvi_units);
  position.hh = drift_limited(wrap16(position.hh + pixels), dvi.x_offset_pixels, position.h);
}

std::string printable(std::uint8_t code) {
  if (code >= 32 && code <= 126) return std::string(1, static_cast<char>(code));
  return format_text("\\%03o", code);
}

void trace_set_char(std::uint8_t code) {
  write_error_text(format_text("setchar('%s'<%d>) (hh,vv) = (%ld,%ld) font name <%s>\r\n",
                               printable(code).c_str(), code, static_cast<long>(position.hh),
                               static_cast<long>(position.vv), fonts.current_font->font_name.c_str()));
}

void report_off_page(std::uint8_t code) {
  char shown = code >= 32 && code <= 126 ? static_cast<char>(code) : '?';
  write_error_text(
      format_text("setchar(): Char %c [10#%3d 8#%03o 16#%02x] off page.\r\n", shown, code, code, code));
}

bool on_page(const char_entry& ch) {
  auto right = static_cast<std::uint16_t>(position.hh - ch.xoffp + ch.pixel_width);
  return right <= bitmap_columns && position.hh >= 0 && position.vv >= 0 && position.vv <= bitmap_rows;
}

}  // namespace

std::int16_t to_pixels(double q) {
  return wrap16(round_half_up_truncated(q));
}

std::int16_t limit_drift(std::int16_t p, std::int32_t d) {
  int k = to_pixels(in_pixels(d));
  if (std::abs(k - p) > 2) return wrap16(k > p ? k - 2 : k + 2);
  return p;
}

std::int16_t ceil_pixels(std::int32_t x) {
  double product = in_pixels(x);
  std::int32_t t = truncate_to_int32(product);
  return wrap16(product > t ? static_cast<std::int64_t>(t) + 1 : t);
}

void move_right(std::int32_t a) {
  position.h = add32(position.h, a);
  const font_entry* font = fonts.current_font;
  if (font != nullptr && is_small(a, font->font_space)) {
    position.hh = wrap16(position.hh + to_pixels(in_pixels(a)));
    position.hh = drift_limited(position.hh, dvi.x_offset_pixels, position.h);
  } else {
    position.hh = wrap16(to_pixels(in_pixels(position.h)) + dvi.x_offset_pixels);
  }
}

void move_down(std::int32_t a) {
  position.v = add32(position.v, a);
  const font_entry* font = fonts.current_font;
  if (font != nullptr && is_small(a, 5LL * font->font_space)) {
    position.vv = wrap16(position.vv + to_pixels(in_pixels(a)));
    position.vv = drift_limited(position.vv, dvi.y_offset_pixels, position.v);
  } else {
    position.vv = wrap16(to_pixels(in_pixels(position.v)) + dvi.y_offset_pixels);
  }
}

void setchar(std::uint8_t code, bool advance) {
  if (fonts.current_font == nullptr) {
    // Nothing says where such a character goes: it is left out, and the page says so once.
    if (!position.fontless_characters_reported)
      report_warning("setchar():  Characters set with no font selected are ignored on this page");
    position.fontless_characters_reported = true;
    return;
  }
  if (settings.debug_flags & debug_set_char) trace_set_char(code);
  const char_entry& ch = fonts.current_font->chars[code];
  if (on_page(ch)) {
    page_image.xcp = position.hh;
    page_image.ycp = wrap16(bitmap_rows - position.vv);
    dispchar(code);
  } else if ((settings.debug_flags & debug_off_page) && !settings.quiet) {
    report_off_page(code);
  }
  if (advance) advance_horizontally(ch.tfm_width, ch.pixel_width);
}

void paint_rule(std::int32_t a, std::int32_t b, bool advance) {
  if (a > 0 && b > 0)
    fill_rectangle(position.hh, wrap16(bitmap_rows - position.vv), ceil_pixels(b), ceil_pixels(a));
  if (advance) advance_horizontally(b, ceil_pixels(b));
}

}  // namespace ninepin
