#include "dvi/postamble.h"

#include "driver/messages.h"
#include "driver/options.h"
#include "driver/settings.h"
#include "dvi/dvi_file.h"
#include "fonts/font_table.h"
#include "platform/stream.h"

namespace ninepin {

postamble_state postamble;

namespace {

constexpr int bop_command = 139;
constexpr int fnt_def1 = 243;
constexpr int fnt_def4 = 246;
constexpr int post_command = 248;
constexpr int post_post_command = 249;
constexpr int trailer_filler = 223;
constexpr int stack_capacity = 100;

stream& file() {
  return *dvi.dvi_file;
}

}  // namespace

void findpost() {
  seek_stream(file(), 0, seek_origin::end);
  long pos = stream_length(file()) - 4;
  for (;;) {
    --pos;
    int b = pos >= 0 && seek_stream(file(), pos, seek_origin::start) ? read_byte(file()) : end_of_file;
    if (b == trailer_filler) continue;
    if (b == 2) break;
    report_fatal("findpost():  Bad end of DVI file");
  }
  seek_stream(file(), pos - 4, seek_origin::start);
  std::uint32_t q = read_unsigned(file(), 4);
  seek_stream(file(), static_cast<long>(q), seek_origin::start);
}

void readpost() {
  findpost();
  if (read_unsigned(file(), 1) != post_command)
    report_fatal("readpost():  POST missing at head of postamble");
  auto last_bop = read_signed(file(), 4);
  postamble.dvi_num = read_unsigned(file(), 4);
  postamble.dvi_den = read_unsigned(file(), 4);
  postamble.dvi_mag = read_unsigned(file(), 4);
  double m = nearest_magstep(static_cast<std::int32_t>(postamble.dvi_mag));
  postamble.pixels_per_dvi_unit =
      ((static_cast<double>(postamble.dvi_num) / static_cast<double>(postamble.dvi_den)) *
       (settings.run_magnification / 603.0)) *
      m * 0.00047480314960629923;
  read_unsigned(file(), 4);
  read_unsigned(file(), 4);
  if (read_unsigned(file(), 2) >= stack_capacity) report_fatal("readpost():  Stack size is too small");
  auto total_pages = static_cast<std::int32_t>(read_unsigned(file(), 2));
  if (!settings.quiet) {
    write_error_text(format_text("[%d pages]\r\n", total_pages));
    write_error_text(format_text("[%d magnification]\r\n", settings.run_magnification));
  }
  if (settings.preload_fonts) getfntdf();
  getpgtab(last_bop);
}

void getfntdf() {
  int b = read_byte(file());
  while (b >= fnt_def1 && b <= fnt_def4) {
    readfont(read_unsigned(file(), b - fnt_def1 + 1));
    b = read_byte(file());
  }
  if (b != post_post_command) report_fatal("getfntdf():  POST_POST missing after fontdefs");
}

void getpgtab(std::int32_t last_bop) {
  int i = 0;
  std::int32_t cur = last_bop;
  while (cur != -1 && i < max_pages) {
    postamble.page_table[static_cast<std::size_t>(max_pages - 1 - i)] = cur;
    if (!seek_stream(file(), cur, seek_origin::start) || read_byte(file()) != bop_command)
      report_fatal("getpgtab():  Invalid BOP (beginning-of-page) back chain");
    for (int k = 0; k < 10; ++k) read_unsigned(file(), 4);
    cur = read_signed(file(), 4);
    ++i;
  }
  postamble.page_count = static_cast<std::int16_t>(i);
  if (i == max_pages) {
    report_warning("getpgtab():  Page table full...rebuild driver with larger MAXPAGE");
    return;
  }
  for (int j = 0; j < i; ++j)
    postamble.page_table[static_cast<std::size_t>(j)] =
        postamble.page_table[static_cast<std::size_t>(max_pages - i + j)];
}

void skip_font_def(std::uint32_t) {
  for (int k = 0; k < 3; ++k) read_unsigned(file(), 4);
  // Lengths are bytes: at the end of the file they read as 255 each, and the skip goes forward, never back.
  int a = static_cast<int>(read_unsigned(file(), 1) & 0xff);
  int l = static_cast<int>(read_unsigned(file(), 1) & 0xff);
  seek_stream(file(), a + l, seek_origin::current);
}

}  // namespace ninepin
