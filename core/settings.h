// The run's settings: built-in defaults, environment variables and switches.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/subprocess.h"

#ifndef NINEPIN_VERSION_TEXT
#error "the build names the version (NINEPIN_VERSION_TEXT)"
#endif

namespace ninepin {

// The version the banner shows: the build's number, and how far it has come.
inline constexpr const char* version_text = NINEPIN_VERSION_TEXT;

// One selection of the -o switch. Page numbers are positions in the file; negative ones count from its end.
struct page_range {
  std::int16_t first = 0;
  std::int16_t last = 0;
  std::int16_t step = 0;
};

inline constexpr int max_page_ranges = 257;

// A sheet of paper, which the page image covers. A size given by its measures has no name.
struct paper_description {
  std::string_view name;
  double width_inches;
  double length_inches;
};

// debug_flags bits.
inline constexpr std::uint16_t debug_placement = 0x02;     // paint_character trace on standard output
inline constexpr std::uint16_t debug_open_ok = 0x08;       // trace of opens that succeeded
inline constexpr std::uint16_t debug_open_failed = 0x10;   // trace of opens that failed
inline constexpr std::uint16_t debug_off_page = 0x20;      // characters off the page
inline constexpr std::uint16_t debug_font_buffers = 0x40;  // whole-file font buffers
inline constexpr std::uint16_t debug_set_char = 0x80;      // every character set

// The magnification number of the unmagnified page: five times its 120.6 pixels per inch.
inline constexpr std::int32_t default_magnification = 603;

struct run_settings {
  program_places programs;           // where outside programs are found (PATH) and keep their files (TMPDIR)
  bool quiet = false;                // -q: no banner, progress or notices
  bool backwards = false;            // -b: last page first
  bool log_enabled = true;           // -l clears it: no error log
  bool preload_fonts = true;         // -p clears it: fonts defined where pages meet them
  bool run_length_encoding = false;  // -r: blank column runs sent as spaces
  bool buffer_font_files = false;    // -a: font files read whole into memory
  bool bidirectional = false;        // --bidirectional: the head prints both ways at every density
  // False where a library caller allows no outside program (no gs, no kpsewhich): figures are then left
  // blank with a warning, and fonts and figures are looked for only where ninepin itself looks.
  bool outside_programs = true;
  // --confine-figures: a figure is taken only by a name within the DVI file's directory or this one (no
  // absolute name, no ".."), as a print queue does with the documents of users it cannot tell apart.
  bool confine_figures = false;
  // --print[=QUEUE]: after a run without a fatal error each printout is sent to the queue (empty: the
  // default destination) as a raw job.
  std::optional<std::string> print_queue;
  std::uint16_t debug_flags = 0;                           // -d#, bits above
  std::int32_t run_magnification = default_magnification;  // five times the resolution in dots per inch
  double x_offset_inches = 1.0;                            // -x
  double y_offset_inches = 1.0;                            // -y
  std::string help_command;                                // shown by the usage text, never run
  std::string input_directory;                             // prefix, ends with its separator
  std::string font_directory;                              // prefix, ends with its separator
  std::string font_formats;                                // "GF", "PK", "PXL" in order of preference
  std::string substitution_base_name;
  std::string substitution_extension;
  std::string substitution_file_name;   // -f, else named after the first DVI file
  std::string program_name;             // the first word of the command line
  std::string font_making_switches;     // the -m, -g and -e switches, each after a blank: ninepin-fonts's too
  std::vector<page_range> page_ranges;  // at most max_page_ranges, in switch order
  std::optional<paper_description> paper;  // -s; else the document's or letter
  // Threads that read and paint pages: the interpreter's and page_threads - 1 painters, with a thread that
  // writes the printout beside them; 1 does everything on one thread, 0 takes one a core. NINEPIN_THREADS in
  // the environment sets it.
  int page_threads = 0;
};

// The most threads a run paints and prints pages on, however many cores or NINEPIN_THREADS ask for.
inline constexpr int most_page_threads = 64;
// The threads a value of NINEPIN_THREADS asks for: a whole number from 1 to most_page_threads, else 0 (none
// asked for: one a core).
int page_threads_asked(const std::optional<std::string>& value);

// The built-in defaults alone, read from nowhere: fonts in "fonts/", inputs in "d:\tex\inputs\".
run_settings built_in_settings();
// The built-in defaults with the user's font cache (XDG_CACHE_HOME, HOME) and DVIHELP, TEXINPUTS, TEXFONTS,
// FONTLIST and NINEPIN_THREADS applied from the environment.
run_settings default_settings();

struct format_preferences {
  // A format with a smaller number is tried earlier; a negative number means that it is not used.
  std::int16_t gf_preference = -1;
  std::int16_t pk_preference = -1;
  std::int16_t pxl_preference = -1;
};

// The preference numbers from the order in which the formats first occur in the given text.
format_preferences number_font_formats(std::string_view formats);

// 0 when a and b are equal ignoring the case of ASCII letters; else the difference of the first pair of
// characters that differ, each taken in upper case.
int compare_ignoring_case(std::string_view a, std::string_view b);

// The first index at which pattern occurs in text, letters compared without regard to case; -1 if none.
// Texts are held whole however long they are, so the index is wider than the 16 bits that short texts need.
std::int32_t string_position(std::string_view text, std::string_view pattern);

}  // namespace ninepin
