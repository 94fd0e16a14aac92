#include "fonts/pk_reader.h"

#include <algorithm>
#include <cstdint>

#include "core/arithmetic.h"
#include "core/bit_tables.h"
#include "core/byte_readers.h"
#include "core/messages.h"
#include "fonts/checksum.h"
#include "fonts/font_formats.h"
#include "fonts/font_library.h"
#include "fonts/raster.h"
#include "platform/stream.h"

namespace ninepin {

namespace {

constexpr int first_non_flag = pk_xxx1;  // flag bytes are 0..239
constexpr int bitmap_dyn_f = 14;         // dyn_f 14 marks a raster stored bit by bit
constexpr int repeat_marker = 14;        // nybbles 14 and 15 announce a repeat count

// An opcode or flag byte. At the end of the file the reader gives all ones, which is byte 255 here.
int read_opcode(stream& s) {
  return static_cast<int>(read_unsigned(s, 1) & 0xffu);
}

// The header form selected by the low three bits of a flag byte.
enum class packet_form { short_form, extended_short, long_form };

packet_form form_of(int flag) {
  int form = flag & 7;
  if (form <= 3) return packet_form::short_form;
  if (form <= 6) return packet_form::extended_short;
  return packet_form::long_form;
}

std::uint32_t read_packet_length(stream& s, int flag) {
  switch (form_of(flag)) {
    case packet_form::short_form:
      return static_cast<std::uint32_t>(flag & 3) * 256u + read_unsigned(s, 1);
    case packet_form::extended_short:
      return static_cast<std::uint32_t>(flag & 3) * 65536u + read_unsigned(s, 2);
    case packet_form::long_form:
      break;
  }
  return read_unsigned(s, 4);
}

// Bytes of header between the packet length and the raster.
long header_length(packet_form form) {
  switch (form) {
    case packet_form::short_form:
      return 9;
    case packet_form::extended_short:
      return 14;
    case packet_form::long_form:
      break;
  }
  return 32;
}

// The header fields after cc, into the character's entry. The long form's fields keep their low 16 bits.
void read_character_header(stream& s, packet_form form, const font_entry& font, char_entry& ch) {
  std::uint32_t tfm = 0, w = 0, h = 0;
  std::int32_t dx = 0, dy = 0, hoff = 0, voff = 0;
  if (form == packet_form::long_form) {
    tfm = read_unsigned(s, 4);
    dx = read_signed(s, 4);
    dy = read_signed(s, 4);
    w = read_unsigned(s, 4);
    h = read_unsigned(s, 4);
    hoff = read_signed(s, 4);
    voff = read_signed(s, 4);
  } else {
    int n = form == packet_form::short_form ? 1 : 2;
    tfm = read_unsigned(s, 3);
    dx = static_cast<std::int32_t>(read_unsigned(s, n) * 65536u);
    w = read_unsigned(s, n);
    h = read_unsigned(s, n);
    hoff = read_signed(s, n);
    voff = read_signed(s, n);
  }
  ch.wp = wrap16(w);
  ch.hp = wrap16(h);
  ch.xoffp = wrap16(hoff);
  ch.yoffp = wrap16(voff);
  ch.tfm_width =
      truncate_to_int32(static_cast<double>(tfm) * static_cast<double>(font.scaled_size) / fix_word_unit);
  ch.dx = dx;
  ch.dy = dy;
  ch.pixel_width = wrap16(round_half_up_truncated(static_cast<double>(dx) / scaled_unit));
}

std::int16_t decode_bitmap(pk_decoder_state& decoder, stream& s, std::uint8_t c, const char_entry& ch,
                           const row_callback* callback) {
  row_assembly& row = decoder.row;
  for (std::int16_t r = 0; r < ch.hp; ++r) {
    if (callback != nullptr) clear_row_buffer(row);
    int word = 0, bit = 31;
    for (int x = 0; x < ch.wp; ++x) {
      // Read even without a callback, so that the walk over the raster stays the same.
      if (read_pk_bit(decoder, s) != 0 && callback != nullptr)
        row.words[static_cast<std::size_t>(word)] |= bits.powers_of_two[static_cast<std::size_t>(bit)];
      if (bit == 0) {
        bit = 31;
        ++word;
      } else {
        --bit;
      }
    }
    if (callback != nullptr) (*callback)(c, r, row_in_use(row));
  }
  return 0;
}

// Hands the finished row over once plus its repeat count, never past the last row; returns the rows handed.
std::int32_t hand_over_repeated_row(const pk_decoder_state& decoder, std::span<const std::uint32_t> row,
                                    std::uint8_t c, const char_entry& ch, std::int32_t rows_left,
                                    const row_callback* callback) {
  std::int32_t repeat = std::max<std::int32_t>(decoder.pk_repeat_count, 0);
  std::int32_t times = repeat >= rows_left ? rows_left : repeat + 1;
  if (callback != nullptr)
    for (std::int32_t t = 0; t < times; ++t)
      (*callback)(c, static_cast<std::int16_t>(ch.hp - (rows_left - t)), row);
  return times;
}

// Runs of one colour, each spanning words and rows; a run costs one mask per word it touches. The width was
// checked against the row buffer before, so `word` stays below the words in use: a run moves to the next word
// only while the row has pixels beyond the current word.
std::int16_t decode_runs(font_library& fonts, pk_decoder_state& decoder, stream& s, std::uint8_t c,
                         const char_entry& ch, bool black, const row_callback* callback) {
  const auto& low = bits.low_bit_masks;
  row_assembly& assembly = decoder.row;
  auto& row = assembly.words;
  std::int32_t rows_left = ch.hp;
  std::int32_t room = ch.wp;  // pixels still to fill in the current row
  std::int32_t free = 32;     // bits still free in the current word; the next pixel goes to bit free - 1
  int word = 0;
  if (callback != nullptr) clear_row_buffer(assembly);
  while (rows_left > 0) {
    std::int32_t count = read_pk_packed_number(decoder, s);
    if (decoder.nested_repeat) {
      report_warning(fonts.run, "charpk():  Bad PK font file--repeat count inside a repeat count");
      return -1;
    }
    // Bounded by the rows: every pass either ends the run or fills a word or a row, and a row holds at most
    // 63 words, so a huge count stops at the last row rather than at its own end.
    while (count > 0 && rows_left > 0) {
      if (count < free && count < room) {
        if (black && callback != nullptr) row[word] |= low[free] & ~low[free - count];
        room -= count;
        free -= count;
        count = 0;
      } else if (room <= count && room <= free) {
        if (black && callback != nullptr) row[word] |= low[free] & ~low[free - room];
        rows_left -= hand_over_repeated_row(decoder, row_in_use(assembly), c, ch, rows_left, callback);
        decoder.pk_repeat_count = 0;
        word = 0;
        if (callback != nullptr) clear_row_buffer(assembly);
        free = 32;
        count -= room;
        room = ch.wp;
      } else {
        if (black && callback != nullptr) row[word] |= low[free];
        ++word;
        count -= free;
        room -= free;
        free = 32;
      }
    }
    if (rows_left == 0 && count > 0) {
      report_warning(fonts.run, "charpk():  Bad PK font file--more bits than required");
      return -1;
    }
    black = !black;
  }
  return 0;
}

}  // namespace

const char* enter_pk_preamble(stream& s) {
  seek_stream(s, 0, seek_origin::start);
  if (read_opcode(s) != pk_pre) return "readpk():  PK font file does not start with PRE byte";
  if (read_opcode(s) != pk_id) return "readpk():  PK font file PRE byte not followed by ID byte";
  std::uint32_t comment_length = read_unsigned(s, 1);
  if (!seek_stream(s, static_cast<long>(comment_length), seek_origin::current))
    return "readpk():  PK font file has garbled comment string";
  return nullptr;
}

std::int16_t read_pk_directory(font_library& fonts, font_entry& font, stream& s) {
  if (const char* problem = enter_pk_preamble(s)) {
    report_warning(fonts.run, problem);
    return -1;
  }
  font.file_design_size = static_cast<std::int32_t>(read_unsigned(s, 4));
  check_font_checksum(fonts.run, "readpk():", font, read_unsigned(s, 4));
  std::uint32_t hppp = read_unsigned(s, 4);
  font.hppp = static_cast<std::int32_t>(hppp);
  font.vppp = static_cast<std::int32_t>(read_unsigned(s, 4));
  font.min_m = font.max_m = font.min_n = font.max_n = 0;
  font.file_mag =
      round_half_up_truncated(static_cast<double>(hppp) * magnification_per_pixel_per_point / scaled_unit);

  // Every packet ends beyond its flag byte, so the walk moves forward; a file that ends before post gives
  // byte 255 at the next packet boundary, which skip_pk_specials refuses.
  for (;;) {
    skip_pk_specials(fonts, font, s);
    long flag_position = tell_stream(s);
    int flag = read_opcode(s);
    if (flag == pk_post) return 0;
    packet_form form = form_of(flag);
    std::uint32_t packet_length = read_packet_length(s, flag);
    std::uint32_t code = read_unsigned(s, form == packet_form::long_form ? 4 : 1);
    if (code >= char_codes) {
      report_warning(fonts.run, "readpk():  PK font file character number is too big for me");
      return -1;
    }
    long next_packet = tell_stream(s) + static_cast<long>(packet_length);
    char_entry& ch = font.chars.writable(code);
    read_character_header(s, form, font, ch);
    ch.raster_position = static_cast<std::int32_t>(flag_position);
    seek_stream(s, next_packet, seek_origin::start);
  }
}

void skip_pk_specials(font_library& fonts, const font_entry& font, stream& s) {
  for (;;) {
    int b = read_opcode(s);
    if (b < first_non_flag || b == pk_post) {
      unread_byte(s, b);
      return;
    }
    if (b <= pk_xxx4) {
      // The length is taken as unsigned even for xxx4, so the skip never goes backwards and cannot loop.
      std::uint32_t length = read_unsigned(s, b - pk_xxx1 + 1);
      seek_stream(s, static_cast<long>(length), seek_origin::current);
    } else if (b == pk_yyy) {
      read_unsigned(s, 4);
    } else if (b != pk_no_op) {
      report_fatal(fonts.run,
                   format_text("skpkspec():  Bad PK font file [%s]", shown_name(font.file_name).c_str()));
    }
  }
}

int read_pk_bit(pk_decoder_state& pk_decoder, stream& file) {
  pk_decoder.pk_bit_state = static_cast<std::uint8_t>(pk_decoder.pk_bit_state >> 1);
  if (pk_decoder.pk_bit_state == 0) {
    pk_decoder.pk_input_byte = static_cast<std::uint8_t>(read_opcode(file));
    pk_decoder.pk_bit_state = 128;
  }
  int bit = pk_decoder.pk_input_byte & pk_decoder.pk_bit_state;
  pk_decoder.pk_input_byte = static_cast<std::uint8_t>(pk_decoder.pk_input_byte & ~pk_decoder.pk_bit_state);
  return bit;
}

int read_pk_nybble(pk_decoder_state& pk_decoder, stream& file) {
  if (pk_decoder.pk_bit_state == 0) {
    int byte = read_opcode(file);
    pk_decoder.pk_input_byte = static_cast<std::uint8_t>(byte & 0x0f);
    pk_decoder.pk_bit_state = 1;
    return byte >> 4;
  }
  pk_decoder.pk_bit_state = 0;
  return pk_decoder.pk_input_byte & 0x0f;
}

std::int32_t read_pk_packed_number(pk_decoder_state& pk_decoder, stream& file) {
  const int dyn_f = pk_decoder.dyn_f;
  int i = read_pk_nybble(pk_decoder, file);
  if (i == 0) {
    // Zero nybbles count the nybbles that follow; past eight of them the value wraps, and the result is kept
    // within 32 bits, more than any raster holds.
    std::uint32_t j = 0;
    int zeros = 0;
    do {
      j = static_cast<std::uint32_t>(read_pk_nybble(pk_decoder, file));
      ++zeros;
    } while (j == 0);
    for (; zeros > 0; --zeros) j = 16u * j + static_cast<std::uint32_t>(read_pk_nybble(pk_decoder, file));
    std::int64_t count = static_cast<std::int64_t>(j) - 15 + (13 - dyn_f) * 16 + dyn_f;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(count, INT32_MIN, INT32_MAX));
  }
  if (i <= dyn_f) return i;
  if (i < repeat_marker) return (i - dyn_f - 1) * 16 + read_pk_nybble(pk_decoder, file) + dyn_f + 1;
  // A repeat marker. The numbers that follow it are read one level down; a marker among them would nest
  // without bound in a damaged file, so it is refused there.
  if (pk_decoder.repeat_nesting > 0) {
    pk_decoder.nested_repeat = true;
    return 0;
  }
  ++pk_decoder.repeat_nesting;
  pk_decoder.pk_repeat_count = i == repeat_marker ? read_pk_packed_number(pk_decoder, file) : 1;
  std::int32_t count = pk_decoder.nested_repeat ? 0 : read_pk_packed_number(pk_decoder, file);
  --pk_decoder.repeat_nesting;
  return count;
}

std::int16_t decode_pk_character(font_library& fonts, font_entry& font, stream& s, std::uint8_t c,
                                 const row_callback* callback) {
  if (const std::optional<std::int16_t> ended =
          ended_before_raster(open_character(fonts, font, s, c, {"charpk", "PK", pk_max_width})))
    return *ended;
  const char_entry& ch = font.chars[c];
  int flag = read_opcode(s);
  pk_decoder_state pk_decoder;
  pk_decoder.row.words_in_use = static_cast<std::int16_t>(raster_row_words(ch.wp));
  pk_decoder.dyn_f = static_cast<std::uint8_t>(flag >> 4);
  bool black_first = (flag & 8) != 0;
  packet_form form = form_of(flag);
  read_unsigned(s, form == packet_form::short_form ? 1 : form == packet_form::extended_short ? 2 : 4);
  if (!seek_stream(s, header_length(form), seek_origin::current)) {
    report_warning(fonts.run, "charpk():  FSEEK() failure for PK font file character raster");
    return -1;
  }
  if (pk_decoder.dyn_f == bitmap_dyn_f) return decode_bitmap(pk_decoder, s, c, ch, callback);
  return decode_runs(fonts, pk_decoder, s, c, ch, black_first, callback);
}

}  // namespace ninepin
