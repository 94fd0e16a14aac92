#include "fonts/pxl_reader.h"

#include <climits>
#include <cstdint>

#include "core/arithmetic.h"
#include "core/byte_readers.h"
#include "core/messages.h"
#include "fonts/checksum.h"
#include "fonts/font_library.h"
#include "fonts/raster.h"
#include "platform/stream.h"

namespace ninepin {

namespace {

constexpr long trailer_bytes = 20;  // checksum, magnification, design size, directory address, 1001

void read_directory_entry(stream& s, const font_entry& font, double pixels_per_dvi_unit, char_entry& ch) {
  ch.wp = wrap16(read_unsigned(s, 2));
  ch.hp = wrap16(read_unsigned(s, 2));
  ch.xoffp = wrap16(read_signed(s, 2));
  ch.yoffp = wrap16(read_signed(s, 2));
  // A word address whose byte position does not fit the 31 bits of a position cannot be in the file: the
  // character counts as missing, rather than wrapping around to some position near the start of the file.
  const std::uint64_t position = std::uint64_t{read_unsigned(s, 4)} * 4u;
  ch.raster_position = position > INT32_MAX ? -1 : static_cast<std::int32_t>(position);
  std::uint32_t tfm = read_unsigned(s, 4);
  ch.tfm_width =
      truncate_to_int32(static_cast<double>(tfm) *
                        static_cast<double>(static_cast<std::int32_t>(font.scaled_size)) / fix_word_unit);
  ch.pixel_width = wrap16(round_half_up_truncated(static_cast<double>(ch.tfm_width) * pixels_per_dvi_unit));
  ch.raster.reset();
}

}  // namespace

std::int16_t read_pxl_directory(font_library& fonts, font_entry& font, stream& s) {
  if (!seek_stream(s, -trailer_bytes, seek_origin::end)) {
    report_warning(fonts.run, "readpxl():  FSEEK() failed--PXL font file may be empty");
    return -1;
  }
  check_font_checksum(fonts.run, "readpxl():", font, read_unsigned(s, 4));
  font.file_mag = static_cast<std::int32_t>(read_unsigned(s, 4));
  font.file_design_size = static_cast<std::int32_t>(read_unsigned(s, 4));
  long directory = static_cast<long>(read_unsigned(s, 4)) * 4;
  if (!seek_stream(s, directory, seek_origin::start)) {
    report_warning(fonts.run, "readpxl():  FSEEK() did not find PXL font file character directory");
    return -1;
  }
  // Codes 128..255 keep their reset entries: no raster, zero widths.
  for (int code = 0; code < pxl_directory_entries; ++code)
    read_directory_entry(s, font, fonts.scale.pixels_per_dvi_unit, font.chars.writable(code));
  return 0;
}

std::int16_t decode_pxl_character(font_library& fonts, font_entry& font, stream& s, std::uint8_t c,
                                  const row_callback* callback) {
  if (const std::optional<std::int16_t> ended =
          ended_before_raster(open_character(fonts, font, s, c, {"charpxl", "PXL", pxl_max_width})))
    return *ended;
  const char_entry& ch = font.chars[c];
  if (callback == nullptr) return 0;
  row_assembly row;
  row.words_in_use = static_cast<std::int16_t>(raster_row_words(ch.wp));
  // The rows are padded to whole words with white bits in the file, so each word is copied as it stands.
  for (std::int16_t r = 0; r < ch.hp; ++r) {
    for (int w = 0; w < row.words_in_use; ++w) row.words[static_cast<std::size_t>(w)] = read_unsigned(s, 4);
    (*callback)(c, r, row_in_use(row));
  }
  return 0;
}

}  // namespace ninepin
