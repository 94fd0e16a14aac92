// The run's settings: built-in defaults, environment variables and switches, read everywhere.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ninepin {

inline constexpr const char* version_text = "2.10 [experimental]";
inline constexpr const char* device_text = "Epson 9-pin family 60/72-dpi matrix printer";

// One selection of the -o switch. Page numbers are positions in the file; negative ones count from its end.
struct page_range {
  std::int16_t first = 0;
  std::int16_t last = 0;
  std::int16_t step = 0;
};

inline constexpr int max_page_ranges = 257;

// debug_flags bits.
inline constexpr std::uint16_t debug_placement = 0x02;     // dispchar trace on standard output
inline constexpr std::uint16_t debug_open_ok = 0x08;       // trace of opens that succeeded
inline constexpr std::uint16_t debug_open_failed = 0x10;   // trace of opens that failed
inline constexpr std::uint16_t debug_off_page = 0x20;      // characters off the page
inline constexpr std::uint16_t debug_font_buffers = 0x40;  // whole-file font buffers
inline constexpr std::uint16_t debug_set_char = 0x80;      // every character set

struct run_settings {
  bool quiet = false;                    // -q: no banner, progress or notices
  bool backwards = false;                // -b: last page first
  bool log_enabled = true;               // -l clears it: no error log
  bool preload_fonts = true;             // -p clears it: fonts defined where the pages meet them
  bool run_length_encoding = false;      // -r: blank column runs sent as spaces
  bool buffer_font_files = false;        // -a: font files read whole into memory
  std::uint16_t debug_flags = 0;         // -d#, bits above
  std::int32_t run_magnification = 603;  // five times the resolution in dots per inch
  double x_offset_inches = 1.0;          // -x
  double y_offset_inches = 1.0;          // -y
  std::string help_command;              // shown by the usage text, never run
  std::string input_directory;           // prefix, ends with its separator
  std::string font_directory;            // prefix, ends with its separator
  std::string font_formats;              // "GF", "PK", "PXL" in order of preference
  std::string substitution_base_name;
  std::string substitution_extension;
  std::string substitution_file_name;   // -f, else named after the first DVI file
  std::string program_name;             // the first word of the command line
  std::vector<page_range> page_ranges;  // at most max_page_ranges, in switch order
};

extern run_settings settings;

// Bit tables, filled once at start-up.
struct bit_tables {
  std::array<std::uint32_t, 32> fill_masks{};        // entry n: the low 32 - n bits set
  std::array<std::uint32_t, 32> single_bit_masks{};  // entry n: bit 31 - n
  std::array<std::uint32_t, 32> powers_of_two{};     // entry n: bit n
  std::array<std::uint32_t, 33> low_bit_masks{};     // entry n: the low n bits set
};

extern bit_tables bits;

// Fills the bit tables, sets the built-in defaults and applies DVIHELP, TEXINPUTS, TEXFONTS and FONTLIST.
void init_defaults();

}  // namespace ninepin
