// The GF font file reader: the directory pass that fills current_font's character entries, and the character
// decoder that load_character_raster calls through the font's decoder.
#pragma once

#include <cstdint>

#include "fonts/font_table.h"

namespace ninepin {

// The box limits of one character, in GF coordinates: at most 2001 columns, which the row buffer holds.
inline constexpr std::int32_t gf_min_box_coordinate = -500;
inline constexpr std::int32_t gf_max_box_coordinate = 1500;
// boc commands of other codes followed in one character before the back chain is taken to loop.
inline constexpr int gf_max_back_chain = 256;

// The character being carried out, local to its decoding.
struct gf_decoder_state {
  std::int16_t box_min_m = 0;  // GF columns: the leftmost column of the box
  std::int16_t box_max_m = 0;  // GF columns: the rightmost column of the box
  std::int16_t box_min_n = 0;  // GF rows (growing upward): the bottom row of the box
  std::int16_t box_max_n = 0;  // GF rows: the top row of the box, handed over as row 0
  std::int32_t m = 0;          // GF columns: where the next paint command starts
  std::int32_t n = 0;          // GF rows: the row being painted
  bool black = false;          // the colour the next paint command paints
  bool box_ready = false;      // a boc of the character has set up the box
  int other_bocs = 0;          // boc commands of other codes met while following the back chain
};

// Moves to the first parameter of a GF file's postamble, just after its POST byte; null when there, else the
// warning that says what is wrong with the file.
const char* find_gf_postamble(stream& file);
// Reads the font's open GF file into its character entries; 0 when read, -1 after a warning.
std::int16_t read_gf_directory(font_library& fonts, font_entry& font, stream& file);
// Decodes character c of the font (see the decoder protocol in fonts/raster.h).
std::int16_t decode_gf_character(font_library& fonts, font_entry& font, stream& file, std::uint8_t c,
                                 const row_callback* callback);

// Skips the specials at the font file's position; the next byte, the first that is no special, is left
// unread.
void skip_gf_specials(font_library& fonts, const font_entry& font, stream& file);

}  // namespace ninepin
