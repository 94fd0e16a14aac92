// The font definitions of a DVI file, read without translating it: those of the postamble and, on request,
// those that the pages carry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ninepin::fontmaker {

struct font_definition {
  std::uint32_t number = 0;
  std::uint32_t checksum = 0;
  std::uint32_t scaled_size = 0;
  std::uint32_t design_size = 0;
  std::uint8_t area_length = 0;
  std::string name;  // the area followed by the name, as the definition gives them
};

struct dvi_fonts {
  std::uint32_t dvi_mag = 0;  // the document's magnification, 1000 = unmagnified
  std::vector<font_definition> fonts;
};

// The definitions in file order, each font number once; nothing when the file is not a complete DVI file.
std::optional<dvi_fonts> read_dvi_fonts(const std::vector<std::uint8_t>& bytes, bool with_page_definitions);

}  // namespace ninepin::fontmaker
