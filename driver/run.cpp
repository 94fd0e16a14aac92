#include "driver/run.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <vector>

#include "driver/messages.h"
#include "driver/options.h"
#include "driver/settings.h"
#include "dvi/dvi_file.h"
#include "dvi/page_interpreter.h"
#include "dvi/postamble.h"
#include "fonts/font_files.h"
#include "fonts/font_search.h"
#include "fonts/font_table.h"
#include "page/bitmap.h"
#include "platform/process.h"
#include "platform/stream.h"

namespace ninepin {

format_preferences preferences;

namespace {

bool is_switch(std::string_view argument) {
  return !argument.empty() && argument[0] == '-';
}

// This file's copy of the page ranges, with negative page numbers counted from its own end.
std::vector<page_range> ranges_for_file(int page_total) {
  std::vector<page_range> ranges = settings.page_ranges;
  for (page_range& r : ranges) {
    if (r.first < 0) r.first = static_cast<std::int16_t>(r.first + page_total + 1);
    if (r.last < 0) r.last = static_cast<std::int16_t>(r.last + page_total + 1);
    if (r.first > r.last) std::swap(r.first, r.last);
  }
  return ranges;
}

bool page_selected(const std::vector<page_range>& ranges, int page) {
  for (const page_range& r : ranges)
    if (r.first <= page && page <= r.last && (page - r.first) % r.step == 0) return true;
  return false;
}

void print_pages() {
  int total = postamble.page_count;
  if (total <= 0) return;
  std::vector<page_range> ranges = ranges_for_file(total);
  int page = settings.backwards ? total : 1;
  int end = settings.backwards ? 1 : total;
  int increment = settings.backwards ? -1 : 1;
  for (;;) {
    if (page_selected(ranges, page)) {
      if (!settings.quiet) write_error_text(format_text("[%d", page));
      prtpage(postamble.page_table[static_cast<std::size_t>(page - 1)]);
      if (!settings.quiet) write_error_text("] ");
    }
    if (page == end) break;
    page += increment;
  }
}

void copy_log_to_standard_error() {
  stream& log = *messages.log_file;
  flush_stream(log);
  seek_stream(log, 0, seek_origin::start);
  std::string text;
  for (int c = read_byte(log); c != end_of_file; c = read_byte(log)) text.push_back(static_cast<char>(c));
  write_error_text(text);
  close_stream(messages.log_file);
  messages.log_file = nullptr;
}

}  // namespace

std::int32_t string_position(std::string_view text, std::string_view pattern) {
  if (pattern.size() > text.size() || text.size() > static_cast<std::size_t>(INT32_MAX)) return -1;
  for (std::size_t at = 0; at + pattern.size() <= text.size(); ++at) {
    if (compare_nocase(text.substr(at, pattern.size()), pattern) == 0) return static_cast<std::int32_t>(at);
  }
  return -1;
}

void number_font_formats(std::string_view formats) {
  struct found {
    std::int32_t position;
    std::int16_t* preference;
  };
  std::array<found, 3> places = {{{string_position(formats, "GF"), &preferences.gf_preference},
                                  {string_position(formats, "PK"), &preferences.pk_preference},
                                  {string_position(formats, "PXL"), &preferences.pxl_preference}}};
  std::stable_sort(places.begin(), places.end(),
                   [](const found& a, const found& b) { return a.position < b.position; });
  for (std::size_t i = 0; i < places.size(); ++i)
    *places[i].preference = static_cast<std::int16_t>(places[i].position >= 0 ? static_cast<int>(i) : -1);
}

void dvifile(std::string_view name) {
  number_font_formats(settings.font_formats);
  if (preferences.gf_preference < 0 && preferences.pk_preference < 0 && preferences.pxl_preference < 0)
    report_fatal("dvifile():  FONTLIST does not define at least one of GF, PK, or PXL fonts");
  dviinit(name);
  prepare_page_image();
  readpost();
  print_pages();
  dviterm();
}

void finish_run() {
  if (messages.exit_status != 0 && settings.log_enabled && messages.log_file != nullptr)
    copy_log_to_standard_error();
  close_all_and_exit(messages.exit_status);
}

void close_all_and_exit(int status) {
  close_font_files();
  release_fonts();  // the memory goes with the process, but a caller inside the process may go on
  close_dvi_streams();
  if (settings.log_enabled && messages.log_file != nullptr) {
    close_stream(messages.log_file);
    messages.log_file = nullptr;
  }
  exit_process(status);
}

int run_ninepin(int argc, char** argv) {
  try {
    reset_messages();
    init_defaults();
    build_magnification_family();
    reset_substitution();
    settings.program_name = argc > 0 ? argv[0] : "ninepin";
    if (argc < 2) {
      print_usage();
      exit_process(1);
    }
    for (int i = 1; i < argc; ++i)
      if (is_switch(argv[i])) option(argv[i]);
    if (!settings.quiet) {
      write_error_text(format_text("[TeX82 DVI Translator Version %s]\r\n", version_text));
      write_error_text(format_text("[%s]\r\n", device_text));
    }
    if (settings.page_ranges.empty())
      settings.page_ranges.push_back(page_range{1, 32767, 1});
    else
      settings.preload_fonts = true;
    for (int i = 1; i < argc; ++i)
      if (!is_switch(argv[i])) dvifile(argv[i]);
    finish_run();
  } catch (const process_exit& exit) {
    return exit.status;
  }
}

}  // namespace ninepin
