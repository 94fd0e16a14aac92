/*
 * Reads big-endian numbers from streams and opens and closes the one DVI file whose names and
 * streams are held in the global dvi. dviinit resets the font state, splits the argument, opens
 * the input and then the output, and checks the first two bytes of the preamble. dviterm flushes
 * the output, closes both streams and releases the fonts. The settings, messages and rasters are
 * globals as well, so only one document can be open at a time.
 */
#include "dvi/dvi_file.h"

#include <algorithm>
#include <cstdint>

#include "driver/arithmetic.h"
#include "driver/messages.h"
#include "driver/settings.h"
#include "fonts/font_files.h"
#include "fonts/font_table.h"
#include "fonts/raster.h"
#include "platform/stream.h"

namespace ninepin {

dvi_file_state dvi;

namespace {

constexpr int pre_command = 247;
constexpr int dvi_format = 2;

void split_argument(std::string_view argument) {
  std::size_t separator = argument.rfind('/');
  if (separator == std::string_view::npos) separator = argument.rfind('\\');
  std::size_t rest_start = separator == std::string_view::npos ? 0 : separator + 1;
  dvi.dvi_directory = std::string(argument.substr(0, rest_start));
  std::string_view rest = argument.substr(rest_start);
  std::size_t dot = rest.rfind('.');
  dvi.dvi_base_name = std::string(rest.substr(0, dot));
  dvi.dvi_extension = dot == std::string_view::npos ? std::string() : std::string(rest.substr(dot));
}

stream* open_traced(const std::string& name, const char* mode) {
  stream* s = open_stream(name, mode);
  // Traced before the caller tests the result, so a failed opening, with s null, is traced too.
  trace_open(s, name, mode);
  return s;
}

// Opening the output empties it: a name that leads to the DVI file itself (the argument paper.e72) is refused
// before the DVI file is lost.
stream* open_output(const std::string& name) {
  // Dereferences dvi.dvi_file, so dviinit must have opened the input first.
  if (is_open_file(name, *dvi.dvi_file))
    report_fatal(compose_message("dviinit(): %s: output file [%s] would overwrite the DVI file",
                                 settings.program_name.c_str(), name.c_str()));
  return open_traced(name, "wb");
}

// Falls back from the DVI file's directory to the current one. dvi.output_file_name is changed on
// the way, so a failure message names the second place.
void open_output_file() {
  dvi.output_file = open_output(dvi.output_file_name);
  if (dvi.output_file != nullptr) return;
  dvi.output_file_name = dvi.dvi_base_name + ".e72";
  dvi.output_file = open_output(dvi.output_file_name);
  if (dvi.output_file == nullptr)
    report_fatal(compose_message("dviinit(): %s: can't open [%s]", settings.program_name.c_str(),
                                 dvi.output_file_name.c_str()));
}

// An offset too large for its 16 bits is held at the nearest end of their range: wrapped around, an offset of
// some thousand inches would come out as a few dots and print the page as if it were near the corner.
std::int16_t dots(double inches, double per_inch) {
  // The clamp has to come before the cast: 1000 inches at 60 per inch make 60000, which is held at
  // 32767, while 1.5 inches make 90.
  return static_cast<std::int16_t>(std::clamp(truncate_to_int32(inches * per_inch), INT16_MIN, INT16_MAX));
}

}  // namespace

std::uint32_t read_unsigned(stream& s, int n) {
  std::uint32_t value = 0;
  // Each byte moves the earlier ones up by eight bits: 01 F4 gives 1 * 256 + 244 = 500. With n = 0
  // or 256 nothing is read and the result is 0.
  for (int i = 0; i < (n & 255); ++i) value = (value << 8) | static_cast<std::uint32_t>(read_byte(s));
  return value;
}

std::int32_t read_signed(stream& s, int n) {
  int count = n & 255;
  std::uint32_t value = read_unsigned(s, count);
  // Copies the sign bit into the unused upper bytes: the single byte FE has bit 7 set, becomes
  // FFFFFFFE and reads as -2. Four bytes fill the value already, and the shifts would be out of
  // range for a count of 0 or 4.
  if (count > 0 && count < 4 && (value & (1u << (8 * count - 1))) != 0) value |= ~0u << (8 * count);
  return static_cast<std::int32_t>(value);
}

void read_bytes(stream& s, std::uint8_t* buffer, int n) {
  for (int i = 0; i < (n & 255); ++i) buffer[i] = static_cast<std::uint8_t>(read_byte(s));
}

void dviinit(std::string_view argument) {
  // Counters from an earlier document must not linger until the first BOP of this one.
  messages.tex_counters.fill(0);
  reset_font_table();
  reset_font_files();
  rasters.raster_words_used = 0;

  split_argument(argument);
  const std::string stem = dvi.dvi_directory + dvi.dvi_base_name;
  dvi.dvi_file_name = stem + (dvi.dvi_extension.empty() ? ".dvi" : dvi.dvi_extension);
  dvi.output_file_name = stem + ".e72";
  // Only an empty name is filled in from the document; one that is already set is kept.
  if (settings.substitution_file_name.empty())
    settings.substitution_file_name = stem + settings.substitution_extension;

  dvi.dvi_file = open_traced(dvi.dvi_file_name, "rb");
  if (dvi.dvi_file == nullptr)
    report_fatal(compose_message("dviinit(): %s: can't open [%s]", settings.program_name.c_str(),
                                 dvi.dvi_file_name.c_str()));
  open_output_file();
  if (!settings.quiet) {
    write_error_text(format_text("[Input from DVI file %s]\r\n", dvi.dvi_file_name.c_str()));
    write_error_text(format_text("[Output on file %s]\r\n", dvi.output_file_name.c_str()));
  }
  // True while the output is in the DVI file's directory, so the log goes there too. After the
  // fallback the log is named by the base name alone and lands in the current directory.
  bool beside_output = dvi.output_file_name.compare(0, dvi.dvi_directory.size(), dvi.dvi_directory) == 0;
  messages.log_file_name = (beside_output ? dvi.dvi_directory : std::string()) + dvi.dvi_base_name + ".err";

  // The printer's dots are not square, hence 60 per inch across and 72 down.
  dvi.x_offset_pixels = dots(settings.x_offset_inches, 60.0);
  dvi.y_offset_pixels = dots(settings.y_offset_inches, 72.0);

  if (read_unsigned(*dvi.dvi_file, 1) != pre_command)
    report_fatal("dviinit(): PRE doesn't occur first--are you sure this is a DVI file?");
  std::int32_t format = read_signed(*dvi.dvi_file, 1);
  if (format != dvi_format)
    report_fatal(compose_message("dviinit(): DVI format = %d, can only process DVI format %d files.", format,
                                 dvi_format));
}

// Both pointers are cleared so that a later test for an open file does not meet a closed stream.
void close_dvi_streams() {
  close_stream(dvi.dvi_file);
  dvi.dvi_file = nullptr;
  close_stream(dvi.output_file);
  dvi.output_file = nullptr;
}

void dviterm() {
  // Flushed before closing, since buffered bytes may meet a full disk only now, and " [OK]" must
  // not follow a failed write.
  if (dvi.output_file != nullptr && !flush_stream(*dvi.output_file))
    report_fatal("dviterm(): Output error -- disk storage probably full");
  close_dvi_streams();
  close_font_files();
  release_fonts();
  if (!settings.quiet) write_error_text(" [OK]\r\n");
}

}  // namespace ninepin
