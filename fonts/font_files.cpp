#include "fonts/font_files.h"

#include <algorithm>
#include <new>
#include <vector>

#include "driver/messages.h"
#include "driver/options.h"
#include "driver/settings.h"
#include "fonts/font_search.h"
#include "fonts/font_table.h"
#include "platform/stream.h"

namespace ninepin {

font_files_state font_files;

namespace {

font_file_slot& slot(int k) { return font_files.open_font_files[static_cast<std::size_t>(k)]; }

int slot_of_current_font() {
  stream* wanted = fonts.current_font->font_stream;
  if (wanted == nullptr) return 0;
  for (int k = 1; k <= font_files.open_font_count; ++k)
    if (slot(k).file == wanted) return k;
  return 0;
}

int least_used_slot() {
  int best = 1;
  for (int k = 2; k <= max_open_font_files; ++k)
    if (slot(k).uses < slot(best).uses) best = k;
  return best;
}

void close_slot_file(int k) {
  stream* file = slot(k).file;
  for (font_entry* font = fonts.font_list; font != nullptr; font = font->next) {
    if (font->font_stream == file) {
      font->font_stream = nullptr;
      break;
    }
  }
  release_font_buffer(file);
  close_stream(file);
  slot(k) = font_file_slot{};
  font_files.font_file = nullptr;
}

// Takes slot k out of the table, moving the slots after it down, so that slots 1..open_font_count stay the open
// files when a file could not be opened in a slot that an eviction had freed.
void remove_slot(int k) {
  for (int i = k; i < font_files.open_font_count; ++i) slot(i) = slot(i + 1);
  slot(font_files.open_font_count) = font_file_slot{};
  --font_files.open_font_count;
}

void trace_buffer(const stream& file, bool allocated, const void* old_buffer, const void* new_buffer,
                  std::size_t length) {
  std::string line = format_text("\nopenfont(): Font file %d [%s] ", stream_handle(file),
                                 fonts.current_font->file_name.c_str());
  if (allocated)
    line += format_text("buffer length 0x%zx\told buffer at 0x%lx\tnew buffer at 0x%lx\n", length,
                        reinterpret_cast<unsigned long>(old_buffer), reinterpret_cast<unsigned long>(new_buffer));
  else
    line += "cannot callocate buffer for entire file\n";
  write_error_text(line);
}

// Font files of any length are read whole. A read that gives fewer bytes than the file's length gives the
// copy up: the stream is used from its start through its own buffer, which the trace then names as the one
// read from. A file whose length cannot be taken counts as such a short read of length 0.
void read_font_file_whole(stream& file) {
  const long length = stream_length(file);
  std::vector<std::uint8_t> copy;
  bool allocated = true;
  bool complete = false;
  try {
    complete = length >= 0 && read_whole_file(file, copy);
  } catch (const std::bad_alloc&) {
    allocated = false;
  }
  const bool trace = (settings.debug_flags & debug_font_buffers) != 0;
  if (allocated && complete) {
    const void* own_buffer = file.file;
    serve_from_copy(file, std::move(copy));
    if (trace) trace_buffer(file, true, own_buffer, file.copy.data(), file.copy.size());
    return;
  }
  seek_stream(file, 0, seek_origin::start);
  if (trace) trace_buffer(file, allocated, nullptr, file.file, static_cast<std::size_t>(std::max(length, 0L)));
}

}  // namespace

void reset_font_files() { font_files = font_files_state{}; }

void close_font_files() {
  for (int k = 1; k <= font_files.open_font_count; ++k) {
    if (slot(k).file == nullptr) continue;
    release_font_buffer(slot(k).file);
    close_stream(slot(k).file);
    slot(k) = font_file_slot{};
  }
  for (font_entry* font = fonts.font_list; font != nullptr; font = font->next) font->font_stream = nullptr;
  font_files.open_font_count = 0;
  font_files.font_file = nullptr;
  font_files.font_file_owner = nullptr;
}

void openfont(std::string_view name) {
  font_entry& font = *fonts.current_font;
  if (font_files.font_file_owner == &font) return;
  int k = slot_of_current_font();
  if (k != 0) {
    font_files.font_file = slot(k).file;
  } else {
    bool evicted = false;
    if (font_files.open_font_count < max_open_font_files) {
      k = ++font_files.open_font_count;
    } else {
      k = least_used_slot();
      close_slot_file(k);
      evicted = true;
    }
    font_files.font_file = nullptr;
    search_font_file(name);
    if (font_files.font_file == nullptr) {
      if (evicted)
        remove_slot(k);
      else
        --font_files.open_font_count;
      std::string wanted(name);
      report_warning(compose_message(
          "Font file [%s [mag %d]] could not be opened; %d font files are open\nProceeding with zero size characters "
          "for this font",
          wanted.c_str(), legal_magnification(magnifications.magnification_index + 1), font_files.open_font_count));
      font_files.font_file_owner = &font;
      font.font_stream = nullptr;
      return;
    }
    slot(k).file = font_files.font_file;
    slot(k).uses = 0;
    if (settings.buffer_font_files) read_font_file_whole(*font_files.font_file);
  }
  font_files.font_file_owner = &font;
  font.font_stream = font_files.font_file;
  ++slot(k).uses;
}

void release_font_buffer(stream* s) {
  if (!settings.buffer_font_files || s == nullptr || !s->in_memory) return;
  stop_serving_from_copy(*s);
}

}  // namespace ninepin
