#include "dvi/page_interpreter.h"

#include <array>

#include "core/byte_readers.h"
#include "core/messages.h"
#include "core/run_context.h"
#include "dvi/document.h"
#include "dvi/postamble.h"
#include "dvi/virtual_characters.h"
#include "fonts/font_library.h"
#include "page/page_sink.h"
#include "platform/stream.h"

namespace ninepin {

namespace {

// What the loop in interpret_page does next: page_done comes from EOP or a second BOP,
// postamble_reached from POST, and go_on from the rest.
enum class page_step { go_on, page_done, postamble_reached };

// The helpers read through this, never from the DVI file directly, so that the same code serves a
// page and a packet.
stream& file(page_interpreter& interpreter) {
  return interpreter.commands != nullptr ? *interpreter.commands : *interpreter.doc.dvi_file;
}

// A group's first command has one parameter byte and each later one has one more: 145 in the group
// starting at 143 reads 145 - 143 + 1 = 3 bytes.
std::uint32_t unsigned_parameter(page_interpreter& interpreter, int command, int group_start) {
  return read_unsigned(file(interpreter), command - group_start + 1);
}

std::int32_t signed_parameter(page_interpreter& interpreter, int command, int group_start) {
  return read_signed(file(interpreter), command - group_start + 1);
}

// A packet's dimensions are fix_words of its virtual font's size.
std::int32_t dimension(const page_interpreter& interpreter, std::int32_t amount) {
  // Outside a packet the amount is in DVI units already and passes through unchanged.
  if (interpreter.packet == nullptr) return amount;
  return scaled_fix_word(amount, static_cast<std::int32_t>(interpreter.packet->font->scaled_size));
}

std::int32_t dimension_parameter(page_interpreter& interpreter, int command, int group_start) {
  return dimension(interpreter, signed_parameter(interpreter, command, group_start));
}

page_step begin_page(page_interpreter& interpreter) {
  page_state& page = interpreter.page;
  run_context& run = interpreter.run;
  if (page.in_page) return page_step::page_done;  // a second BOP: the page is dropped
  page.in_page = true;
  page_counters& counters = interpreter.doc.context.tex_counters;
  for (auto& counter : counters) counter = read_signed(file(interpreter), 4);
  interpreter.sink.begin_page(counters);
  if (!run.settings.quiet)
    run.console.error_text(format_text("{%s}", format_page_counters(counters).c_str()));
  read_signed(file(interpreter), 4);
  page.w = page.x = page.y = page.z = 0;
  page.depth = 0;
  page.position.h = page.position.v = 0;
  page.position.hh = interpreter.doc.geometry.x_offset_pixels;
  page.position.vv = interpreter.doc.geometry.y_offset_pixels;
  page.position.fontless_characters_reported = false;
  page.current_font = nullptr;
  interpreter.graphics.turns.clear();
  return page_step::go_on;
}

// Saves both positions and the four registers. The current font is not part of the entry, so a pop
// leaves the font as it is.
void push_position(page_interpreter& interpreter) {
  page_state& page = interpreter.page;
  // Tested before the entry is written: with a capacity of 100, a push at depth 99 fills the last
  // level and the next one stops the run.
  if (page.depth >= dvi_stack_capacity) report_fatal(interpreter.run, "prtpage():  stack overflow");
  page.dvi_stack[static_cast<std::size_t>(page.depth++)] = {
      page.position.h, page.position.hh, page.position.v, page.position.vv, page.w, page.x, page.y, page.z};
}

void pop_position(page_interpreter& interpreter) {
  page_state& page = interpreter.page;
  // Levels at or below base_depth belong to whatever surrounds the packet. With base_depth 3, a
  // push to 4 and a pop back to 3 are fine, but one more pop would take the page's own entry. It
  // costs only a warning and the packet, not the run.
  if (packet_frame* packet = interpreter.packet; packet != nullptr && page.depth <= packet->base_depth) {
    report_warning(interpreter.run,
                   format_text("set_virtual_character():  a packet of font [%s] pops more than it pushes",
                               packet->font->font_name.c_str()));
    // The position is left as it was; the flag is for the code that runs the packet.
    packet->abandoned = true;
    return;
  }
  if (page.depth - 1 < 0) report_fatal(interpreter.run, "prtpage():  stack underflow");
  // Counts down before reading, the mirror of push, which writes and then counts up.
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
// One longer than the limit is said to be cut, unless it is of a kind that is passed over whatever it holds
// (hyperref's marks run to a thousand characters). PostScript and its prologues are kept whole up to a limit
// of their own (TikZ writes specials of a thousand characters and more, a plot far more): one longer than
// that is said to be cut and left out, as PostScript cut short cannot be run.
void read_special(page_interpreter& interpreter, int command) {
  std::uint32_t k = unsigned_parameter(interpreter, command, dvi_xxx1);
  std::string kept;
  std::size_t capacity = special_capacity;
  for (std::uint32_t i = 0; i < k; ++i) {
    int byte = read_byte(file(interpreter));
    if (byte == end_of_file) break;
    if (i == special_capacity && kept_whole(kept)) capacity = postscript_special_capacity;
    if (i < capacity) kept.push_back(static_cast<char>(byte));
  }
  const bool postscript = capacity == postscript_special_capacity;
  if (k > capacity && (postscript || parse_special(kept).kind != special_kind::accepted))
    report_warning(
        interpreter.run,
        format_text("prtpage():  \\special{} string of %ld characters longer than DVI driver limit of "
                    "%d -- truncated.",
                    static_cast<long>(k), static_cast<int>(capacity)));
  if (postscript && k > capacity) return;
  carry_out_special(interpreter, kept);
}

// A definition inside the pages is skipped when the postamble's were read; otherwise it defines the font, and
// selects it.
void define_font_in_page(page_interpreter& interpreter, int command) {
  // Read in both cases, because the rest of the definition starts right behind the font number.
  std::uint32_t k = unsigned_parameter(interpreter, command, dvi_fnt_def1);
  if (interpreter.run.settings.preload_fonts)
    skip_font_def(file(interpreter), k);
  else
    interpreter.page.current_font = read_font_definition(interpreter.fonts, file(interpreter), k);
}

void set_or_put_rule(page_interpreter& interpreter, bool advance) {
  // Height comes before width in the file. Two statements fix that order, which the arguments of a
  // single call would not.
  std::int32_t a = dimension(interpreter, read_signed(file(interpreter), 4));
  std::int32_t b = dimension(interpreter, read_signed(file(interpreter), 4));
  paint_rule(interpreter, a, b, advance);
}

using move_routine = void (*)(position_state&, const font_entry*, const page_geometry&, std::int32_t);

void move(page_interpreter& interpreter, move_routine routine, std::int32_t a) {
  routine(interpreter.page.position, interpreter.page.current_font, interpreter.doc.geometry, a);
}

void move_with_register(page_interpreter& interpreter, int command, int zero_form, std::int32_t& reg,
                        move_routine routine) {
  // The zero form, such as w0, repeats the value the register holds; the others load it first. The
  // reference leads into the page state, so the value lasts for later commands, already scaled if
  // it came from a packet. Parameter bytes are counted from the command after the zero form: 150
  // with zero form 147 reads 150 - 148 + 1 = 3.
  if (command != zero_form) reg = dimension_parameter(interpreter, command, zero_form + 1);
  move(interpreter, routine, reg);
}

// The pages may run into the postamble: that ends the page, and the caller decides what follows.
page_step misplaced_command(page_interpreter& interpreter, int command) {
  run_context& run = interpreter.run;
  // POST is the only one of these that returns; for the others report_fatal ends the run.
  if (command == dvi_pre) report_fatal(run, "prtpage():  PRE occurs within file");
  if (command == dvi_post) return page_step::postamble_reached;
  if (command == dvi_post_post) report_fatal(run, "prtpage():  POST_POST with no preceding POST");
  report_fatal(run, format_text("prtpage():  %d is an undefined command", command));
}

// The commands from set1 on by what the interpreter does with them: each group is a range of command bytes.
// The characters below set1 are told apart before the table.
enum class command_group : std::uint8_t {
  set,
  set_rule,
  put,
  put_rule,
  nop,
  bop,
  eop,
  push,
  pop,
  right,
  w,
  x,
  down,
  y,
  z,
  fnt_num,
  fnt,
  xxx,
  fnt_def,
  misplaced  // misplaced: PRE, POST, POST_POST and the undefined commands
};

// Indexed by the command byte less set1.
constexpr std::array<command_group, 256 - dvi_set1> make_command_groups() {
  std::array<command_group, 256 - dvi_set1> groups{};
  const auto range = [&groups](int first, int last, command_group group) {
    // The counter is an int so that a range ending at 255 can end; a byte would wrap to 0.
    for (int c = first; c <= last; ++c) groups[static_cast<std::size_t>(c - dvi_set1)] = group;
  };
  // Must come first. The array starts out as zeros, which mean set, so every entry is made
  // misplaced and the later ranges overwrite the valid commands. What no range covers, 247 to 255,
  // stays misplaced.
  range(dvi_set1, 255, command_group::misplaced);
  range(dvi_set1, dvi_set4, command_group::set);
  range(dvi_set_rule, dvi_set_rule, command_group::set_rule);
  range(dvi_put1, dvi_put4, command_group::put);
  range(dvi_put_rule, dvi_put_rule, command_group::put_rule);
  range(dvi_nop, dvi_nop, command_group::nop);
  range(dvi_bop, dvi_bop, command_group::bop);
  range(dvi_eop, dvi_eop, command_group::eop);
  range(dvi_push, dvi_push, command_group::push);
  range(dvi_pop, dvi_pop, command_group::pop);
  range(dvi_right1, dvi_right4, command_group::right);
  range(dvi_w0, dvi_w4, command_group::w);
  range(dvi_x0, dvi_x4, command_group::x);
  range(dvi_down1, dvi_down4, command_group::down);
  range(dvi_y0, dvi_y4, command_group::y);
  range(dvi_z0, dvi_z4, command_group::z);
  range(dvi_fnt_num_0, dvi_fnt_num_63, command_group::fnt_num);
  range(dvi_fnt1, dvi_fnt4, command_group::fnt);
  range(dvi_xxx1, dvi_xxx4, command_group::xxx);
  range(dvi_fnt_def1, dvi_fnt_def4, command_group::fnt_def);
  return groups;
}

// Holds 128 entries: command 128 is entry 0 and command 255 is entry 127.
inline constexpr std::array<command_group, 256 - dvi_set1> command_groups = make_command_groups();

// The command must be 0 to 255, or the table index runs out of range. The parameters still lie
// unread in the current stream, and each branch has to consume exactly its own.
page_step carry_out(page_interpreter& interpreter, int command) {
  // Characters, the commands met most, take a branch of their own ahead of the table's jump.
  if (command < dvi_set1) {
    set_character(interpreter, static_cast<std::uint8_t>(command), true);
    return page_step::go_on;
  }
  page_state& page = interpreter.page;
  switch (command_groups[static_cast<std::size_t>(command - dvi_set1)]) {
    case command_group::set:
      // Only the low byte of a longer character code is used: 0x0141 from a two-byte parameter
      // sets character 0x41.
      set_character(interpreter,
                    static_cast<std::uint8_t>(unsigned_parameter(interpreter, command, dvi_set1) & 0xff),
                    true);
      break;
    case command_group::set_rule:
    case command_group::put_rule:
      // Both rules have the same parameters; only set_rule moves the position on afterwards.
      set_or_put_rule(interpreter, command == dvi_set_rule);
      break;
    case command_group::put:
      set_character(interpreter,
                    static_cast<std::uint8_t>(unsigned_parameter(interpreter, command, dvi_put1) & 0xff),
                    false);
      break;
    case command_group::nop:
      break;
    case command_group::bop:
      return begin_page(interpreter);
    case command_group::eop:
      interpreter.sink.end_page();
      return page_step::page_done;
    case command_group::push:
      push_position(interpreter);
      break;
    case command_group::pop:
      pop_position(interpreter);
      break;
    case command_group::right:
      move(interpreter, move_right, dimension_parameter(interpreter, command, dvi_right1));
      break;
    case command_group::w:
      move_with_register(interpreter, command, dvi_w0, page.w, move_right);
      break;
    case command_group::x:
      move_with_register(interpreter, command, dvi_x0, page.x, move_right);
      break;
    case command_group::down:
      move(interpreter, move_down, dimension_parameter(interpreter, command, dvi_down1));
      break;
    case command_group::y:
      move_with_register(interpreter, command, dvi_y0, page.y, move_down);
      break;
    case command_group::z:
      move_with_register(interpreter, command, dvi_z0, page.z, move_down);
      break;
    case command_group::fnt_num:
      // The font number is in the command itself: 174 selects font 174 - 171 = 3.
      select_font(interpreter, static_cast<std::uint32_t>(command - dvi_fnt_num_0));
      break;
    case command_group::fnt:
      select_font(interpreter, unsigned_parameter(interpreter, command, dvi_fnt1));
      break;
    case command_group::xxx:
      read_special(interpreter, command);
      break;
    case command_group::fnt_def:
      define_font_in_page(interpreter, command);
      break;
    case command_group::misplaced:
      return misplaced_command(interpreter, command);
  }
  return page_step::go_on;
}

}  // namespace

// A packet that runs into POST stops there, and so does every packet around it: the page ends as one of the
// file's own pages would, and interpret_page tells its caller.
void carry_out_packet_command(page_interpreter& interpreter, int command) {
  // Recorded in the page state because this function returns nothing; interpret_page tests the
  // flag after each command of the page.
  if (carry_out(interpreter, command) == page_step::postamble_reached)
    interpreter.page.postamble_reached = true;
}

page_outcome interpret_page(page_interpreter& interpreter, std::int32_t bop_offset) {
  interpreter.commands = interpreter.doc.dvi_file.get();
  interpreter.packet = nullptr;
  interpreter.page.in_page = false;
  interpreter.page.postamble_reached = false;
  interpreter.page.packet_marks = 0;
  interpreter.page.packet_marks_spent = false;
  seek_stream(file(interpreter), bop_offset, seek_origin::start);
  // A command byte read at the end of the file counts as 255, an undefined command.
  page_step step = page_step::go_on;
  while (step == page_step::go_on && !interpreter.page.postamble_reached)
    step = carry_out(interpreter, read_byte(file(interpreter)) & 0xff);
  const bool postamble = step == page_step::postamble_reached || interpreter.page.postamble_reached;
  return postamble ? page_outcome::postamble_reached : page_outcome::done;
}

void select_font(page_interpreter& interpreter, std::uint32_t font_number) {
  // Font numbers inside a packet are local to its virtual font, so the document's table is not
  // searched for them.
  if (interpreter.packet != nullptr) {
    select_local_font(interpreter, font_number);
    return;
  }
  // current_font changes only when the number is found; an unknown number ends the run, so no text
  // is set in the previous font by mistake.
  if (font_entry* font = find_font(interpreter.fonts, font_number)) {
    interpreter.page.current_font = font;
    return;
  }
  report_fatal(interpreter.run,
               format_text("setfntnm():  font %ld undefined", static_cast<long>(font_number)));
}

}  // namespace ninepin
