// The identifying bytes and the command bytes of the three font file formats, for the readers and for
// ninepin-fonts, which checks the files it makes.
#pragma once

#include <cstdint>

namespace ninepin {

// PK: packed raster files. Flag bytes below pk_xxx1 begin a character.
enum : int {
  pk_xxx1 = 240,
  pk_xxx4 = 243,
  pk_yyy = 244,
  pk_post = 245,
  pk_no_op = 246,
  pk_pre = 247,
};
inline constexpr int pk_id = 89;  // the byte after pk_pre

// GF: generic font files, as METAFONT writes them.
enum : int {
  gf_paint1 = 64,
  gf_paint3 = 66,
  gf_boc = 67,
  gf_boc1 = 68,
  gf_eoc = 69,
  gf_skip0 = 70,
  gf_skip1 = 71,
  gf_skip3 = 73,
  gf_new_row_0 = 74,
  gf_new_row_164 = 238,
  gf_xxx1 = 239,
  gf_xxx4 = 242,
  gf_yyy = 243,
  gf_no_op = 244,
  gf_char_loc = 245,
  gf_char_loc0 = 246,
  gf_pre = 247,
  gf_post = 248,
  gf_post_post = 249,
};
inline constexpr int gf_id = 131;            // after gf_pre, and at the end of the postamble
inline constexpr int gf_trailer_byte = 223;  // the bytes that pad the end of a GF file

// PXL: the oldest raster files, of 32-bit words.
inline constexpr std::uint32_t pxl_id = 1001;  // the first word of the file, and its last

}  // namespace ninepin
