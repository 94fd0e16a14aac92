// The command bytes of DVI files, and the numbers of their format.
#pragma once

namespace ninepin {

enum : int {
  dvi_set_char_0 = 0,
  dvi_set1 = 128,
  dvi_set4 = 131,
  dvi_set_rule = 132,
  dvi_put1 = 133,
  dvi_put4 = 136,
  dvi_put_rule = 137,
  dvi_nop = 138,
  dvi_bop = 139,
  dvi_eop = 140,
  dvi_push = 141,
  dvi_pop = 142,
  dvi_right1 = 143,
  dvi_right4 = 146,
  dvi_w0 = 147,
  dvi_w1 = 148,
  dvi_w4 = 151,
  dvi_x0 = 152,
  dvi_x1 = 153,
  dvi_x4 = 156,
  dvi_down1 = 157,
  dvi_down4 = 160,
  dvi_y0 = 161,
  dvi_y1 = 162,
  dvi_y4 = 165,
  dvi_z0 = 166,
  dvi_z1 = 167,
  dvi_z4 = 170,
  dvi_fnt_num_0 = 171,
  dvi_fnt_num_63 = 234,
  dvi_fnt1 = 235,
  dvi_fnt4 = 238,
  dvi_xxx1 = 239,
  dvi_xxx4 = 242,
  dvi_fnt_def1 = 243,
  dvi_fnt_def4 = 246,
  dvi_pre = 247,
  dvi_post = 248,
  dvi_post_post = 249,
};

inline constexpr int dvi_format = 2;            // the ID byte of the preamble and of the trailer
inline constexpr int dvi_trailer_filler = 223;  // the bytes that pad the end of a DVI file
inline constexpr int dvi_stack_capacity = 100;  // push levels a page may reach
inline constexpr int bop_counters = 10;         // \count0..\count9 in every BOP

}  // namespace ninepin
