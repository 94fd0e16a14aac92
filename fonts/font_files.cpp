#include "fonts/font_files.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/messages.h"
#include "fonts/font_library.h"
#include "platform/stream.h"

namespace ninepin {

namespace {

font_file_slot& slot(font_files_state& files, int k) {
  return files.open_font_files[static_cast<std::size_t>(k)];
}

int slot_of(font_files_state& files, const font_entry& font) {
  stream* wanted = font.font_stream;
  if (wanted == nullptr) return 0;
  for (int k = 1; k <= files.open_font_count; ++k)
    if (slot(files, k).file.get() == wanted) return k;
  return 0;
}

int least_used_slot(font_files_state& files) {
  int best = 1;
  for (int k = 2; k <= max_open_font_files; ++k)
    if (slot(files, k).uses < slot(files, best).uses) best = k;
  return best;
}

void close_slot_file(font_library& fonts, int k) {
  font_file_slot& s = slot(fonts.files, k);
  // The newest entry on the stream holds it.
  for (auto font = fonts.entries.rbegin(); font != fonts.entries.rend(); ++font) {
    if ((*font)->font_stream == s.file.get()) {
      (*font)->font_stream = nullptr;
      break;
    }
  }
  release_font_buffer(fonts, s.file.get());
  s = font_file_slot{};
  fonts.files.font_file = nullptr;
}

// Takes slot k out of the table, moving the slots after it down, so that slots 1..open_font_count stay the
// open files when a file could not be opened in a slot that an eviction had freed.
void remove_slot(font_files_state& files, int k) {
  for (int i = k; i < files.open_font_count; ++i) slot(files, i) = std::move(slot(files, i + 1));
  slot(files, files.open_font_count) = font_file_slot{};
  --files.open_font_count;
}

void trace_buffer(font_library& fonts, const font_entry& font, const stream& file, bool allocated,
                  const void* old_buffer, const void* new_buffer, std::size_t length) {
  std::string line = format_text("\nopenfont(): Font file %d [%s] ", stream_handle(file),
                                 shown_name(font.file_name).c_str());
  if (allocated)
    line +=
        format_text("buffer length 0x%zx\told buffer at 0x%lx\tnew buffer at 0x%lx\n", length,
                    reinterpret_cast<unsigned long>(old_buffer), reinterpret_cast<unsigned long>(new_buffer));
  else
    line += "cannot callocate buffer for entire file\n";
  fonts.run.console.error_text(line);
}

// Font files of any length are read whole. A read that gives fewer bytes than the file's length gives the
// copy up: the stream is used from its start through its own buffer, which the trace then names as the one
// read from. A file whose length cannot be taken counts as such a short read of length 0.
void read_font_file_whole(font_library& fonts, const font_entry& font, stream& file) {
  const long length = stream_length(file);
  std::vector<std::uint8_t> copy;
  bool allocated = true;
  bool complete = false;
  try {
    complete = length >= 0 && read_whole_file(file, copy);
  } catch (const std::bad_alloc&) {
    allocated = false;
  }
  const bool trace = (fonts.run.settings.debug_flags & debug_font_buffers) != 0;
  if (allocated && complete) {
    const void* own_buffer = file.file;
    serve_from_copy(file, std::move(copy));
    if (trace) trace_buffer(fonts, font, file, true, own_buffer, file.copy.data(), file.copy.size());
    return;
  }
  seek_stream(file, 0, seek_origin::start);
  if (trace)
    trace_buffer(fonts, font, file, allocated, nullptr, file.file,
                 static_cast<std::size_t>(std::max(length, 0L)));
}

// A font defined again at the same size is searched for again: a search that found nothing is not walked
// through the whole family on disk once more but replayed, step by step, from what it did the first time.
std::string failed_search_key(const font_library& fonts, const font_entry& font, std::string_view name) {
  const int wanted_index = nearest_magstep(fonts.run.magnifications, font.font_mag).index;
  return format_text("%d %d ", font.area_length == 0 ? 1 : 0, wanted_index) + std::string(name);
}

// A failed open says something only under the open trace, so without it only the readings are replayed.
void replay_failed_search(font_library& fonts, const search_record& steps) {
  const bool traced = (fonts.run.settings.debug_flags & debug_open_failed) != 0;
  for (const search_step& step : steps) {
    if (step.substitution)
      find_substitute(fonts, step.name, step.mag);
    else if (traced)
      trace_open(fonts.run, nullptr, step.name, "rb");
  }
}

stream_ptr search_remembering_failures(font_library& fonts, font_entry& font, std::string_view name) {
  std::string key = failed_search_key(fonts, font, name);
  if (auto known = fonts.searches.failed.find(key); known != fonts.searches.failed.end()) {
    replay_failed_search(fonts, known->second);
    return nullptr;
  }
  search_record steps;
  stream_ptr found = search_font_file(fonts, font, name, &steps);
  // A search that refused a file it opened is walked again in full, so that it opens and refuses it again.
  const bool refused =
      std::any_of(steps.begin(), steps.end(), [](const search_step& s) { return s.refused; });
  if (found == nullptr && !refused) fonts.searches.failed.emplace(std::move(key), std::move(steps));
  return found;
}

}  // namespace

void close_font_files(font_library& fonts) {
  font_files_state& files = fonts.files;
  for (int k = 1; k <= files.open_font_count; ++k) {
    if (slot(files, k).file == nullptr) continue;
    release_font_buffer(fonts, slot(files, k).file.get());
    slot(files, k) = font_file_slot{};
  }
  for (const std::unique_ptr<font_entry>& font : fonts.entries) font->font_stream = nullptr;
  files.open_font_count = 0;
  files.font_file = nullptr;
  files.font_file_owner = nullptr;
}

void open_font_file(font_library& fonts, font_entry& font, std::string_view name) {
  font_files_state& files = fonts.files;
  if (files.font_file_owner == &font) return;
  int k = slot_of(files, font);
  if (k != 0) {
    files.font_file = slot(files, k).file.get();
  } else {
    bool evicted = false;
    if (files.open_font_count < max_open_font_files) {
      k = ++files.open_font_count;
    } else {
      k = least_used_slot(files);
      close_slot_file(fonts, k);
      evicted = true;
    }
    files.font_file = nullptr;
    stream_ptr found = search_remembering_failures(fonts, font, name);
    if (found == nullptr) {
      fonts.missing_fonts.insert(format_text("%s %d", std::string(name).c_str(), font.font_mag));
      if (evicted)
        remove_slot(files, k);
      else
        --files.open_font_count;
      std::string wanted(name);
      const auto& family = fonts.run.magnifications;
      report_warning(
          fonts.run,
          format_text(
              "Font file [%s [mag %d]] could not be opened; %d font files are open\nProceeding with zero "
              "size characters for this font",
              shown_name(wanted).c_str(),
              legal_magnification(family, nearest_magstep(family, font.font_mag).index + 1),
              files.open_font_count));
      files.font_file_owner = &font;
      font.font_stream = nullptr;
      return;
    }
    files.font_file = found.get();
    slot(files, k).file = std::move(found);
    slot(files, k).uses = 0;
    if (fonts.run.settings.buffer_font_files) read_font_file_whole(fonts, font, *files.font_file);
  }
  files.font_file_owner = &font;
  font.font_stream = files.font_file;
  ++slot(files, k).uses;
}

void give_up_font_file(font_library& fonts, font_entry& font) {
  font_files_state& files = fonts.files;
  const int k = slot_of(files, font);
  if (k != 0) {
    release_font_buffer(fonts, slot(files, k).file.get());
    slot(files, k).file.reset();
    remove_slot(files, k);
  }
  font.font_stream = nullptr;
  if (files.font_file_owner == &font) {
    files.font_file = nullptr;
    files.font_file_owner = nullptr;
  }
}

void release_font_buffer(const font_library& fonts, stream* s) {
  if (!fonts.run.settings.buffer_font_files || s == nullptr || !s->in_memory) return;
  stop_serving_from_copy(*s);
}

}  // namespace ninepin
