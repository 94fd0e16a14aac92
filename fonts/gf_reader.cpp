#include "fonts/gf_reader.h"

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

// An opcode. At the end of the file the reader gives all ones, which is byte 255 here.
int read_opcode(stream& s) {
  return static_cast<int>(read_unsigned(s, 1) & 0xffu);
}

std::int16_t clamp16(std::int64_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, INT16_MIN, INT16_MAX));
}

// What a command leaves the character in.
enum class step { go_on, done, failed };

// The character being carried out, with the entry whose box it sets and the state of its decoding.
struct gf_job {
  font_library& fonts;
  const font_entry& font;
  gf_decoder_state& gf_decoder;
  std::uint8_t code;
  char_entry& ch;
  const row_callback* callback;
};

// Rows below the box are all alike (never handed over), so n stops just below it; m likewise stops just
// right of the box. This keeps both within a few thousand, whatever the counts in the file.
void lower_row(gf_decoder_state& gf_decoder, std::int64_t rows) {
  gf_decoder.n = static_cast<std::int32_t>(
      std::max<std::int64_t>(gf_decoder.n - rows, static_cast<std::int64_t>(gf_decoder.box_min_n) - 1));
}

void move_to_column(gf_decoder_state& gf_decoder, std::int64_t m) {
  gf_decoder.m = static_cast<std::int32_t>(
      std::min<std::int64_t>(m, static_cast<std::int64_t>(gf_decoder.box_max_m) + 1));
}

// A row outside the box (below it, after too many row moves) is not handed over: no message, the decoding
// goes on to eoc.
void hand_over_row(const gf_job& job) {
  gf_decoder_state& gf_decoder = job.gf_decoder;
  if (job.callback == nullptr || !gf_decoder.box_ready) return;
  std::int32_t r = gf_decoder.box_max_n - gf_decoder.n;
  if (r >= 0 && r < job.ch.hp)
    (*job.callback)(job.code, static_cast<std::int16_t>(r), row_in_use(job.gf_decoder.row));
  clear_row_buffer(job.gf_decoder.row);
}

// Paint commands that reach past the right edge of the box drop those pixels without a message; the box is at
// most 2001 columns wide, so every pixel that stays lies within the row buffer.
void paint(const gf_job& job, std::int64_t d) {
  gf_decoder_state& gf_decoder = job.gf_decoder;
  if (gf_decoder.black && job.callback != nullptr && gf_decoder.box_ready) {
    std::int64_t last = std::min<std::int64_t>(gf_decoder.m + d - 1, gf_decoder.box_max_m);
    for (std::int64_t col = gf_decoder.m; col <= last; ++col) {
      auto k = static_cast<std::size_t>(col - gf_decoder.box_min_m);
      gf_decoder.row.words[k / 32] |= bits.single_bit_masks[k % 32];
    }
  }
  move_to_column(gf_decoder, gf_decoder.m + d);
  gf_decoder.black = !gf_decoder.black;
}

step set_up_box(const gf_job& job, std::int64_t min_m, std::int64_t max_m, std::int64_t min_n,
                std::int64_t max_n) {
  gf_decoder_state& gf_decoder = job.gf_decoder;
  if (min_m < gf_min_box_coordinate || max_m > gf_max_box_coordinate || min_n < gf_min_box_coordinate ||
      max_n > gf_max_box_coordinate) {
    report_warning(job.fonts.run, "chargf():  GF font file character box too large for me");
    return step::failed;
  }
  // Past the limit checks a box edge can still lie far outside them on its other side; such a box is empty
  // and the character is never painted, so clamping what is kept of it loses nothing.
  gf_decoder.box_min_m = clamp16(min_m);
  gf_decoder.box_max_m = clamp16(max_m);
  gf_decoder.box_min_n = clamp16(min_n);
  gf_decoder.box_max_n = clamp16(max_n);
  gf_decoder.m = static_cast<std::int32_t>(gf_decoder.box_min_m);
  gf_decoder.n = static_cast<std::int32_t>(gf_decoder.box_max_n);
  gf_decoder.black = false;
  job.ch.wp = clamp16(max_m - min_m + 1);
  job.ch.hp = clamp16(max_n - min_n + 1);
  job.ch.xoffp = clamp16(-min_m);
  job.ch.yoffp = clamp16(max_n);
  if (job.ch.wp <= 0 || job.ch.hp <= 0) return step::done;
  gf_decoder.row.words_in_use = static_cast<std::int16_t>(raster_row_words(job.ch.wp));
  if (job.callback != nullptr) clear_row_buffer(gf_decoder.row);
  gf_decoder.box_ready = true;
  return step::go_on;
}

