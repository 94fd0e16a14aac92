// Fuzzes one font file reader: its directory pass, then every character it located, decoded through the row
// protocol, which must never hand over a row outside the character nor more words than the row buffer holds.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/messages.h"
#include "core/run_context.h"
#include "core/settings.h"
#include "fonts/font_library.h"
#include "fonts/font_table.h"
#include "fonts/gf_reader.h"
#include "fonts/pk_reader.h"
#include "fonts/pxl_reader.h"
#include "fonts/raster.h"
#include "platform/console.h"
#include "platform/stream.h"

namespace {

using namespace ninepin;

struct reader {
  std::int16_t (*directory)(font_library& fonts, font_entry& font, stream& file);
  decoder_routine decoder;
};

constexpr reader font_reader =
#if defined(NINEPIN_FUZZ_PK)
    {read_pk_directory, decode_pk_character};
#elif defined(NINEPIN_FUZZ_GF)
    {read_gf_directory, decode_gf_character};
#else
    {read_pxl_directory, decode_pxl_character};
#endif

}  // namespace

// Every input is read in a run of its own: nothing that one input leaves behind reaches the next.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  console_sink console;
  run_settings settings = default_settings();
  settings.quiet = true;
  run_context run(console, settings);
  font_library fonts(run);
  fonts.scale.pixels_per_dvi_unit = 2.5462e-5;
  auto font = std::make_unique<font_entry>();
  font->scaled_size = 655360;
  font->checksum = 1;
  font->file_name = "fuzz";
  stream_ptr file = memory_stream(std::vector<std::uint8_t>(data, data + size));
  fonts.files.font_file = file.get();
  fonts.files.font_file_owner = font.get();
  font->font_stream = file.get();
  const row_callback check_row = [&](std::uint8_t c, std::int16_t r, std::span<const std::uint32_t> row) {
    const char_entry& ch = font->chars[c];
    if (r < 0 || r >= ch.hp || row.size() > row_buffer_words ||
        row.size() != static_cast<std::size_t>(raster_row_words(ch.wp)))
      __builtin_trap();
  };
  try {
    if (font_reader.directory(fonts, *font, *file) == 0)
      for (int c = 0; c < 256; ++c) {
        // A character of billions of pixels is decoded correctly but slowly; the fuzzer's time goes to the
        // rest.
        const char_entry& ch = font->chars[static_cast<std::size_t>(c)];
        if (static_cast<long long>(ch.wp) * ch.hp > (1LL << 22)) continue;
        font_reader.decoder(fonts, *font, *file, static_cast<std::uint8_t>(c), &check_row);
      }
  } catch (const run_end&) {
  }
  return 0;
}
