// The byte readers of every input file, and the set-up and tear-down of one DVI file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ninepin {

struct stream;

struct dvi_file_state {
  std::string dvi_directory;  // directory part of the argument, with its final separator, or empty
  std::string dvi_base_name;  // the rest up to its last "."
  std::string dvi_extension;  // from that "." to the end, or empty
  std::string dvi_file_name;
  std::string output_file_name;  // the .e72 file
  stream* dvi_file = nullptr;
  stream* output_file = nullptr;
  std::int16_t x_offset_pixels = 0;  // printer dots across, 60 per inch
  std::int16_t y_offset_pixels = 0;  // printer dots down, 72 per inch
};

extern dvi_file_state dvi;

// Big-endian numbers of n bytes (n taken modulo 256, meant to be 1..4). A byte read at the end of the file
// counts as all ones, so a number that runs into the end reads as all ones too.
std::uint32_t read_unsigned(stream& s, int n);
std::int32_t read_signed(stream& s, int n);
// Copies the next n bytes (n modulo 256); a byte at the end of the file is stored as 255.
void read_bytes(stream& s, std::uint8_t* buffer, int n);

void dviinit(std::string_view argument);
void dviterm();

// Closes the DVI and output files if open.
void close_dvi_streams();

}  // namespace ninepin
