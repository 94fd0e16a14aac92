// The fonts of a DVI file: one font_entry per font definition, each with the metrics and rasters of its 256
// characters, in one list newest first.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ninepin {

struct stream;
struct font_library;
struct font_entry;
struct virtual_font;

// The row callback through which a decoder hands over row r (0 = top) of character c: the row's words, the
// leftmost pixel in the top bit of the first, valid for the call only.
using row_callback = std::function<void(std::uint8_t c, std::int16_t r, std::span<const std::uint32_t> row)>;
// A character decoder of one font file format, reading the font's open file: 0 when done, -1 after a
// warning. Without a callback (null) it walks the character without handing over rows.
using decoder_routine = std::int16_t (*)(font_library& fonts, font_entry& font, stream& file, std::uint8_t c,
                                         const row_callback* callback);

// Fixed-point units of font files.
inline constexpr double fix_word_unit = 1048576.0;  // 2^20: widths are fractions of the design size in 2^-20
inline constexpr double scaled_unit = 65536.0;      // 2^16: escapements and pixels per point in 2^-16
// hppp x 361.35 / 2^16 is the magnification number of a GF or PK file: 72.27 points an inch, five per dpi.
inline constexpr double magnification_per_pixel_per_point = 361.35;
inline constexpr int char_codes = 256;  // characters of a font: codes 0..255

// What a font's directory and a character's raster say of it, apart from the raster itself.
struct char_metrics {
  std::int16_t wp = 0;                // raster width in pixels; no raster when wp <= 0 or hp <= 0
  std::int16_t hp = 0;                // raster height in pixels
  std::int16_t xoffp = 0;             // columns from the raster's left edge to the reference point
  std::int16_t yoffp = 0;             // rows from the raster's top row to the reference point's row
  std::int32_t raster_position = -1;  // where the decoder finds the character in its file; -1 if not there
  std::int32_t tfm_width = 0;         // DVI units
  std::int32_t dx = 0;                // horizontal escapement, pixels x 65536 (GF and PK)
  std::int32_t dy = 0;                // vertical escapement, pixels x 65536 (GF and PK)
  std::int16_t pixel_width = 0;       // the escapement in whole pixels

  bool operator==(const char_metrics&) const = default;
};

struct char_entry : char_metrics {
  std::unique_ptr<std::uint32_t[]>
      raster;                     // hp rows of (wp + 31) / 32 words, top row first; null until loaded
  std::int32_t raster_words = 0;  // words allocated for raster: what every row stored and read must fit in
};

// The 256 character records of a font. None are held until one is written: a definition whose file is
// missing costs no records. Identical directories read for several definitions of one font are held once,
// and a definition gets its own copy at its first write (its rasters are its own). Reading a
// record, through [], never copies; writing one goes through writable(), which does when the records are
// shared.
class char_table {
 public:
  using records = std::array<char_entry, char_codes>;

  // Character c's record as it is now (a blank one while none are held).
  const char_entry& operator[](std::size_t c) const { return held_ ? (*held_)[c] : blank_; }
  // Character c's record to change, in records of this definition's own.
  char_entry& writable(std::size_t c) {
    return held_ && held_.use_count() == 1 ? (*held_)[c] : records_of_its_own()[c];
  }
  records::iterator begin() { return records_of_its_own().begin(); }
  records::iterator end() { return records_of_its_own().end(); }

  void clear() { held_.reset(); }
  // The records as they are now, for a later definition whose directory turns out the same.
  const std::shared_ptr<records>& shared() const { return held_; }
  void share(std::shared_ptr<records> same) { held_ = std::move(same); }

 private:
  records& records_of_its_own();

  std::shared_ptr<records> held_;
  char_entry blank_;
};

enum class font_file_format : std::uint8_t { gf = 0, pk = 1, pxl = 2, vf = 3 };

// What a virtual character's packet was found to be the first time the character was set, for the next times.
struct vf_packet_form {
  enum : std::uint8_t { unknown, carried_out, lone_character } kind = unknown;
  std::uint8_t code = 0;         // lone_character: the character it sets
  std::uint16_t font_index = 0;  // lone_character: of its font among the VF file's definitions
  std::int32_t tfm_width = 0;    // DVI units, at the font's size: worked out with the form
};

struct font_entry {
  decoder_routine decoder = nullptr;  // null while no file is known
  stream* font_stream = nullptr;      // the font file's stream while it is open
  std::uint32_t font_number = 0;      // DVI font number
  std::uint32_t checksum = 0;         // of the font definition
  std::int32_t design_size = 0;       // DVI units
  std::uint32_t scaled_size = 0;      // DVI units
  std::int32_t font_space = 0;        // scaled_size / 6, DVI units: the movement threshold
  std::int32_t font_mag = 0;          // magnification number at which the file is wanted (603 = 120.6 dpi)
  std::int32_t file_mag = 0;          // magnification number of the file actually read
  std::int32_t file_design_size = 0;  // 2^-20 point
  std::int32_t hppp = 0;              // GF and PK: horizontal pixels per point x 65536
  std::int32_t vppp = 0;              // GF and PK: vertical pixels per point x 65536
  std::int32_t min_m = 0, max_m = 0, min_n = 0, max_n = 0;  // GF: the font's bounding box
  font_file_format font_format = font_file_format::gf;
  std::uint8_t area_length = 0;  // a of the font definition
  std::uint8_t name_length = 0;  // l of the font definition
  std::string font_name;         // the area followed by the name
  std::string file_name;         // the name under which the font file was opened
  char_table chars;
  bool found_virtual = false;                  // the file opened is a VF file: its characters are DVI packets
  std::shared_ptr<virtual_font> virtual_file;  // the VF file whose packets make the characters, held
  std::vector<font_entry*> local_fonts;  // the fonts of the VF file's definitions, in order; null until used
  std::vector<vf_packet_form> packet_forms;  // by character code, in a virtual font
};

// Frees every raster and every entry of the library.
void release_fonts(font_library& fonts);

// Creates the entry of font number k from the definition at the DVI file's position, loads the font and
// gives the new entry, which the definition selects.
font_entry* read_font_definition(font_library& fonts, stream& dvi_file, std::uint32_t k);
// A new, empty entry, the newest of the library's.
font_entry* new_font_entry(font_library& fonts);
// The magnification number at which the font's file is wanted: the run's, the document's (fonts.scale) and
// the definition's own magnification together.
std::int32_t wanted_font_magnification(const font_library& fonts, const font_entry& font);
// The newest entry defined with font number k, or null.
font_entry* find_font(const font_library& fonts, std::uint32_t k);
// Works out the magnification at which the font's file is wanted, finds the file and reads its directory.
std::int16_t load_font_file(font_library& fonts, font_entry& font);
// The format that a font file's first bytes give (the PK or GF preamble, the PXL identifier word); none for a
// file that is none of them. Reads the file from its start.
std::optional<font_file_format> recognised_format(stream& file);

}  // namespace ninepin