step begin_character(stream& s, const gf_job& job) {
  std::uint32_t code = read_unsigned(s, 4);
  std::int32_t back_pointer = read_signed(s, 4);
  if (code != job.code) {
    // A damaged chain may point back to where it came from; it is given up after more bocs than one code can
    // have namesakes.
    if (back_pointer < 0 || ++job.gf_decoder.other_bocs > gf_max_back_chain) {
      report_warning(job.fonts.run, "chargf():\tRequested character not found in back chain in GF font file");
      return step::failed;
    }
    seek_stream(s, back_pointer, seek_origin::start);
    return step::go_on;
  }
  std::int64_t min_m = read_signed(s, 4), max_m = read_signed(s, 4);
  std::int64_t min_n = read_signed(s, 4), max_n = read_signed(s, 4);
  return set_up_box(job, min_m, max_m, min_n, max_n);
}

step begin_short_character(stream& s, const gf_job& job) {
  std::uint32_t code = read_unsigned(s, 1);
  if (code != job.code) {
    report_warning(job.fonts.run, "chargf():\tRequested character not found in GF font file");
    return step::failed;
  }
  std::int64_t del_m = read_unsigned(s, 1), max_m = read_unsigned(s, 1);
  std::int64_t del_n = read_unsigned(s, 1), max_n = read_unsigned(s, 1);
  return set_up_box(job, max_m - del_m, max_m, max_n - del_n, max_n);
}

step end_of_character(const gf_job& job) {
  gf_decoder_state& gf_decoder = job.gf_decoder;
  if (job.callback != nullptr) {
    hand_over_row(job);
    lower_row(gf_decoder, 1);
    while (gf_decoder.box_ready && gf_decoder.n >= gf_decoder.box_min_n) {
      hand_over_row(job);
      lower_row(gf_decoder, 1);
    }
  }
  return step::done;
}

step skip_rows(const gf_job& job, std::int64_t blank_rows) {
  gf_decoder_state& gf_decoder = job.gf_decoder;
  hand_over_row(job);
  lower_row(gf_decoder, 1);
  // Only rows still inside the box are handed over; the count in the file may be far larger.
  for (; blank_rows > 0 && gf_decoder.n >= gf_decoder.box_min_n; --blank_rows) {
    hand_over_row(job);
    lower_row(gf_decoder, 1);
  }
  lower_row(gf_decoder, blank_rows);
  gf_decoder.m = gf_decoder.box_min_m;
  gf_decoder.black = false;
  return step::go_on;
}

step carry_out(stream& s, const gf_job& job, int b) {
  gf_decoder_state& gf_decoder = job.gf_decoder;
  if (b < gf_paint1) {
    if (b == 0) {
      gf_decoder.black = !gf_decoder.black;
    } else {
      paint(job, b);
    }
    return step::go_on;
  }
  if (b <= gf_paint3) {
    paint(job, read_unsigned(s, b - gf_paint1 + 1));
    return step::go_on;
  }
  if (b == gf_boc) return begin_character(s, job);
  if (b == gf_boc1) return begin_short_character(s, job);
  if (b == gf_eoc) return end_of_character(job);
  if (b == gf_skip0) return skip_rows(job, 0);
  if (b <= gf_skip3) return skip_rows(job, read_unsigned(s, b - gf_skip1 + 1));
  if (b <= gf_new_row_164) {
    hand_over_row(job);
    lower_row(gf_decoder, 1);
    move_to_column(gf_decoder, static_cast<std::int64_t>(gf_decoder.box_min_m) + (b - gf_new_row_0));
    gf_decoder.black = true;
    return step::go_on;
  }
  if (b <= gf_no_op) {
    unread_byte(s, b);
    skip_gf_specials(job.fonts, job.font, s);
    return step::go_on;
  }
  report_warning(job.fonts.run,
                 format_text("chargf():  Unexpected byte %d (0x%02x) in GF font file at position "
                             "%ld",
                             b, b, tell_stream(s)));
  return step::failed;
}

// The locators of the postamble, up to the first byte that is neither a locator nor no_op.
std::int16_t read_locators(font_library& fonts, stream& s, font_entry& font) {
  for (;;) {
    int b = read_opcode(s);
    if (b == gf_no_op) continue;
    if (b != gf_char_loc && b != gf_char_loc0) return 0;
    std::uint32_t code = read_unsigned(s, 1);
    if (code >= char_codes) {
      report_warning(fonts.run, "readgf():  GF font file character number is too big for me");
      return -1;
    }
    char_entry& ch = font.chars.writable(code);
    if (b == gf_char_loc) {
      ch.dx = read_signed(s, 4);
      ch.dy = read_signed(s, 4);
    } else {
      ch.dx = static_cast<std::int32_t>(read_unsigned(s, 1) * 65536u);
      ch.dy = 0;
    }
    std::uint32_t w = read_unsigned(s, 4);
    ch.tfm_width =
        truncate_to_int32(static_cast<double>(w) * static_cast<double>(font.scaled_size) / fix_word_unit);
    ch.pixel_width = wrap16(round_half_up_truncated(static_cast<double>(ch.dx) / scaled_unit));
    ch.raster_position = read_signed(s, 4);
  }
}

}  // namespace

