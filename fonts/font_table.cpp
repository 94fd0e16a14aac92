/*
 * Turns font definitions read from a stream into entries, finds and recognises the font file
 * behind each, and hands it to the reader for its format. A definition passes from its bytes to a
 * new entry, then to the wanted magnification, the file search, the format check and the directory
 * reader. The shared state is the font_library: it owns the entries, while its number map holds
 * plain pointers to them. Records are shared between like directories and copied at a font's first
 * write, so rasters stay with one font.
 */
#include "fonts/font_table.h"

#include <memory>
#include <new>
#include <vector>

#include "core/arithmetic.h"
#include "core/byte_readers.h"
#include "core/messages.h"
#include "fonts/font_formats.h"
#include "fonts/font_library.h"
#include "fonts/pxl_reader.h"
#include "fonts/virtual_fonts.h"
#include "platform/stream.h"

namespace ninepin {

namespace {

// The magnification factor that the definition's sizes ask for; a design size of 0 counts as unmagnified.
double definition_magnification(const font_library& fonts, const font_entry& font) {
  // Besides its meaning as unmagnified, the early return keeps the division below from a zero
  // divisor. Otherwise the ratio is scaled to thousandths and rounded: sizes 1200 and 1000 give
  // 1200, whose nearest magstep supplies the factor.
  if (font.design_size == 0) return 1.0;
  double q = static_cast<double>(font.scaled_size) / static_cast<double>(font.design_size) * 1000.0 + 0.5;
  return nearest_magstep(fonts.run.magnifications, truncate_to_int32(q)).factor;
}

// Assigns the base part alone, so the raster and raster_words of the target stay as they were.
void copy_metrics(const char_entry& from, char_entry& to) {
  static_cast<char_metrics&>(to) = from;
}

// Records that hold no raster yet and say the same.
bool same_metrics(const char_entry& a, const char_entry& b) {
  return static_cast<const char_metrics&>(a) == b && !a.raster && !b.raster;
}

bool same_directory(const char_table::records& a, const char_table::records& b) {
  for (std::size_t c = 0; c < a.size(); ++c)
    if (!same_metrics(a[c], b[c])) return false;
  return true;
}

// A font defined again and again (each definition a new entry) holds one set of records, not one each: the
// directory just read is compared whole with the last one read from the same file.
void share_identical_directory(font_library& fonts, font_entry& font) {
  // A reference to the table's own pointer, so it must not be used after share() replaces that
  // pointer. In both outcomes the library and the font end up holding the same records; the use
  // count is then above one, and the font's first writable() makes a copy instead of putting
  // rasters into the remembered set.
  const std::shared_ptr<char_table::records>& read = font.chars.shared();
  if (read == nullptr) return;
  std::shared_ptr<char_table::records>& last = fonts.directories[font.file_name];
  if (last != nullptr && same_directory(*last, *read))
    font.chars.share(last);
  else
    last = read;
}

// Seeks to the start itself, so checks can follow one another in any order; the second byte is
// read only if the first matches.
bool starts_with(stream& file, int first, int second) {
  seek_stream(file, 0, seek_origin::start);
  return read_byte(file) == first && read_byte(file) == second;
}

std::int16_t read_recognised_format(font_library& fonts, font_entry& font, stream& file) {
  // A VF file is known from the search, not from its bytes: recognised_format has no answer for
  // it.
  if (font.found_virtual) {
    font.font_format = font_file_format::vf;
    return read_vf_font(fonts, font, file);
  }
  const std::optional<font_file_format> format = recognised_format(file);
  if (!format) return -1;
  font.font_format = *format;
  switch (*format) {
    case font_file_format::pk:
      font.decoder = decode_pk_character;
      return read_pk_directory(fonts, font, file);
    case font_file_format::gf:
      font.decoder = decode_gf_character;
      return read_gf_directory(fonts, font, file);
    case font_file_format::pxl:
      font.decoder = decode_pxl_character;
      return read_pxl_directory(fonts, font, file);
    case font_file_format::vf:
      break;
  }
  return -1;
}

}  // namespace

std::optional<font_file_format> recognised_format(stream& file) {
  if (starts_with(file, pk_pre, pk_id)) return font_file_format::pk;
  if (starts_with(file, gf_pre, gf_id)) return font_file_format::gf;
  seek_stream(file, 0, seek_origin::start);
  if (read_unsigned(file, 4) == pxl_id) return font_file_format::pxl;
  return std::nullopt;
}

// Copies metrics but not rasters, which have a single owner, so the copy starts with null rasters.
// References taken earlier through [] still point at the old shared records.
char_table::records& char_table::records_of_its_own() {
  if (held_ == nullptr) {
    held_ = std::make_shared<records>();
  } else if (held_.use_count() > 1) {
    auto copy = std::make_shared<records>();
    for (std::size_t c = 0; c < copy->size(); ++c) copy_metrics((*held_)[c], (*copy)[c]);
    held_ = std::move(copy);
  }
  return *held_;
}

void release_fonts(font_library& fonts) {
  fonts.entries.clear();
  fonts.fonts_by_number.clear();
  fonts.directories.clear();
  fonts.searches.failed.clear();
  fonts.virtual_fonts.clear();
  fonts.local_fonts_by_definition.clear();
  fonts.missing_fonts.clear();
}

font_entry* find_font(const font_library& fonts, std::uint32_t k) {
  auto found = fonts.fonts_by_number.find(k);
  return found == fonts.fonts_by_number.end() ? nullptr : found->second;
}

font_entry* new_font_entry(font_library& fonts) {
  try {
    fonts.entries.push_back(std::make_unique<font_entry>());
  } catch (const std::bad_alloc&) {
    report_fatal(fonts.run, "readfont():  No allocable memory space left for font_entry");
  }
  // The entry is held by pointer, so its address stays valid as the list grows; the number map
  // relies on that.
  return fonts.entries.back().get();
}

font_entry* read_font_definition(font_library& fonts, stream& file, std::uint32_t k) {
  std::uint32_t c = read_unsigned(file, 4);
  std::uint32_t s = read_unsigned(file, 4);
  std::uint32_t d = read_unsigned(file, 4);
  auto a = static_cast<std::uint8_t>(read_unsigned(file, 1));
  auto l = static_cast<std::uint8_t>(read_unsigned(file, 1));
  std::vector<std::uint8_t> name(static_cast<std::size_t>(a) + l);
  for (auto& byte : name) byte = static_cast<std::uint8_t>(read_byte(file));

  font_entry* font = new_font_entry(fonts);
  // A number defined again now leads to the new entry; the older one stays in the list.
  fonts.fonts_by_number[k] = font;
  font->font_number = k;
  font->checksum = c;
  font->scaled_size = s;
  font->design_size = static_cast<std::int32_t>(d);
  font->area_length = a;
  font->name_length = l;
  font->font_name.assign(name.begin(), name.end());
  font->font_space = static_cast<std::int32_t>(s / 6);
  load_font_file(fonts, *font);
  return font;
}

std::int32_t wanted_font_magnification(const font_library& fonts, const font_entry& font) {
  const run_context& run = fonts.run;
  double m_font = definition_magnification(fonts, font);
  double m_run = nearest_magstep(run.magnifications, static_cast<std::int32_t>(fonts.scale.dvi_mag)).factor;
  constexpr double base = default_magnification;
  // The base cancels out, leaving the product of the three magnifications, rounded: 603 with
  // factors 1.2 and 1.0 gives 723.6, hence 724.
  return truncate_to_int32(static_cast<double>(static_cast<std::uint32_t>(run.settings.run_magnification)) /
                               base * m_font * m_run * base +
                           0.5);
}

std::int16_t load_font_file(font_library& fonts, font_entry& font) {
  run_context& run = fonts.run;
  font.font_mag = wanted_font_magnification(fonts, font);
  font.file_design_size = 0;
  font.hppp = font.vppp = 0;
  font.min_m = font.max_m = font.min_n = font.max_n = 0;
  font.chars.clear();
  // A file already open for this very entry is used as it stands; the owner is told by address.
  if (fonts.files.font_file_owner != &font) open_font_file(fonts, font, font.font_name);
  // A missing file is no error here: the entry stays, with blank records.
  if (fonts.files.font_file == nullptr) return 0;
  if (read_recognised_format(fonts, font, *fonts.files.font_file) != 0)
    report_fatal(run, format_text("reldfont():  Font file [%s] is not a valid GF, PK, or PXL file",
                                  shown_name(font.file_name).c_str()));
  share_identical_directory(fonts, font);
  return 0;
}

void end_document_fonts(font_library& fonts) {
  // Goes first because entries point to open streams and the file owner is known by its entry's
  // address.
  close_font_files(fonts);
  release_fonts(fonts);
}

font_library::~font_library() {
  end_document_fonts(*this);
}

}  // namespace ninepin
