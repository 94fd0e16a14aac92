// The font files held open: at most five at a time, the least selected one closed when a sixth is needed, and
// optionally each read whole into memory (-a).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace ninepin {

struct stream;
struct font_entry;

inline constexpr int max_open_font_files = 5;

struct font_file_slot {
  stream* file = nullptr;  // an open font file
  std::int16_t uses = 0;   // selections since the file was opened
};

struct font_files_state {
  stream* font_file = nullptr;             // the stream of the font being read, or null when it has no file
  font_entry* font_file_owner = nullptr;   // the font that font_file belongs to (set also when its open failed)
  std::array<font_file_slot, max_open_font_files + 1> open_font_files{};  // slots 1..5; slot 0 unused
  std::int16_t open_font_count = 0;        // slots 1..open_font_count hold exactly the open font files
};

extern font_files_state font_files;

// Forgets the open files without closing them (each DVI file starts with none).
void reset_font_files();
// Releases and closes every open font file and empties the slots.
void close_font_files();

// Makes font_file the stream of current_font's file, opening it (and closing another) when needed.
void openfont(std::string_view name);
void release_font_buffer(stream* s);

}  // namespace ninepin
