#include "fonts/virtual_fonts.h"

#include <string>
#include <vector>

#include "core/messages.h"
#include "fonts/checksum.h"
#include "fonts/font_library.h"
#include "platform/stream.h"

namespace ninepin {

namespace {

constexpr std::uint32_t fix_word_per_dvi_unit = 16;  // design sizes: 2^-20 point in a VF file, 2^-16 in DVI

// VF files are a few kilobytes; what is longer than this is read no further (and is then no VF file).
constexpr long largest_vf_file = 1L << 24;

// Read in one piece where the stream allows it (a file, or the copy of one that -a made), else byte by byte;
// a "file" whose length is not that of a file (a directory, a device) is read byte by byte, up to the limit.
std::vector<std::uint8_t> whole_file(stream& file) {
  std::vector<std::uint8_t> bytes;
  if (file.in_memory) return file.copy;
  const long length = stream_length(file);
  if (length >= 0 && length <= largest_vf_file && read_whole_file(file, bytes)) return bytes;
  bytes.clear();
  seek_stream(file, 0, seek_origin::start);
  for (int c = read_byte(file); c != end_of_file && static_cast<long>(bytes.size()) <= largest_vf_file;
       c = read_byte(file))
    bytes.push_back(static_cast<std::uint8_t>(c));
  return bytes;
}

std::shared_ptr<virtual_font> held_virtual_font(font_library& fonts, const font_entry& font, stream& file) {
  if (auto held = fonts.virtual_fonts.find(font.file_name); held != fonts.virtual_fonts.end())
    return held->second;
  vf_reading reading = read_virtual_font(whole_file(file));
  if (!reading.font) {
    report_warning(fonts.run, format_text("read_vf_font():  VF file [%s] cannot be read: %s",
                                          font.file_name.c_str(), reading.problem.c_str()));
    return nullptr;
  }
  auto held = std::make_shared<virtual_font>(std::move(*reading.font));
  held->packets = memory_stream(held->bytes);
  fonts.virtual_fonts.emplace(font.file_name, held);
  return held;
}

std::string definition_key(const vf_font_definition& def, std::uint32_t scaled, std::uint32_t design) {
  return std::to_string(def.checksum) + ' ' + std::to_string(scaled) + ' ' + std::to_string(design) + ' ' +
         def.name;
}

font_entry* load_local_font(font_library& fonts, const vf_font_definition& def, const font_entry& owner) {
  const auto [scaled, design] = sizes_of_local_font(def, owner.scaled_size);
  font_entry*& known = fonts.local_fonts_by_definition[definition_key(def, scaled, design)];
  if (known != nullptr) return known;
  font_entry* font = new_font_entry(fonts);
  font->font_number = def.number;
  font->checksum = def.checksum;
  font->scaled_size = scaled;
  font->design_size = static_cast<std::int32_t>(design);
  font->area_length = def.area_length;
  font->name_length = static_cast<std::uint8_t>(def.name.size() - def.area_length);
  font->font_name = def.name;
  font->font_space = static_cast<std::int32_t>(scaled / 6);
  known = font;
  load_font_file(fonts, *font);
  return font;
}

}  // namespace

local_font_sizes sizes_of_local_font(const vf_font_definition& def, std::uint32_t virtual_scaled_size) {
  return {static_cast<std::uint32_t>(scaled_fix_word(static_cast<std::int32_t>(def.scaled_size),
                                                     static_cast<std::int32_t>(virtual_scaled_size))),
          def.design_size / fix_word_per_dvi_unit};
}

std::int16_t read_vf_font(font_library& fonts, font_entry& font, stream& file) {
  std::shared_ptr<virtual_font> vf = held_virtual_font(fonts, font, file);
  give_up_font_file(fonts, font);
  if (vf == nullptr) return -1;
  check_font_checksum(fonts.run, "read_vf_font():", font, vf->checksum);
  font.virtual_file = vf;
  font.local_fonts.assign(vf->fonts.size(), nullptr);
  // A character's width is worked out the first time it is set: a page sets few of a font's characters.
  font.packet_forms.assign(char_codes, vf_packet_form{});
  return 0;
}

std::int32_t virtual_character_width(const font_entry& font, std::uint8_t code) {
  const std::optional<vf_character>& ch = font.virtual_file->characters[code];
  return ch ? scaled_fix_word(ch->tfm_width, static_cast<std::int32_t>(font.scaled_size)) : 0;
}

font_entry* local_font_at_first_use(font_library& fonts, font_entry& font, std::size_t index) {
  font_entry* local = load_local_font(fonts, font.virtual_file->fonts[index], font);
  font.local_fonts[index] = local;
  return local;
}

}  // namespace ninepin
