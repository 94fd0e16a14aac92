// The commands of one DVI page, from its BOP to its EOP, carried out into a page sink.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "dvi/dvi_commands.h"
#include "dvi/positions.h"
#include "dvi/special_handling.h"

namespace ninepin {

struct document;
struct font_entry;
struct font_library;
struct run_context;
struct stream;
class page_sink;

inline constexpr int special_capacity = 500;  // characters of a \special that are kept
// ... and of PostScript and its prologues.
inline constexpr int postscript_special_capacity = 4 << 20;

struct stack_entry {
  std::int32_t h = 0;
  std::int16_t hh = 0;
  std::int32_t v = 0;
  std::int16_t vv = 0;
  std::int32_t w = 0, x = 0, y = 0, z = 0;
};

// The state of the page being carried out.
struct page_state {
  std::int32_t w = 0, x = 0, y = 0, z = 0;  // the DVI spacing registers, DVI units
  std::array<stack_entry, dvi_stack_capacity> dvi_stack{};
  std::int16_t depth = 0;          // entries of dvi_stack in use
  bool in_page = false;            // set by the page's BOP
  bool postamble_reached = false;  // a packet ran into POST: the page ends when the packets return
  position_state position;
  font_entry* current_font = nullptr;  // the selected font; none at the start of a page
  std::int64_t packet_marks = 0;       // characters and rules set from virtual fonts' packets on this page
  bool packet_marks_spent = false;     // ... more than a page may have: the rest of its virtual characters go
};

// The packet of a virtual character being carried out where the character stands.
struct packet_frame {
  font_entry* font = nullptr;     // the virtual font: its fonts are the packet's, its size the unit
  packet_frame* outer = nullptr;  // the packet this one is carried out in; null in the page
  std::int16_t base_depth = 0;    // the stack depth at the packet's start, below which it cannot pop
  int nesting = 0;                // packets being carried out, this one included
  bool abandoned = false;         // a fault stopped it
};

// What carrying out pages works with: the run, the document's fonts, the document and where pages go.
struct page_interpreter {
  run_context& run;
  font_library& fonts;
  document& doc;
  page_sink& sink;
  page_state page;
  graphics_state graphics;         // the colour and turns the specials have set
  stream* commands = nullptr;      // where the commands come from: the DVI file, or a VF file's packets
  packet_frame* packet = nullptr;  // the packet being carried out; null in the page itself
};

// How carrying out a page ended.
enum class page_outcome {
  done,               // at its EOP, or at a second BOP, which drops it
  postamble_reached,  // a POST among the page's commands: the caller ends the run after this file
};

// Carries out the page whose BOP is at the given file offset and sends it to the sink at its EOP.
page_outcome interpret_page(page_interpreter& interpreter, std::int32_t bop_offset);
// Selects the font of the given number: in a packet, the number its VF file gives the font.
void select_font(page_interpreter& interpreter, std::uint32_t font_number);
// Carries out one command of a packet (a VF file's packets hold no page commands).
void carry_out_packet_command(page_interpreter& interpreter, int command);

}  // namespace ninepin
