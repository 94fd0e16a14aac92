// The font files held open: at most five at a time, the least selected one closed when a sixth is needed, and
// optionally each read whole into memory (-a).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/stream.h"

namespace ninepin {

struct font_entry;
struct font_library;

inline constexpr int max_open_font_files = 5;

struct font_file_slot {
  stream_ptr file;        // an open font file
  std::int16_t uses = 0;  // selections since the file was opened
};

struct font_files_state {
  stream* font_file = nullptr;  // the stream of the font being read (a slot's), or null when none
  font_entry* font_file_owner =
      nullptr;  // the font that font_file belongs to (set also when its open failed)
  std::array<font_file_slot, max_open_font_files + 1> open_font_files{};  // slots 1..5; slot 0 unused
  std::int16_t open_font_count = 0;  // slots 1..open_font_count hold exactly the open font files
};

// Releases and closes every open font file and empties the slots.
void close_font_files(font_library& fonts);

// Makes font_file the stream of the font's file, opening it (and closing another) when needed.
void open_font_file(font_library& fonts, font_entry& font, std::string_view name);
void release_font_buffer(const font_library& fonts, stream* s);
// Closes the font's file and frees its slot: a file read whole into the font's own records (a VF file) is not
// held open.
void give_up_font_file(font_library& fonts, font_entry& font);

}  // namespace ninepin
