#include "dvi/page_interpreter.h"

#include "driver/messages.h"
#include "driver/run.h"
#include "driver/settings.h"
#include "dvi/dvi_file.h"
#include "dvi/positions.h"
#include "dvi/postamble.h"
#include "fonts/font_table.h"
#include "page/bitmap.h"
#include "platform/stream.h"
#include "printer/epson.h"

namespace ninepin {

page_interpreter_state interpreter;

namespace {

// DVI command bytes.
enum : int {
  set1 = 128,
  set4 = 131,
  set_rule = 132,
  put1 = 133,
  put4 = 136,
  put_rule = 137,
  nop = 138,
  bop = 139,
  eop = 140,
  push = 141,
  pop = 142,
  right1 = 143,
  right4 = 146,
  w0 = 147,
  w1 = 148,
  w4 = 151,
  x0 = 152,
  x1 = 153,
  x4 = 156,
  down1 = 157,
  down4 = 160,
  y0 = 161,
  y1 = 162,
  y4 = 165,
  z0 = 166,
  z1 = 167,
  z4 = 170,
  fnt_num_0 = 171,
  fnt_num_63 = 234,
  fnt1 = 235,
  fnt4 = 238,
  xxx1 = 239,
  xxx4 = 242,
  fnt_def1 = 243,
  fnt_def4 = 246,
  pre = 247,
  post = 248,
  post_post = 249
};

enum class page_step { go_on, page_done };

stream& file() {
  return *dvi.dvi_file;
}

std::uint32_t unsigned_parameter(int command, int group_start) {
  return read_unsigned(file(), command - group_start + 1);
}

std::int32_t signed_parameter(int command, int group_start) {
  return read_signed(file(), command - group_start + 1);
}

page_step begin_page() {
  if (interpreter.in_page) return page_step::page_done;  // a second BOP: the page is dropped
  interpreter.in_page = true;
  for (auto& counter : messages.tex_counters) counter = read_signed(file(), 4);
  clear_bitmap();
  if (!settings.quiet) write_error_text(format_text("{%s}", format_page_counters().c_str()));
  read_signed(file(), 4);
  interpreter.w = interpreter.x = interpreter.y = interpreter.z = 0;
  interpreter.depth = 0;
  position.h = position.v = 0;
  position.hh = dvi.x_offset_pixels;
  position.vv = dvi.y_offset_pixels;
  position.fontless_characters_reported = false;
  fonts.current_font = nullptr;
  return page_step::go_on;
}

void push_position() {
  if (interpreter.depth >= dvi_stack_capacity) report_fatal("prtpage():  stack overflow");
  interpreter.dvi_stack[static_cast<std::size_t>(interpreter.depth++)] = {
      position.h,    position.hh,   position.v,    position.vv,
      interpreter.w, interpreter.x, interpreter.y, interpreter.z};
}

void pop_position() {
  if (interpreter.depth - 1 < 0) report_fatal("prtpage():  stack underflow");
  const stack_entry& e = interpreter.dvi_stack[static_cast<std::size_t>(--interpreter.depth)];
  position.h = e.h;
  position.hh = e.hh;
  position.v = e.v;
  position.vv = e.vv;
  interpreter.w = e.w;
  interpreter.x = e.x;
  interpreter.y = e.y;
  interpreter.z = e.z;
}

// The bytes of the \special are read one at a time; a length that runs past the end of the file stops there.
void read_special(int command) {
  std::uint32_t k = unsigned_parameter(command, xxx1);
  if (k > special_capacity)
    report_warning(compose_message(
        "prtpage():  \\special{} string of %ld characters longer than DVI driver limit of %d -- truncated.",
        static_cast<long>(k), special_capacity));
  std::string kept;
  for (std::uint32_t i = 0; i < k; ++i) {
    int byte = read_byte(file());
    if (byte == end_of_file) break;
    if (i < special_capacity) kept.push_back(static_cast<char>(byte));
  }
  special(kept);
}

void define_font_in_page(int command) {
  std::uint32_t k = unsigned_parameter(command, fnt_def1);
  if (settings.preload_fonts)
    skip_font_def(k);
  else
    readfont(k);
}

void set_or_put_rule(bool advance) {
  std::int32_t a = read_signed(file(), 4);
  std::int32_t b = read_signed(file(), 4);
  paint_rule(a, b, advance);
}

void move_with_register(int command, int zero_form, std::int32_t& reg, void (*move)(std::int32_t)) {
  if (command != zero_form) reg = signed_parameter(command, zero_form + 1);
  move(reg);
}

page_step movement_command(int command) {
  if (command >= right1 && command <= right4)
    move_right(signed_parameter(command, right1));
  else if (command >= w0 && command <= w4)
    move_with_register(command, w0, interpreter.w, move_right);
  else if (command >= x0 && command <= x4)
    move_with_register(command, x0, interpreter.x, move_right);
  else if (command >= down1 && command <= down4)
    move_down(signed_parameter(command, down1));
  else if (command >= y0 && command <= y4)
    move_with_register(command, y0, interpreter.y, move_down);
  else
    move_with_register(command, z0, interpreter.z, move_down);
  return page_step::go_on;
}

page_step misplaced_command(int command) {
  if (command == pre) report_fatal("prtpage():  PRE occurs within file");
  if (command == post) {
    // The pages have run into the postamble: this file is closed and the run ends.
    dviterm();
    finish_run();
  }
  if (command == post_post) report_fatal("prtpage():  POST_POST with no preceding POST");
  report_fatal(compose_message("prtpage():  %d is an undefined command", command));
}

page_step carry_out(int command) {
  if (command < set1) {
    setchar(static_cast<std::uint8_t>(command), true);
  } else if (command <= set4) {
    setchar(static_cast<std::uint8_t>(unsigned_parameter(command, set1) & 0xff), true);
  } else if (command == set_rule || command == put_rule) {
    set_or_put_rule(command == set_rule);
  } else if (command >= put1 && command <= put4) {
    setchar(static_cast<std::uint8_t>(unsigned_parameter(command, put1) & 0xff), false);
  } else if (command == nop) {
  } else if (command == bop) {
    return begin_page();
  } else if (command == eop) {
    prtbmap();
    return page_step::page_done;
  } else if (command == push) {
    push_position();
  } else if (command == pop) {
    pop_position();
  } else if (command >= right1 && command <= z4) {
    return movement_command(command);
  } else if (command >= fnt_num_0 && command <= fnt_num_63) {
    setfntnm(static_cast<std::uint32_t>(command - fnt_num_0));
  } else if (command >= fnt1 && command <= fnt4) {
    setfntnm(unsigned_parameter(command, fnt1));
  } else if (command >= xxx1 && command <= xxx4) {
    read_special(command);
  } else if (command >= fnt_def1 && command <= fnt_def4) {
    define_font_in_page(command);
  } else {
    return misplaced_command(command);
  }
  return page_step::go_on;
}

}  // namespace

void prtpage(std::int32_t bop_offset) {
  interpreter.in_page = false;
  seek_stream(file(), bop_offset, seek_origin::start);
  while (carry_out(static_cast<int>(read_unsigned(file(), 1) & 0xff)) == page_step::go_on) {
  }
}

void setfntnm(std::uint32_t font_number) {
  for (font_entry* font = fonts.font_list; font != nullptr; font = font->next) {
    if (font->font_number == font_number) {
      fonts.current_font = font;
      return;
    }
  }
  report_fatal(compose_message("setfntnm():  font %ld undefined", static_cast<long>(font_number)));
}

void special(const std::string& text) {
  report_warning(
      compose_message("special():  TeX \\special{%s} not implemented in this driver", text.c_str()));
}

}  // namespace ninepin
