// Character rasters: loaded the first time a character is painted, through the font's decoder.
//
// Decoder protocol. A decoder (decode_pk_character, decode_gf_character, decode_pxl_character) gets a font,
// its open file, a character code and a row callback or null. It positions the file at the character's
// raster_position; a character that the file does not hold, or a failed positioning, gives a warning and -1.
// With a callback it assembles, for r = 0 (top) to hp - 1, once each and in order, row r in a row_assembly of
// its own decoding (words_in_use set from the width) and hands the words in use to the callback as
// (c, r, row_in_use(row)); the span starts at the first word of the assembly's buffer. The GF and PK
// decoders clear those words (clear_row_buffer) before each row; PXL overwrites them. A decoder never writes
// past the buffer, nor past the words in use, whatever its file says.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace ninepin {

struct font_entry;
struct font_library;

inline constexpr int row_buffer_words = 63;  // one row of up to 2016 pixels

struct raster_state {
  std::int32_t raster_words_used = 0;  // raster words allocated since the DVI file was opened
};

// The row a decoding assembles before it hands it over; each decoding has its own.
struct row_assembly {
  std::array<std::uint32_t, row_buffer_words> words{};  // leftmost pixel in the top bit of word 0
  std::int16_t words_in_use = 0;                        // words of a row of the character being decoded
};

// Words per raster row of a character wp pixels wide.
inline int raster_row_words(std::int16_t wp) {
  return (static_cast<std::uint16_t>(wp) + 31) / 32;
}

// The words of the row being assembled, as a decoder hands them over.
std::span<const std::uint32_t> row_in_use(const row_assembly& row);

// The row callback of load_character_raster: each row handed over goes into the character's raster.
struct raster_row_store {
  font_entry& font;
  void operator()(std::uint8_t c, std::int16_t r, std::span<const std::uint32_t> row) const;
};

struct stream;

// How a decoder names itself and its file in its warnings ("charpk", "PK"), the widest raster it takes (0:
// any width) and whether a character of no raster is left blank before the file is read.
struct raster_decoder {
  const char* routine;
  const char* format;
  int widest = 0;
  bool blank_without_reading = true;
};

enum class character_opening { blank, failed, at_raster };

// What a decoder gives back for an opening that ends before the raster: 0 for a blank character, -1 for one
// that failed; none when the stream is at the raster.
inline std::optional<std::int16_t> ended_before_raster(character_opening opening) {
  if (opening == character_opening::at_raster) return std::nullopt;
  return static_cast<std::int16_t>(opening == character_opening::blank ? 0 : -1);
}

// The opening every decoder makes of character c: one with no raster is blank; one the file's directory did
// not place, wider than the decoder takes, or whose place cannot be reached is warned about and fails; else
// the stream is at its raster.
character_opening open_character(font_library& fonts, const font_entry& font, stream& s, std::uint8_t c,
                                 const raster_decoder& decoder);

// Allocates the raster of character c of the font and decodes it from the font's file.
void load_character_raster(font_library& fonts, font_entry& font, std::uint8_t c);
// Stores the words of a row as row r of the raster of character c.
void store_raster_row(font_entry& font, std::uint8_t c, std::int16_t r, std::span<const std::uint32_t> row);
void clear_row_buffer(row_assembly& row);

}  // namespace ninepin
