/*
 * Parses a virtual font held in memory and checks it in full before handing it over.
 * read_virtual_font moves the bytes into the font, then walks them once with a single cursor: the
 * preamble first, then one font definition or character packet after another until the postamble
 * byte. Each packet is stepped through command by command, using the same packet_command_length
 * that is open to other callers, and is recorded as an offset and length into the font's own
 * bytes. The first problem ends the reading with a message and no font. scaled_fix_word stands
 * apart and shares no state with the parsing.
 */
#include "fonts/vf_reader.h"

#include "core/messages.h"

namespace ninepin {

namespace {

// The DVI commands a packet may hold, by their first byte in each group.
constexpr int set1 = 128, set_rule = 132, put1 = 133, put_rule = 137, nop = 138, push = 141, pop = 142;
constexpr int right1 = 143, w0 = 147, x0 = 152, down1 = 157, y0 = 161, z0 = 166, z4 = 170;
constexpr int fnt_num_63 = 234, fnt1 = 235, xxx1 = 239, xxx4 = 242;
constexpr int rule_parameter_bytes = 8;  // height and width, 4 bytes each

// Reads the file from the front; every read says whether the bytes were there.
struct vf_cursor {
  const std::vector<std::uint8_t>& bytes;
  std::size_t position = 0;

  // Position never passes the end of the bytes, so the subtraction cannot wrap; comparing position
  // + n with the size instead could overflow for a huge n.
  bool has(std::size_t n) const { return bytes.size() - position >= n; }
  // Big-endian: bytes 01 02 give 0x0102, which is 258. A failed read leaves both value and
  // position as they were.
  bool read(int n, std::uint32_t& value) {
    if (!has(static_cast<std::size_t>(n))) return false;
    value = 0;
    for (int i = 0; i < n; ++i) value = (value << 8) | bytes[position++];
    return true;
  }
  bool read_text(std::size_t n, std::string& text) {
    if (!has(n)) return false;
    text.assign(bytes.begin() + static_cast<long>(position), bytes.begin() + static_cast<long>(position + n));
    position += n;
    return true;
  }
};

// Parameter bytes of the commands from set1 on that take a 1..4 byte number, by group.
constexpr std::size_t group_length(int command, int first_of_group) {
  return static_cast<std::size_t>(command - first_of_group + 1);
}

// Zero means a command without parameters, nullopt one that has no fixed length or no place in a
// packet. The tests depend on their order: `command < set_rule` means set1 to set1 + 3 only
// because lower codes have already returned.
constexpr std::optional<std::size_t> fixed_parameter_length(int command) {
  if (command < set1 || command == nop || command == push || command == pop) return 0;
  if (command == set_rule || command == put_rule) return rule_parameter_bytes;
  if (command < set_rule) return group_length(command, set1);
  if (command < put_rule) return group_length(command, put1);
  if (command >= right1 && command < w0) return group_length(command, right1);
  // w0, x0, y0 and z0 take nothing; w1..w4 and the like 1..4 bytes.
  for (const int zero_form : {w0, x0, y0, z0}) {
    if (command == zero_form) return 0;
    // With w0 = 147, command 150 gives 150 - 148 + 1 = 3 parameter bytes.
    if (command > zero_form && command <= zero_form + 4) return group_length(command, zero_form + 1);
  }
  if (command >= down1 && command < y0) return group_length(command, down1);
  if (command > z4 && command <= fnt_num_63) return 0;
  if (command >= fnt1 && command < xxx1) return group_length(command, fnt1);
  return std::nullopt;
}

// Every command of every packet is checked when the file is read: its parameter bytes are looked up, not
// worked out each time. -1 for the commands that a packet cannot hold and for the specials, whose length
// their bytes give.
constexpr int not_fixed = -1;
// Filled at compile time. The longest entry is the 8 bytes of a rule, so a signed byte has room
// for each length and for -1.
constexpr std::array<std::int8_t, char_codes> fixed_parameter_lengths = [] {
  std::array<std::int8_t, char_codes> lengths{};
  for (int command = 0; command < char_codes; ++command) {
    const std::optional<std::size_t> length = fixed_parameter_length(command);
    lengths[static_cast<std::size_t>(command)] =
        length && (command < xxx1 || command > xxx4) ? static_cast<std::int8_t>(*length) : not_fixed;
  }
  return lengths;
}();

// The caller must have made sure that start + length lies within the bytes. An empty packet
// passes.
std::optional<std::string> check_packet(const std::vector<std::uint8_t>& bytes, std::size_t start,
                                        std::size_t length) {
  std::size_t at = start;
  const std::size_t end = start + length;
  while (at < end) {
    const int command = bytes[at];
    const std::optional<std::size_t> rest = packet_command_length(command, &bytes[at] + 1, end - at - 1);
    if (!rest) return format_text("DVI command %d, which a packet cannot hold", command);
    // Compared with what is left rather than added to `at` first, so a huge length from a special
    // cannot overflow the position.
    if (*rest > end - at - 1)
      return format_text("DVI command %d running past the end of its packet", command);
    at += 1 + *rest;
  }
  return std::nullopt;
}

bool read_preamble(vf_cursor& in, virtual_font& font, std::string& problem) {
  std::uint32_t pre = 0, id = 0, k = 0;
  if (!in.read(1, pre) || pre != vf_pre || !in.read(1, id) || id != vf_id) {
    problem = "the file does not start with the VF preamble";
    return false;
  }
  if (!in.read(1, k) || !in.read_text(k, font.comment) || !in.read(4, font.checksum) ||
      !in.read(4, font.design_size)) {
    problem = "the file ends inside its preamble";
    return false;
  }
  return true;
}

// Area and name are read as one string of a + l bytes, and area_length tells where to split it.
// The && chain keeps the reads in file order, so both lengths are known before the text is read.
bool read_font_definition(vf_cursor& in, int command, virtual_font& font, std::string& problem) {
  vf_font_definition def;
  std::uint32_t a = 0, l = 0;
  if (!in.read(command - vf_fnt_def1 + 1, def.number) || !in.read(4, def.checksum) ||
      !in.read(4, def.scaled_size) || !in.read(4, def.design_size) || !in.read(1, a) || !in.read(1, l) ||
      !in.read_text(a + l, def.name)) {
    problem = "the file ends inside a font definition";
    return false;
  }
  def.area_length = static_cast<std::uint8_t>(a);
  font.fonts.push_back(std::move(def));
  return true;
}

bool read_packet(vf_cursor& in, int command, virtual_font& font, std::string& problem) {
  // In the short form the command byte is itself the packet length; the long form overwrites it
  // with a 4-byte length.
  std::uint32_t length = static_cast<std::uint32_t>(command), code = 0, width = 0;
  const bool long_form = command == vf_long_char;
  const bool header = long_form ? in.read(4, length) && in.read(4, code) && in.read(4, width)
                                : in.read(1, code) && in.read(3, width);
  if (!header) {
    problem = "the file ends inside the header of a character packet";
    return false;
  }
  // Must come before check_packet, which indexes the bytes without a bounds check of its own.
  if (!in.has(length)) {
    problem = format_text("the packet of character %lu runs past the end of the file",
                          static_cast<unsigned long>(code));
    return false;
  }
  if (std::optional<std::string> fault = check_packet(in.bytes, in.position, length)) {
    problem =
        format_text("the packet of character %lu holds %s", static_cast<unsigned long>(code), fault->c_str());
    return false;
  }
  // The first packet of a code wins. Later duplicates and codes beyond the table are still checked
  // and stepped over, but not recorded.
  if (code < char_codes && !font.characters[code])
    font.characters[code] = vf_character{static_cast<std::int32_t>(width), in.position, length};
  in.position += length;
  return true;
}

// What follows the preamble up to the postamble: font definitions and character packets.
bool read_item(vf_cursor& in, int command, virtual_font& font, std::string& problem) {
  if (command >= vf_fnt_def1 && command < vf_post) return read_font_definition(in, command, font, problem);
  if (command <= vf_long_char) return read_packet(in, command, font, problem);
  problem = format_text("byte %d stands where a packet, a font definition or the postamble is due", command);
  return false;
}

}  // namespace

std::optional<std::size_t> packet_command_length(int command, const std::uint8_t* rest,
                                                 std::size_t available) {
  if (command < 0 || command >= char_codes) return fixed_parameter_length(command);
  if (command < xxx1 || command > xxx4) {
    const int length = fixed_parameter_lengths[static_cast<std::uint8_t>(command)];
    if (length == not_fixed) return std::nullopt;
    return static_cast<std::size_t>(length);
  }
  const std::size_t count = group_length(command, xxx1);
  // The length bytes themselves are cut off. Returning their count, which exceeds `available`,
  // lets the caller see the overrun without reading past the end.
  if (available < count) return count;
  std::size_t k = 0;
  for (std::size_t i = 0; i < count; ++i) k = (k << 8) | rest[i];
  // A one-byte length of 5 gives 1 + 5 = 6 bytes after the command.
  return count + k;
}

vf_reading read_virtual_font(std::vector<std::uint8_t> bytes) {
  vf_reading reading;
  virtual_font font;
  font.bytes = std::move(bytes);
  // The cursor refers to font.bytes, so it must not be used once the font has been moved out
  // below.
  vf_cursor in{font.bytes};
  if (!read_preamble(in, font, reading.problem)) return reading;
  for (;;) {
    std::uint32_t command = 0;
    if (!in.read(1, command)) {
      reading.problem = "the file ends before its postamble";
      return reading;
    }
    if (command == vf_post) break;
    if (!read_item(in, static_cast<int>(command), font, reading.problem)) return reading;
  }
  reading.font = std::move(font);
  return reading;
}

std::int32_t scaled_fix_word(std::int32_t fix, std::int32_t z) {
  // TeX's way holds for sizes below 2048 points; a file's larger or negative size is scaled exactly.
  constexpr std::int32_t largest_tex_size = 0x8000000;
  if (z < 0 || z >= largest_tex_size)
    return static_cast<std::int32_t>(static_cast<std::uint64_t>((static_cast<std::int64_t>(fix) * z) >> 20));
  std::int64_t alpha = 16;
  std::int64_t size = z;
  // Halving the size while doubling alpha keeps their product near 16z. Below the size limit at
  // most four halvings occur, so alpha stays within 256 and beta is at least 1.
  while (size >= 0x800000) {
    size /= 2;
    alpha += alpha;
  }
  const std::int64_t beta = 256 / alpha;
  alpha *= size;
  const auto word = static_cast<std::uint32_t>(fix);
  // Only the top byte carries the sign; the other three count upward from it.
  const std::int64_t b0 = static_cast<std::int8_t>(word >> 24), b1 = (word >> 16) & 0xff,
                     b2 = (word >> 8) & 0xff, b3 = word & 0xff;
  // Each division drops its remainder, so regrouping the terms could change the last unit of the
  // result. For z = 655360 and fix = 0x80000 (one half), b1 is 8 and sw is 8 * 655360 / 16 =
  // 327680.
  const std::int64_t sw = (((b3 * size) / 256 + b2 * size) / 256 + b1 * size) / beta;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(sw + b0 * alpha));
}

}  // namespace ninepin
