#include "fonts/raster.h"

#include <algorithm>
#include <new>

#include "core/messages.h"
#include "fonts/font_library.h"
#include "platform/stream.h"

namespace ninepin {

void clear_row_buffer(row_assembly& row) {
  int words = std::clamp<int>(row.words_in_use, 0, row_buffer_words);
  std::fill_n(row.words.begin(), words, 0u);
}

void load_character_raster(font_library& fonts, font_entry& font, std::uint8_t c) {
  // A character without pixels stores nothing, and so leaves records shared with other definitions shared.
  if (font.chars[c].wp <= 0 || font.chars[c].hp <= 0) return;
  char_entry& ch = font.chars.writable(c);
  // Held in full: a raster of more than 16383 words is not cut to a 16-bit size.
  std::int32_t words = raster_row_words(ch.wp) * ch.hp;
  ch.raster.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(words)]());
  if (!ch.raster)
    report_fatal(fonts.run,
                 format_text("loadchar():  Could not allocate %ld words of raster space--used %ld words "
                             "so far",
                             static_cast<long>(words), static_cast<long>(fonts.rasters.raster_words_used)));
  ch.raster_words = words;
  fonts.rasters.raster_words_used += words;
  if (fonts.files.font_file_owner != &font) open_font_file(fonts, font, font.font_name);
  if (fonts.files.font_file == nullptr || font.decoder == nullptr) return;
  const row_callback store = raster_row_store{font};
  font.decoder(fonts, font, *fonts.files.font_file, c, &store);
}

std::span<const std::uint32_t> row_in_use(const row_assembly& row) {
  return std::span(row.words).first(
      static_cast<std::size_t>(std::clamp<int>(row.words_in_use, 0, row_buffer_words)));
}

void raster_row_store::operator()(std::uint8_t c, std::int16_t r, std::span<const std::uint32_t> row) const {
  store_raster_row(font, c, r, row);
}

void store_raster_row(font_entry& font, std::uint8_t c, std::int16_t r, std::span<const std::uint32_t> row) {
  if (!font.chars[c].raster) return;
  char_entry& ch = font.chars.writable(c);
  int n = raster_row_words(ch.wp);
  // A row outside the raster, narrower than the character or beyond the block allocated is never stored: a GF
  // character may set up a larger box again while it is decoded than the one its raster was sized for.
  if (r < 0 || r >= ch.hp || static_cast<std::size_t>(n) > row.size() ||
      static_cast<std::int64_t>(r + 1) * n > ch.raster_words)
    return;
  std::copy_n(row.begin(), n, ch.raster.get() + static_cast<std::ptrdiff_t>(r) * n);
}

character_opening open_character(font_library& fonts, const font_entry& font, stream& s, std::uint8_t c,
                                 const raster_decoder& decoder) {
  const char_entry& ch = font.chars[c];
  if (decoder.blank_without_reading && (ch.wp <= 0 || ch.hp <= 0)) return character_opening::blank;
  if (ch.raster_position < 0) {
    report_warning(fonts.run, format_text("%s():  Requested character not found in %s font file",
                                          decoder.routine, decoder.format));
    return character_opening::failed;
  }
  if (decoder.widest > 0 && ch.wp > decoder.widest) {
    report_warning(fonts.run,
                   format_text("%s():  Character %d of %s font file [%s] is %d pixels wide, more than %d",
                               decoder.routine, c, decoder.format, shown_name(font.file_name).c_str(), ch.wp,
                               decoder.widest));
    return character_opening::failed;
  }
  if (!seek_stream(s, ch.raster_position, seek_origin::start)) {
    report_warning(fonts.run, format_text("%s():  FSEEK() failure for %s font file character raster",
                                          decoder.routine, decoder.format));
    return character_opening::failed;
  }
  return character_opening::at_raster;
}

}  // namespace ninepin
