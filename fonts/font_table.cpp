#include "fonts/font_table.h"

#include <new>
#include <vector>

#include "driver/arithmetic.h"
#include "driver/messages.h"
#include "driver/options.h"
#include "driver/settings.h"
#include "dvi/dvi_file.h"
#include "dvi/postamble.h"
#include "fonts/font_files.h"
#include "fonts/gf_reader.h"
#include "fonts/pk_reader.h"
#include "fonts/pxl_reader.h"
#include "platform/stream.h"

namespace ninepin {

font_table_state fonts;

namespace {

constexpr std::uint32_t pxl_identifier = 1001;

// The magnification factor that the definition's sizes ask for; a design size of 0 counts as unmagnified.
double definition_magnification(const font_entry& font) {
  if (font.design_size == 0) return 1.0;
  double q = static_cast<double>(font.scaled_size) / static_cast<double>(font.design_size) * 1000.0 + 0.5;
  return nearest_magstep(truncate_to_int32(q));
}

void reset_characters(font_entry& font) {
  for (char_entry& ch : font.chars) ch = char_entry{};
}

bool starts_with(stream& file, int first, int second) {
  seek_stream(file, 0, seek_origin::start);
  return read_byte(file) == first && read_byte(file) == second;
}

std::int16_t read_recognised_format(font_entry& font) {
  stream& file = *font_files.font_file;
  if (starts_with(file, 247, 89)) {
    font.font_format = font_file_format::pk;
    font.decoder = charpk;
    return readpk();
  }
  if (starts_with(file, 247, 131)) {
    font.font_format = font_file_format::gf;
    font.decoder = chargf;
    return readgf();
  }
  seek_stream(file, 0, seek_origin::start);
  if (read_unsigned(file, 4) == pxl_identifier) {
    font.font_format = font_file_format::pxl;
    font.decoder = charpxl;
    return readpxl();
  }
  return -1;
}

}  // namespace

void reset_font_table() { fonts = font_table_state{}; }

void release_fonts() {
  for (font_entry* font = fonts.font_list; font != nullptr;) {
    font_entry* next = font->next;
    delete font;
    font = next;
  }
  fonts = font_table_state{};
}

void readfont(std::uint32_t k) {
  stream& file = *dvi.dvi_file;
  std::uint32_t c = read_unsigned(file, 4);
  std::uint32_t s = read_unsigned(file, 4);
  std::uint32_t d = read_unsigned(file, 4);
  auto a = static_cast<std::uint8_t>(read_unsigned(file, 1));
  auto l = static_cast<std::uint8_t>(read_unsigned(file, 1));
  std::vector<std::uint8_t> name(static_cast<std::size_t>(a) + l);
  for (auto& byte : name) byte = static_cast<std::uint8_t>(read_byte(file));

  auto* font = new (std::nothrow) font_entry();
  if (font == nullptr) report_fatal("readfont():  No allocable memory space left for font_entry");
  font->next = fonts.font_list;
  fonts.font_list = font;
  fonts.current_font = font;
  font->font_number = k;
  font->checksum = c;
  font->scaled_size = s;
  font->design_size = static_cast<std::int32_t>(d);
  font->area_length = a;
  font->name_length = l;
  font->font_name.assign(name.begin(), name.end());
  font->font_space = static_cast<std::int32_t>(s / 6);
  reldfont(*font);
}

std::int16_t reldfont(font_entry& font) {
  double m_font = definition_magnification(font);
  double m_run = nearest_magstep(static_cast<std::int32_t>(postamble.dvi_mag));
  font.font_mag = truncate_to_int32(static_cast<double>(static_cast<std::uint32_t>(settings.run_magnification)) /
                                        603.0 * m_font * m_run * 603.0 +
                                    0.5);
  font.file_design_size = 0;
  font.hppp = font.vppp = 0;
  font.min_m = font.max_m = font.min_n = font.max_n = 0;
  reset_characters(font);
  if (font_files.font_file_owner != &font) openfont(font.font_name);
  if (font_files.font_file == nullptr) return 0;
  if (read_recognised_format(font) != 0)
    report_fatal(compose_message("reldfont():  Font file [%s] is not a valid GF, PK, or PXL file", font.file_name.c_str()));
  return 0;
}

}  // namespace ninepin