const char* find_gf_postamble(stream& s) {
  if (!seek_stream(s, -4, seek_origin::end)) return "readgf():  FSEEK() failed--GF font file may be empty";
  int b = read_opcode(s);
  while (b == gf_trailer_byte) {
    if (!seek_stream(s, -2, seek_origin::current))
      return "readgf():  FSEEK() failed to find GF font file EOF trailer bytes";
    b = read_opcode(s);
  }
  if (b != gf_id) return "readgf():  GF font file ID byte not found";
  if (!seek_stream(s, -6, seek_origin::current))
    return "readgf():  FSEEK() failed to find GF font file POSTPOST byte";
  if (read_opcode(s) != gf_post_post) return "readgf():  GF font file POSTPOST byte not found";
  std::uint32_t postamble = read_unsigned(s, 4);
  if (!seek_stream(s, static_cast<long>(postamble), seek_origin::start))
    return "readgf():  FSEEK() failed to find postamble in GF font file";
  if (read_opcode(s) != gf_post) return "readgf():  GF font file POST byte not found";
  return nullptr;
}

std::int16_t read_gf_directory(font_library& fonts, font_entry& font, stream& s) {
  if (const char* problem = find_gf_postamble(s)) {
    report_warning(fonts.run, problem);
    return -1;
  }
  read_unsigned(s, 4);  // the last eoc's position, not needed
  font.file_design_size = static_cast<std::int32_t>(read_unsigned(s, 4));
  check_font_checksum(fonts.run, "readgf():", font, read_unsigned(s, 4));
  std::uint32_t hppp = read_unsigned(s, 4);
  font.hppp = static_cast<std::int32_t>(hppp);
  font.vppp = static_cast<std::int32_t>(read_unsigned(s, 4));
  font.min_m = read_signed(s, 4);
  font.max_m = read_signed(s, 4);
  font.min_n = read_signed(s, 4);
  font.max_n = read_signed(s, 4);
  font.file_mag =
      round_half_up_truncated(static_cast<double>(hppp) * magnification_per_pixel_per_point / scaled_unit);
  if (read_locators(fonts, s, font) != 0) return -1;
  // Each character's box is known before anything is painted; a failure costs only its warning.
  for (int code = 0; code < char_codes; ++code)
    if (font.chars[code].raster_position >= 0)
      decode_gf_character(fonts, font, s, static_cast<std::uint8_t>(code), nullptr);
  return 0;
}

std::int16_t decode_gf_character(font_library& fonts, font_entry& font, stream& s, std::uint8_t c,
                                 const row_callback* callback) {
  char_entry& ch = font.chars.writable(c);
  // A GF character is read even where its directory gives no raster: its commands say how large it is.
  if (open_character(fonts, font, s, c, {"chargf", "GF", 0, false}) == character_opening::failed) return -1;
  gf_decoder_state gf_decoder;
  skip_gf_specials(fonts, font, s);
  int b = read_opcode(s);
  if (b != gf_boc && b != gf_boc1) {
    report_warning(fonts.run, "chargf():  GF font file not positioned at BOC or BOC1 command");
    return -1;
  }
  // Every command reads at least one byte forward, the back chain is bounded, and the end of the file reads
  // as byte 255, which ends the character: the loop always ends.
  const gf_job job{fonts, font, gf_decoder, c, ch, callback};
  for (;;) {
    step result = carry_out(s, job, b);
    if (result == step::done) return 0;
    if (result == step::failed) return -1;
    b = read_opcode(s);
  }
}

void skip_gf_specials(font_library& fonts, const font_entry& font, stream& s) {
  for (;;) {
    int b = read_opcode(s);
    if (b < gf_xxx1 || b == gf_post) {
      unread_byte(s, b);
      return;
    }
    if (b <= gf_xxx4) {
      // Unsigned even for xxx4: the skip only goes forward, past the end of the file if need be.
      std::uint32_t length = read_unsigned(s, b - gf_xxx1 + 1);
      seek_stream(s, static_cast<long>(length), seek_origin::current);
    } else if (b == gf_yyy) {
      read_unsigned(s, 4);
    } else if (b != gf_no_op) {
      report_fatal(fonts.run,
                   format_text("skgfspec():  Bad GF font file [%s]", shown_name(font.file_name).c_str()));
    }
  }
}

}  // namespace ninepin
