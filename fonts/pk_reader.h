// The PK font file reader: the directory pass that fills current_font's character entries, and the character
// decoder that load_character_raster calls through the font's decoder.
#pragma once

#include <cstdint>

#include "fonts/font_table.h"

namespace ninepin {

// The widest character the row buffer holds: 63 words of 32 pixels.
inline constexpr int pk_max_width = 2016;

// What the three small raster readers share while one character is decoded, local to that decoding.
struct pk_decoder_state {
  std::uint8_t pk_input_byte = 0;    // the input byte being consumed; bits and nybbles handed out are cleared
  std::uint8_t pk_bit_state = 0;     // bitmap form: mask of the bit handed out last (0 = fetch a byte);
                                     // run-count form: 1 while the low nybble of pk_input_byte is still due
  std::uint8_t dyn_f = 0;            // high nybble of the flag byte: the packed-number split point
  std::int32_t pk_repeat_count = 0;  // rows: how many more times the row being filled is handed over
  std::uint8_t repeat_nesting =
      0;                       // levels of read_pk_packed_number entered through a repeat marker (0 or 1)
  bool nested_repeat = false;  // a repeat marker came where the number after a repeat marker was due
};

// Moves to the design size of a PK file's preamble, past its comment; null when there, else the warning that
// says what is wrong with the file.
const char* enter_pk_preamble(stream& file);
// Reads the font's open PK file into its character entries; 0 when read, -1 after a warning.
std::int16_t read_pk_directory(font_library& fonts, font_entry& font, stream& file);
// Decodes character c of the font (see the decoder protocol in fonts/raster.h).
std::int16_t decode_pk_character(font_library& fonts, font_entry& font, stream& file, std::uint8_t c,
                                 const row_callback* callback);

// Skips the specials at the font file's position; the next byte (a flag byte or post) is left unread.
void skip_pk_specials(font_library& fonts, const font_entry& font, stream& file);
// The next raster bit of the bitmap form: 0 or non-zero.
int read_pk_bit(pk_decoder_state& decoder, stream& file);
// The next nybble of the run-count form, 0..15, the high nybble of each byte first.
int read_pk_nybble(pk_decoder_state& decoder, stream& file);
// The next run count, in pixels; sets pk_repeat_count on the way when it meets a repeat marker. Counts are
// kept in 32 bits: a blank run of a large character can be longer than 32767 pixels.
std::int32_t read_pk_packed_number(pk_decoder_state& decoder, stream& file);

}  // namespace ninepin
