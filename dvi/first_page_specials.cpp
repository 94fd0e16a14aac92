#include "dvi/first_page_specials.h"

#include <cstdint>

#include "core/byte_readers.h"
#include "dvi/document.h"
#include "dvi/dvi_commands.h"
#include "dvi/page_interpreter.h"
#include "dvi/postamble.h"
#include "platform/stream.h"

namespace ninepin {

namespace {

// The bytes of parameters that follow a command inside a page (the text of a special and the names of a
// font definition not counted); -1 for the commands that end a page or cannot be in one.
int parameter_bytes(int command) {
  struct command_range {
    int first, last, bytes_of_first;  // commands first..last take bytes_of_first, bytes_of_first + 1, ...
  };
  constexpr command_range ranges[] = {{dvi_set1, dvi_set4, 1},
                                      {dvi_put1, dvi_put4, 1},
                                      {dvi_right1, dvi_right4, 1},
                                      {dvi_w1, dvi_w4, 1},
                                      {dvi_x1, dvi_x4, 1},
                                      {dvi_down1, dvi_down4, 1},
                                      {dvi_y1, dvi_y4, 1},
                                      {dvi_z1, dvi_z4, 1},
                                      {dvi_fnt1, dvi_fnt4, 1},
                                      {dvi_xxx1, dvi_xxx4, 1},
                                      {dvi_fnt_def1, dvi_fnt_def4, 1}};
  if (command < dvi_set1 || (command >= dvi_fnt_num_0 && command <= dvi_fnt_num_63)) return 0;
  for (const command_range& r : ranges)
    if (command >= r.first && command <= r.last) return r.bytes_of_first + command - r.first;
  switch (command) {
    case dvi_set_rule:
    case dvi_put_rule:
      return 8;
    case dvi_nop:
    case dvi_push:
    case dvi_pop:
    case dvi_w0:
    case dvi_x0:
    case dvi_y0:
    case dvi_z0:
      return 0;
    default:
      return -1;  // bop, eop, pre, post, post_post and the undefined ones
  }
}

std::string special_text(stream& file, std::uint32_t length) {
  std::string kept;
  std::uint32_t capacity = special_capacity;
  for (std::uint32_t i = 0; i < length && i < capacity; ++i) {
    const int byte = read_byte(file);
    if (byte == end_of_file) return kept;
    if (i == special_capacity - 1 && kept_whole(kept)) capacity = postscript_special_capacity;
    kept.push_back(static_cast<char>(byte));
  }
  if (length > capacity) seek_stream(file, static_cast<long>(length - capacity), seek_origin::current);
  return kept;
}

}  // namespace

std::vector<std::string> first_page_specials(document& doc) {
  std::vector<std::string> specials;
  if (doc.postamble.page_count <= 0) return specials;
  stream& file = *doc.dvi_file;
  const long kept_position = tell_stream(file);
  const long length = stream_length(file);
  // Past the BOP and its ten counters and back pointer.
  seek_stream(file, doc.postamble.page_table[0] + 1 + 4 * (bop_counters + 1), seek_origin::start);
  for (;;) {
    if (length >= 0 && tell_stream(file) >= length) break;
    const int command = read_byte(file);
    const int bytes = command == end_of_file ? -1 : parameter_bytes(command);
    if (bytes < 0) break;
    if (command >= dvi_xxx1 && command <= dvi_xxx4) {
      specials.push_back(special_text(file, read_unsigned(file, bytes)));
    } else if (command >= dvi_fnt_def1 && command <= dvi_fnt_def4) {
      read_unsigned(file, bytes);
      skip_font_def(file, 0);
    } else {
      seek_stream(file, bytes, seek_origin::current);
    }
  }
  seek_stream(file, kept_position, seek_origin::start);
  return specials;
}

}  // namespace ninepin
