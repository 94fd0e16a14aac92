// Virtual font (VF) files: characters that are short DVI programs over other fonts. A VF file is small; it is
// read whole, checked once, and held for as long as its fonts are.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fonts/font_table.h"
#include "platform/stream.h"

namespace ninepin {

inline constexpr int vf_pre = 247;        // the first byte of a VF file
inline constexpr int vf_id = 202;         // the second: the VF format's identification
inline constexpr int vf_long_char = 242;  // a character packet of the long form; below it, the short form
inline constexpr int vf_post = 248;       // the postamble, and the bytes that pad the file after it
inline constexpr int vf_fnt_def1 = 243;   // .. 246: the definitions of the fonts the packets use

// A font that the packets of a virtual font use, as the VF file defines it.
struct vf_font_definition {
  std::uint32_t number = 0;       // the number by which the packets select it
  std::uint32_t checksum = 0;     // of its TFM file
  std::uint32_t scaled_size = 0;  // a fix_word: the fraction of the virtual font's own size, 2^-20
  std::uint32_t design_size = 0;  // 2^-20 point
  std::uint8_t area_length = 0;
  std::string name;  // the area followed by the name
};

// One character's packet.
struct vf_character {
  std::int32_t tfm_width = 0;     // a fix_word: the fraction of the virtual font's size, 2^-20
  std::size_t packet_start = 0;   // offset of the packet's DVI commands in the file's bytes
  std::size_t packet_length = 0;  // bytes of DVI commands
};

struct virtual_font {
  std::vector<std::uint8_t> bytes;        // the whole file: the packets are carried out from here
  std::string comment;                    // of the preamble
  std::uint32_t checksum = 0;             // of the virtual font's TFM file
  std::uint32_t design_size = 0;          // 2^-20 point
  std::vector<vf_font_definition> fonts;  // in file order: the first is selected when a packet begins
  // The packets of codes 0..255, the codes that DVI characters can name; packets of larger codes are passed
  // over.
  std::array<std::optional<vf_character>, char_codes> characters{};
  // The bytes read as a file by the page interpreter, at the packet being carried out. One VF file never
  // runs a packet inside one of its own, so one position is enough.
  stream_ptr packets;
};

// The file read, or why it cannot be: `problem` names the first fault found. Every packet is checked to
// hold whole DVI commands of the kinds a packet may carry.
struct vf_reading {
  std::optional<virtual_font> font;
  std::string problem;
};

vf_reading read_virtual_font(std::vector<std::uint8_t> bytes);

// A fix_word (2^-20 units of a size) in DVI units of a size of z DVI units, computed as TeX computes the
// widths of a TFM file, so that a virtual font's dimensions come out exactly as TeX's and dvicopy's do.
std::int32_t scaled_fix_word(std::int32_t fix, std::int32_t z);

// The DVI command's parameter bytes inside a packet, counted from the byte after the command byte: the
// \special's text included. None for a command that a packet cannot carry (BOP, EOP, font definitions, the
// preamble and postamble commands, the undefined ones). `rest` holds the bytes that follow the command byte.
std::optional<std::size_t> packet_command_length(int command, const std::uint8_t* rest,
                                                 std::size_t available);

}  // namespace ninepin
