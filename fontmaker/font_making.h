// Making the font files that are missing: METAFONT and gftopk where a METAFONT source exists, ps2pk for the
// Type 1 outlines of the TeX font map, each run in a temporary directory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include "fontmaker/process_runner.h"

#include "fonts/font_library.h"

namespace ninepin::fontmaker {

enum class made_format : std::uint8_t { gf, pk };

struct make_request {
  std::string name;      // the font, a plain name
  std::int32_t mag = 0;  // the magnification number: the resolution is mag / 5 dots per inch
  std::string target;    // where the file goes, a name of this system
  made_format format = made_format::pk;
  double design_points = 0;    // the design size the DVI file gives, for outlines
  std::uint32_t checksum = 0;  // the font definition's: the TFM file's
};

struct make_settings {
  std::string mode = "ljfour";   // the METAFONT mode; empty: a mode written for the dots
  std::string mode_dpi = "600";  // the mode's own resolution across, which mag scales
  font_dot_shape dots;           // the printer's: the pixels made have their shape where they are checked
  bool aspect_replaced = false;  // the mode's own aspect ratio gives way to the dots'
  int program_seconds = default_program_seconds;  // --program-seconds: how long mf, gftopk, ps2pk may run
  program_places places;                          // where they are found, and where fonts are made
};

struct make_outcome {
  bool made = false;
  bool virtual_font = false;  // only a virtual font exists: dvicopy expands it
  std::string reason;         // why nothing was made
};

// Whether the bytes are a whole GF or PK file: the trailer that ends it and the postamble it points to.
bool gf_file_complete(const std::vector<std::uint8_t>& bytes);
bool pk_file_complete(const std::vector<std::uint8_t>& bytes);

// The settings for making fonts for the printer's dots. Where the dots are not checked, the mode as given;
// where they are, a mode the user names with the dots' aspect ratio in place of its own, else METAFONT's mode
// for those dots (epson for 240x216, epsonlo for 120x216), else ljfour for square dots, else a mode written
// for them.
make_settings settings_for_dots(make_settings given, bool mode_named, const font_dot_shape& dots);

// The METAFONT command line that makes the font at the request's resolution across, and down in the
// proportion of the dots.
std::string mf_command(const make_settings& settings, const std::string& name, std::int32_t mag);

// The programs that making needs and that are not on PATH.
std::vector<std::string> missing_programs(const program_places& places);

make_outcome make_font(const make_request& request, const make_settings& settings);

}  // namespace ninepin::fontmaker
