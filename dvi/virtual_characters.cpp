#include "dvi/virtual_characters.h"

#include "core/messages.h"
#include "core/run_context.h"
#include "dvi/dvi_commands.h"
#include "dvi/page_interpreter.h"
#include "dvi/positions.h"
#include "fonts/font_library.h"
#include "fonts/virtual_fonts.h"
#include "platform/stream.h"

namespace ninepin {

namespace {

bool selects_font(int command) {
  return command >= dvi_fnt_num_0 && command <= dvi_fnt4;
}

// The characters and rules that the packets of one page may set. A page of text in virtual fonts sets a few
// thousand, a page of the densest drawing made of them a few tens of thousands; a handful of small VF files
// whose characters are each made of a thousand of the next would set 10^12, and run for a year.
constexpr std::int64_t most_packet_marks_a_page = 1'000'000;

bool sets_a_mark(int command) {
  return command <= dvi_put_rule;  // set_char, set, set_rule, put and put_rule
}

// Counts a character or rule set from a packet; past the page's budget the rest of its virtual characters are
// left out, said once.
bool spend_packet_mark(page_interpreter& interpreter) {
  page_state& page = interpreter.page;
  if (page.packet_marks_spent) return false;
  if (++page.packet_marks <= most_packet_marks_a_page) return true;
  page.packet_marks_spent = true;
  report_warning(
      interpreter.run,
      format_text("set_virtual_character():  the virtual fonts' packets set more than %lld characters "
                  "and rules on this page: the rest of its virtual characters are left out",
                  static_cast<long long>(most_packet_marks_a_page)));
  return false;
}

// The index among the VF file's definitions of the font that a packet's font selection names, if any.
std::optional<std::size_t> definition_index(const font_entry& font, std::uint32_t number) {
  const auto& defs = font.virtual_file->fonts;
  for (std::size_t i = 0; i < defs.size(); ++i)
    if (defs[i].number == number) return i;
  return std::nullopt;
}

// A packet of one set command, after one font selection or none; nothing for any other packet.
std::optional<vf_packet_form> lone_set_command(const font_entry& font, const vf_character& ch) {
  const std::vector<std::uint8_t>& bytes = font.virtual_file->bytes;
  std::size_t at = ch.packet_start;
  const std::size_t end = ch.packet_start + ch.packet_length;
  auto read_number = [&](int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | bytes[at++];
    return v;
  };
  vf_packet_form found{vf_packet_form::lone_character};
  if (at < end && selects_font(bytes[at])) {
    const int command = bytes[at++];
    const std::uint32_t number = command <= dvi_fnt_num_63
                                     ? static_cast<std::uint32_t>(command - dvi_fnt_num_0)
                                     : read_number(command - dvi_fnt1 + 1);
    const std::optional<std::size_t> index = definition_index(font, number);
    if (!index) return std::nullopt;
    found.font_index = static_cast<std::uint16_t>(*index);
  }
  if (at >= end || found.font_index >= font.local_fonts.size()) return std::nullopt;
  const int command = bytes[at++];
  if (command < dvi_set1)
    found.code = static_cast<std::uint8_t>(command);
  else if (command <= dvi_set4)
    found.code = static_cast<std::uint8_t>(read_number(command - dvi_set1 + 1) & 0xff);
  else
    return std::nullopt;
  if (at != end) return std::nullopt;
  return found;
}

std::int32_t character_width(const font_entry& font, std::uint8_t code) {
  return font.virtual_file != nullptr ? virtual_character_width(font, code) : font.chars[code].tfm_width;
}

// dvicopy copies a packet that sets one character as wide as the virtual one as that character alone, which
// then moves the pixel position by its own pixel width; every other packet it copies between push and pop,
// followed by an invisible rule as wide as the virtual character. Carried out as the copy has them, packets
// print as the copy prints. What a packet is, is found the first time its character is set.
const vf_packet_form& form_of_packet(font_library& fonts, font_entry& font, const vf_character& ch,
                                     std::uint8_t code) {
  vf_packet_form& form = font.packet_forms[code];
  if (form.kind != vf_packet_form::unknown) return form;
  form.kind = vf_packet_form::carried_out;
  form.tfm_width = virtual_character_width(font, code);
  if (const std::optional<vf_packet_form> lone = lone_set_command(font, ch)) {
    const font_entry* local = local_font(fonts, font, lone->font_index);
    if (character_width(*local, lone->code) == form.tfm_width) {
      form.kind = lone->kind;
      form.code = lone->code;
      form.font_index = lone->font_index;
    }
  }
  return form;
}

// A packet starts in the VF file's first font, unless it selects one before anything else.
font_entry* first_font(page_interpreter& interpreter, font_entry& font, const vf_character& ch) {
  if (font.local_fonts.empty() ||
      (ch.packet_length > 0 && selects_font(font.virtual_file->bytes[ch.packet_start])))
    return nullptr;
  return local_font(interpreter.fonts, font, 0);
}

void carry_out_packet(page_interpreter& interpreter, font_entry& font, const vf_character& ch) {
  stream& packets = *font.virtual_file->packets;
  page_state& page = interpreter.page;
  packet_frame* outer = interpreter.packet;
  packet_frame frame{&font, outer, page.depth, outer != nullptr ? outer->nesting + 1 : 1};
  stream* outer_commands = interpreter.commands;
  font_entry* outer_font = page.current_font;
  const long outer_position = tell_stream(packets);
  page.current_font = first_font(interpreter, font, ch);
  interpreter.commands = &packets;
  interpreter.packet = &frame;
  const auto end = static_cast<long>(ch.packet_start + ch.packet_length);
  seek_stream(packets, static_cast<long>(ch.packet_start), seek_origin::start);
  while (!frame.abandoned && !page.postamble_reached && tell_stream(packets) < end) {
    const int command = read_byte(packets);
    if (sets_a_mark(command) && !spend_packet_mark(interpreter)) break;
    carry_out_packet_command(interpreter, command);
  }
  seek_stream(packets, outer_position, seek_origin::start);
  page.depth = frame.base_depth;
  page.current_font = outer_font;
  interpreter.packet = outer;
  interpreter.commands = outer_commands;
}

// The packet's one character, set without reading the packet again.
void set_lone_character(page_interpreter& interpreter, font_entry& font, const vf_packet_form& form) {
  page_state& page = interpreter.page;
  packet_frame* outer = interpreter.packet;
  packet_frame frame{&font, outer, page.depth, outer != nullptr ? outer->nesting + 1 : 1};
  font_entry* outer_font = page.current_font;
  page.current_font = local_font(interpreter.fonts, font, form.font_index);
  interpreter.packet = &frame;
  set_character(interpreter, form.code, true);
  interpreter.packet = outer;
  page.current_font = outer_font;
}

// The packet carried out with the position and the movement registers kept as they were.
void carry_out_in_place(page_interpreter& interpreter, font_entry& font, const vf_character& ch) {
  page_state& page = interpreter.page;
  const position_state position = page.position;
  const std::int32_t w = page.w, x = page.x, y = page.y, z = page.z;
  carry_out_packet(interpreter, font, ch);
  page.position = position;
  page.w = w;
  page.x = x;
  page.y = y;
  page.z = z;
}

bool made_of_itself(const page_interpreter& interpreter, const font_entry& font) {
  for (const packet_frame* frame = interpreter.packet; frame != nullptr; frame = frame->outer)
    if (frame->font->virtual_file == font.virtual_file) return true;
  return false;
}

// A character that cannot be carried out is left out, with a warning that says why.
bool refused(page_interpreter& interpreter, const font_entry& font, std::uint8_t code) {
  const bool itself = made_of_itself(interpreter, font);
  const bool deep = interpreter.packet != nullptr && interpreter.packet->nesting >= max_virtual_nesting;
  if (!itself && !deep) return false;
  if (itself)
    report_warning(
        interpreter.run,
        format_text("set_virtual_character():  character %d of font [%s] is made of the VF file [%s] "
                    "itself: left out",
                    code, font.font_name.c_str(), font.file_name.c_str()));
  else
    report_warning(
        interpreter.run,
        format_text("set_virtual_character():  character %d of font [%s] lies more than %d virtual "
                    "fonts deep: left out",
                    code, font.font_name.c_str(), max_virtual_nesting));
  return true;
}

}  // namespace

void set_virtual_character(page_interpreter& interpreter, font_entry& font, std::uint8_t code, bool advance) {
  const std::optional<vf_character>& ch = font.virtual_file->characters[code];
  if (interpreter.page.packet_marks_spent || !ch || refused(interpreter, font, code)) return;
  if (!advance) {
    carry_out_in_place(interpreter, font, *ch);
    return;
  }
  const vf_packet_form& form = form_of_packet(interpreter.fonts, font, *ch, code);
  if (form.kind == vf_packet_form::lone_character) {
    if (spend_packet_mark(interpreter)) set_lone_character(interpreter, font, form);
    return;
  }
  const std::int32_t width = form.tfm_width;
  carry_out_in_place(interpreter, font, *ch);
  paint_rule(interpreter, 0, width, true);
}

void select_local_font(page_interpreter& interpreter, std::uint32_t number) {
  packet_frame& packet = *interpreter.packet;
  font_entry& font = *packet.font;
  if (const std::optional<std::size_t> index = definition_index(font, number)) {
    interpreter.page.current_font = local_font(interpreter.fonts, font, *index);
    return;
  }
  report_warning(interpreter.run,
                 format_text("set_virtual_character():  a packet of font [%s] selects font %lu, which its VF "
                             "file does not define: the rest of the packet is left out",
                             font.font_name.c_str(), static_cast<unsigned long>(number)));
  packet.abandoned = true;
}

}  // namespace ninepin
