#include "dvi/page_interpreter.h"

#include "core/byte_readers.h"
#include "core/messages.h"
#include "core/run_context.h"
#include "dvi/document.h"
#include "dvi/postamble.h"
#include "fonts/font_library.h"
#include "page/page_sink.h"
#include "platform/stream.h"

namespace ninepin {

namespace {

enum class page_step { go_on, page_done };

stream& file(page_interpreter& interpreter) {
  return *interpreter.doc.dvi_file;
}

std::uint32_t unsigned_parameter(page_interpreter& interpreter, int command, int group_start) {
  return read_unsigned(file(interpreter), command - group_start + 1);
}

std::int32_t signed_parameter(page_interpreter& interpreter, int command, int group_start) {
  return read_signed(file(interpreter), command - group_start + 1);
}

page_step begin_page(page_interpreter& interpreter) {
  page_state& page = interpreter.page;
  run_context& run = interpreter.run;
  if (page.in_page) return page_step::page_done;  // a second BOP: the page is dropped
  page.in_page = true;
  for (auto& counter : run.messages.tex_counters) counter = read_signed(file(interpreter), 4);
  interpreter.sink.begin_page(run.messages.tex_counters);
  if (!run.settings.quiet)
    run.console.error_text(format_text("{%s}", format_page_counters(run.messages.tex_counters).c_str()));
  read_signed(file(interpreter), 4);
  page.w = page.x = page.y = page.z = 0;
  page.depth = 0;
  page.position.h = page.position.v = 0;
  page.position.hh = interpreter.doc.geometry.x_offset_pixels;
  page.position.vv = interpreter.doc.geometry.y_offset_pixels;
  page.position.fontless_characters_reported = false;
  page.current_font = nullptr;
  return page_step::go_on;
}

void push_position(page_interpreter& interpreter) {
  page_state& page = interpreter.page;
  if (page.depth >= dvi_stack_capacity) report_fatal(interpreter.run, "prtpage():  stack overflow");
  page.dvi_stack[static_cast<std::size_t>(page.depth++)] = {
      page.position.h, page.position.hh, page.position.v, page.position.vv, page.w, page.x, page.y, page.z};
}

void pop_position(page_interpreter& interpreter) {
  page_state& page = interpreter.page;
  if (page.depth - 1 < 0) report_fatal(interpreter.run, "prtpage():  stack underflow");
  const stack_entry& e = page.dvi_stack[static_cast<std::size_t>(--page.depth)];
  page.position.h = e.h;
  page.position.hh = e.hh;
  page.position.v = e.v;
  page.position.vv = e.vv;
  page.w = e.w;
  page.x = e.x;
  page.y = e.y;
  page.z = e.z;
}

// The bytes of the \special are read one at a time; a length that runs past the end of the file stops there.
void read_special(page_interpreter& interpreter, int command) {
  std::uint32_t k = unsigned_parameter(interpreter, command, dvi_xxx1);
  if (k > special_capacity)
    report_warning(
        interpreter.run,
        format_text("prtpage():  \\special{} string of %ld characters longer than DVI driver limit of "
                    "%d -- truncated.",
                    static_cast<long>(k), special_capacity));
  std::string kept;
  for (std::uint32_t i = 0; i < k; ++i) {
    int byte = read_byte(file(interpreter));
    if (byte == end_of_file) break;
    if (i < special_capacity) kept.push_back(static_cast<char>(byte));
  }
  special(interpreter.run, kept);
}

// A definition inside the pages is skipped when the postamble's were read; otherwise it defines the font, and
// selects it.
void define_font_in_page(page_interpreter& interpreter, int command) {
  std::uint32_t k = unsigned_parameter(interpreter, command, dvi_fnt_def1);
  if (interpreter.run.settings.preload_fonts)
    skip_font_def(file(interpreter), k);
  else
    interpreter.page.current_font = readfont(interpreter.fonts, file(interpreter), k);
}

void set_or_put_rule(page_interpreter& interpreter, bool advance) {
  std::int32_t a = read_signed(file(interpreter), 4);
  std::int32_t b = read_signed(file(interpreter), 4);
  paint_rule(interpreter, a, b, advance);
}

using move_routine = void (*)(position_state&, const font_entry*, const page_geometry&, std::int32_t);

void move(page_interpreter& interpreter, move_routine routine, std::int32_t a) {
  routine(interpreter.page.position, interpreter.page.current_font, interpreter.doc.geometry, a);
}

void move_with_register(page_interpreter& interpreter, int command, int zero_form, std::int32_t& reg,
                        move_routine routine) {
  if (command != zero_form) reg = signed_parameter(interpreter, command, zero_form + 1);
  move(interpreter, routine, reg);
}

page_step movement_command(page_interpreter& interpreter, int command) {
  page_state& page = interpreter.page;
  if (command >= dvi_right1 && command <= dvi_right4)
    move(interpreter, move_right, signed_parameter(interpreter, command, dvi_right1));
  else if (command >= dvi_w0 && command <= dvi_w4)
    move_with_register(interpreter, command, dvi_w0, page.w, move_right);
  else if (command >= dvi_x0 && command <= dvi_x4)
    move_with_register(interpreter, command, dvi_x0, page.x, move_right);
  else if (command >= dvi_down1 && command <= dvi_down4)
    move(interpreter, move_down, signed_parameter(interpreter, command, dvi_down1));
  else if (command >= dvi_y0 && command <= dvi_y4)
    move_with_register(interpreter, command, dvi_y0, page.y, move_down);
  else
    move_with_register(interpreter, command, dvi_z0, page.z, move_down);
  return page_step::go_on;
}

[[noreturn]] void misplaced_command(page_interpreter& interpreter, int command) {
  run_context& run = interpreter.run;
  if (command == dvi_pre) report_fatal(run, "prtpage():  PRE occurs within file");
  if (command == dvi_post) {
    // The pages have run into the postamble: this file is closed and the run ends.
    dviterm(run, interpreter.doc, interpreter.fonts);
    end_run(run.messages.exit_status);
  }
  if (command == dvi_post_post) report_fatal(run, "prtpage():  POST_POST with no preceding POST");
  report_fatal(run, format_text("prtpage():  %d is an undefined command", command));
}

page_step carry_out(page_interpreter& interpreter, int command) {
  if (command < dvi_set1) {
    setchar(interpreter, static_cast<std::uint8_t>(command), true);
  } else if (command <= dvi_set4) {
    setchar(interpreter, static_cast<std::uint8_t>(unsigned_parameter(interpreter, command, dvi_set1) & 0xff),
            true);
  } else if (command == dvi_set_rule || command == dvi_put_rule) {
    set_or_put_rule(interpreter, command == dvi_set_rule);
  } else if (command >= dvi_put1 && command <= dvi_put4) {
    setchar(interpreter, static_cast<std::uint8_t>(unsigned_parameter(interpreter, command, dvi_put1) & 0xff),
            false);
  } else if (command == dvi_nop) {
  } else if (command == dvi_bop) {
    return begin_page(interpreter);
  } else if (command == dvi_eop) {
    interpreter.sink.end_page();
    return page_step::page_done;
  } else if (command == dvi_push) {
    push_position(interpreter);
  } else if (command == dvi_pop) {
    pop_position(interpreter);
  } else if (command >= dvi_right1 && command <= dvi_z4) {
    return movement_command(interpreter, command);
  } else if (command >= dvi_fnt_num_0 && command <= dvi_fnt_num_63) {
    setfntnm(interpreter, static_cast<std::uint32_t>(command - dvi_fnt_num_0));
  } else if (command >= dvi_fnt1 && command <= dvi_fnt4) {
    setfntnm(interpreter, unsigned_parameter(interpreter, command, dvi_fnt1));
  } else if (command >= dvi_xxx1 && command <= dvi_xxx4) {
    read_special(interpreter, command);
  } else if (command >= dvi_fnt_def1 && command <= dvi_fnt_def4) {
    define_font_in_page(interpreter, command);
  } else {
    misplaced_command(interpreter, command);
  }
  return page_step::go_on;
}

}  // namespace

void prtpage(page_interpreter& interpreter, std::int32_t bop_offset) {
  interpreter.page.in_page = false;
  seek_stream(file(interpreter), bop_offset, seek_origin::start);
  while (carry_out(interpreter, static_cast<int>(read_unsigned(file(interpreter), 1) & 0xff)) ==
         page_step::go_on) {
  }
}

void setfntnm(page_interpreter& interpreter, std::uint32_t font_number) {
  if (font_entry* font = find_font(interpreter.fonts, font_number)) {
    interpreter.page.current_font = font;
    return;
  }
  report_fatal(interpreter.run,
               format_text("setfntnm():  font %ld undefined", static_cast<long>(font_number)));
}

void special(run_context& run, const std::string& text) {
  report_warning(run,
                 format_text("special():  TeX \\special{%s} not implemented in this driver", text.c_str()));
}

}  // namespace ninepin
