// Fuzzes one font file reader: its directory pass, then every character it located, decoded through the row
// protocol, which must never hand over a row outside the character nor more words than the row buffer holds.
#include <cstdint>
#include <memory>
#include <vector>

#include "driver/messages.h"
#include "driver/options.h"
#include "driver/settings.h"
#include "dvi/postamble.h"
#include "fonts/font_files.h"
#include "fonts/font_table.h"
#include "fonts/gf_reader.h"
#include "fonts/pk_reader.h"
#include "fonts/pxl_reader.h"
#include "fonts/raster.h"
#include "platform/process.h"
#include "platform/stream.h"

namespace {

using namespace ninepin;

void check_row(std::uint8_t c, std::int16_t r) {
  const char_entry& ch = fonts.current_font->chars[c];
  if (r < 0 || r >= ch.hp || rasters.row_words > row_buffer_words ||
      rasters.row_words != raster_row_words(ch.wp))
    __builtin_trap();
}

struct reader {
  std::int16_t (*directory)();
  decoder_routine decoder;
};

constexpr reader readers[] = {
#if defined(NINEPIN_FUZZ_PK)
    {readpk, charpk}
#elif defined(NINEPIN_FUZZ_GF)
    {readgf, chargf}
#else
    {readpxl, charpxl}
#endif
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool initialised = [] {
    init_defaults();
    build_magnification_family();
    settings.quiet = true;
    postamble.pixels_per_dvi_unit = 2.5462e-5;
    return true;
  }();
  (void)initialised;
  reset_messages();
  auto font = std::make_unique<font_entry>();
  font->scaled_size = 655360;
  font->checksum = 1;
  font->file_name = "fuzz";
  fonts.current_font = font.get();
  stream file;
  serve_from_copy(file, std::vector<std::uint8_t>(data, data + size));
  font_files.font_file = &file;
  font_files.font_file_owner = font.get();
  try {
    if (readers[0].directory() == 0)
      for (int c = 0; c < 256; ++c) {
        // A character of billions of pixels is decoded correctly but slowly; the fuzzer's time goes to the
        // rest.
        const char_entry& ch = font->chars[static_cast<std::size_t>(c)];
        if (static_cast<long long>(ch.wp) * ch.hp > (1LL << 22)) continue;
        readers[0].decoder(static_cast<std::uint8_t>(c), check_row);
      }
  } catch (const process_exit&) {
  }
  font_files = font_files_state{};
  fonts = font_table_state{};
  return 0;
}
