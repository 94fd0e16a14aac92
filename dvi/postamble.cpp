/*
 * Reads a DVI file from its end: the trailer leads to the postamble, which gives the scale, the
 * fonts and the last page, and from there the back pointers give the offset of each page. The
 * geometry and the font scale are set before the font definitions are read. All steps share the
 * one file position of doc.dvi_file, so the order of the reads matters.
 */
#include "dvi/postamble.h"

#include <algorithm>

#include "core/byte_readers.h"
#include "core/messages.h"
#include "core/run_context.h"
#include "dvi/document.h"
#include "dvi/dvi_commands.h"
#include "fonts/font_library.h"
#include "platform/stream.h"

namespace ninepin {

void find_postamble(run_context& run, document& doc) {
  stream& file = *doc.dvi_file;
  seek_stream(file, 0, seek_origin::end);
  // The last four bytes are passed over unread, and the search steps back from there. In a file of
  // 1000 bytes the first byte looked at is 995.
  long pos = stream_length(file) - 4;
  for (;;) {
    --pos;
    int b = pos >= 0 && seek_stream(file, pos, seek_origin::start) ? read_byte(file) : end_of_file;
    if (b == dvi_trailer_filler) continue;
    if (b == dvi_format) break;
    report_fatal(run, "findpost():  Bad end of DVI file");
  }
  // The four bytes before the format byte hold the offset of POST; with the format byte at 995
  // they are 991 to 994.
  seek_stream(file, pos - 4, seek_origin::start);
  std::uint32_t q = read_unsigned(file, 4);
  seek_stream(file, static_cast<long>(q), seek_origin::start);
}

void read_postamble(run_context& run, document& doc, font_library& fonts) {
  find_postamble(run, doc);
  stream& file = *doc.dvi_file;
  postamble_state& post = doc.postamble;
  if (read_unsigned(file, 1) != dvi_post) report_fatal(run, "readpost():  POST missing at head of postamble");
  auto last_bop = read_signed(file, 4);
  post.scale.num = read_unsigned(file, 4);
  post.scale.den = read_unsigned(file, 4);
  post.scale.mag = read_unsigned(file, 4);
  doc.geometry = work_out_page_geometry(doc.resolution, run.settings, run.magnifications, post.scale);
  fonts.scale = {post.scale.mag, doc.geometry.pixels_per_dvi_unit_across};
  read_unsigned(file, 4);
  read_unsigned(file, 4);
  // A depth equal to dvi_stack_capacity is refused too.
  if (read_unsigned(file, 2) >= dvi_stack_capacity) report_fatal(run, "readpost():  Stack size is too small");
  // This count is only shown; page_count comes from the chain of BOPs.
  auto total_pages = static_cast<std::int32_t>(read_unsigned(file, 2));
  if (!run.settings.quiet) {
    run.console.error_text(format_text("[%d pages]\r\n", total_pages));
    run.console.error_text(format_text("[%d magnification]\r\n", run.settings.run_magnification));
  }
  if (run.settings.preload_fonts) read_postamble_fonts(run, doc, fonts);
  // Works wherever the file stands, as it seeks to each BOP; so the font definitions may be left
  // unread.
  build_page_table(run, doc, last_bop);
}

void read_postamble_fonts(run_context& run, document& doc, font_library& fonts) {
  stream& file = *doc.dvi_file;
  int b = read_byte(file);
  while (b >= dvi_fnt_def1 && b <= dvi_fnt_def4) {
    // The command tells how many bytes the font number takes: dvi_fnt_def1 gives 1, dvi_fnt_def4
    // gives 4.
    read_font_definition(fonts, file, read_unsigned(file, b - dvi_fnt_def1 + 1));
    b = read_byte(file);
  }
  if (b != dvi_post_post) report_fatal(run, "getfntdf():  POST_POST missing after fontdefs");
}

// With BOPs at 100, 500 and 900 the chain yields 900, 500, 100 and then -1, and the table is
// reversed to run forwards. A last_bop of -1 gives an empty table and a page count of 0.
void build_page_table(run_context& run, document& doc, std::int32_t last_bop) {
  stream& file = *doc.dvi_file;
  std::vector<std::int32_t>& table = doc.postamble.page_table;
  table.clear();
  // Every back pointer must lead to an earlier place in the file than the BOP that holds it: the chain then
  // cannot loop, and the table never holds more pages than the file has room for.
  for (std::int32_t cur = last_bop; cur != -1;) {
    if (!seek_stream(file, cur, seek_origin::start) || read_byte(file) != dvi_bop)
      report_fatal(run, "getpgtab():  Invalid BOP (beginning-of-page) back chain");
    // The counters are read only to reach the back pointer behind them.
    for (int k = 0; k < bop_counters; ++k) read_unsigned(file, 4);
    const std::int32_t previous = read_signed(file, 4);
    if (previous != -1 && previous >= cur)
      report_fatal(run, "getpgtab():  Invalid BOP (beginning-of-page) back chain");
    table.push_back(cur);
    cur = previous;
  }
  std::reverse(table.begin(), table.end());
  doc.postamble.page_count = static_cast<std::int32_t>(table.size());
}

void skip_font_def(stream& file, std::uint32_t) {
  for (int k = 0; k < 3; ++k) read_unsigned(file, 4);
  // Lengths are bytes: at the end of the file they read as 255 each, and the skip goes forward, never back.
  int a = static_cast<int>(read_unsigned(file, 1) & 0xff);
  int l = static_cast<int>(read_unsigned(file, 1) & 0xff);
  // The two lengths are those of the font's area and name, which follow as one run of at most 510
  // bytes.
  seek_stream(file, a + l, seek_origin::current);
}

}  // namespace ninepin
