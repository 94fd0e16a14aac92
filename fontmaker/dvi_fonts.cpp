/*
 * Takes the font definitions out of a DVI file held in memory, starting from its end: the trailer
 * gives the postamble's address, and the postamble gives the magnification and its definitions. On
 * request a second pass walks the commands from the preamble up to the postamble. Both passes
 * share one cursor, whose failure flag stays set once raised, so a read beyond the end anywhere
 * makes the whole result empty. The postamble goes first, so its definitions win over page
 * definitions with the same number.
 */
#include "fontmaker/dvi_fonts.h"

#include <algorithm>

#include "dvi/dvi_commands.h"

namespace ninepin::fontmaker {

namespace {

// The commands that define no font are skipped by their parameter lengths.
constexpr std::size_t rule_bytes = 8, post_header_bytes = 28, pre_fixed_bytes = 14, min_trailer = 4;
constexpr std::size_t bop_bytes = 4 * bop_counters + 4;  // the counters and the previous page's address

// A big-endian cursor. Reads beyond the end give zeros instead of stopping, so callers may read a
// whole record and ask ok() once afterwards.
class reader {
 public:
  explicit reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  std::size_t at() const { return at_; }
  // The end itself is a valid position; anything beyond it is clamped there and recorded as a
  // failure that no later move clears.
  void move_to(std::size_t at) { at_ = at <= bytes_.size() ? at : (ok_ = false, bytes_.size()); }
  void skip(std::size_t n) { move_to(at_ + n); }
  std::uint32_t number(std::size_t length) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < length; ++i) value = value << 8 | byte();
    return value;
  }
  std::uint8_t byte() {
    if (at_ >= bytes_.size()) {
      ok_ = false;
      return 0;
    }
    return bytes_[at_++];
  }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

font_definition read_definition(reader& in, std::size_t number_length) {
  font_definition def;
  def.number = in.number(number_length);
  def.checksum = in.number(4);
  def.scaled_size = in.number(4);
  def.design_size = in.number(4);
  def.area_length = in.byte();
  const std::uint8_t name_length = in.byte();
  // The lengths are added as ints, so two of 255 make 510 and do not wrap.
  for (int i = 0; i < def.area_length + name_length; ++i) def.name.push_back(static_cast<char>(in.byte()));
  return def;
}

void add_once(std::vector<font_definition>& fonts, font_definition def) {
  auto same = [&](const font_definition& f) { return f.number == def.number; };
  if (std::none_of(fonts.begin(), fonts.end(), same)) fonts.push_back(std::move(def));
}

// Bytes of parameters after the command byte, for the commands between the preamble and the postamble that
// carry no text and define no font.
std::size_t parameter_bytes(std::uint8_t op) {
  auto in_group = [op](int first, int last) { return op >= first && op <= last; };
  if (op < dvi_set1) return 0;
  if (in_group(dvi_set1, dvi_set4)) return op - dvi_set1 + 1u;
  if (op == dvi_set_rule || op == dvi_put_rule) return rule_bytes;
  if (in_group(dvi_put1, dvi_put4)) return op - dvi_put1 + 1u;
  if (op == dvi_bop) return bop_bytes;
  if (in_group(dvi_right1, dvi_right4)) return op - dvi_right1 + 1u;
  // The zero forms have no parameter and fall through to the last return; the four commands after
  // each take one to four bytes, so dvi_x0 + 3 takes 3.
  for (int zero : {dvi_w0, dvi_x0, dvi_y0, dvi_z0})
    if (op > zero && op <= zero + 4) return op - zero + 0u;
  if (in_group(dvi_down1, dvi_down4)) return op - dvi_down1 + 1u;
  if (in_group(dvi_fnt1, dvi_fnt4)) return op - dvi_fnt1 + 1u;
  return 0;
}

void read_page_definitions(reader& in, std::size_t postamble, std::vector<font_definition>& fonts) {
  in.move_to(0);
  in.skip(pre_fixed_bytes);
  // The byte after the fixed part is the length of the preamble's comment.
  in.skip(in.byte());
  while (in.ok() && in.at() < postamble) {
    const std::uint8_t op = in.byte();
    if (op >= dvi_fnt_def1 && op <= dvi_fnt_def4)
      add_once(fonts, read_definition(in, op - dvi_fnt_def1 + 1u));
    else if (op >= dvi_xxx1 && op <= dvi_xxx4)
      in.skip(in.number(op - dvi_xxx1 + 1u));
    else
      in.skip(parameter_bytes(op));
  }
}

std::optional<std::size_t> postamble_position(const std::vector<std::uint8_t>& bytes) {
  std::size_t end = bytes.size();
  while (end > 0 && bytes[end - 1] == dvi_trailer_filler) --end;
  // The length test comes first and keeps the subtractions below from wrapping. With 1000 bytes of
  // which 5 are filler, end is 995, the format byte is at 994 and the postamble's address at 990.
  if (end < min_trailer + 1 || bytes[end - 1] != dvi_format) return std::nullopt;
  reader in(bytes);
  in.move_to(end - 1 - min_trailer);
  const std::uint32_t post = in.number(4);
  if (post >= bytes.size() || bytes[post] != dvi_post) return std::nullopt;
  return post;
}

}  // namespace

std::optional<dvi_fonts> read_dvi_fonts(const std::vector<std::uint8_t>& bytes, bool with_page_definitions) {
  if (bytes.size() < 2 || bytes[0] != dvi_pre || bytes[1] != dvi_format) return std::nullopt;
  const std::optional<std::size_t> post = postamble_position(bytes);
  if (!post) return std::nullopt;
  dvi_fonts result;
  reader in(bytes);
  in.move_to(*post + 1 + 4 + 4 + 4);  // p, num, den
  result.dvi_mag = in.number(4);
  in.move_to(*post + 1 + post_header_bytes);
  // At the end of the data byte() gives 0, so ok() is tested before the command is judged.
  for (std::uint8_t op = in.byte(); in.ok() && op != dvi_post_post; op = in.byte()) {
    if (op < dvi_fnt_def1 || op > dvi_fnt_def4) return std::nullopt;
    add_once(result.fonts, read_definition(in, op - dvi_fnt_def1 + 1u));
  }
  if (!in.ok()) return std::nullopt;
  if (with_page_definitions) {
    read_page_definitions(in, *post, result.fonts);
    if (!in.ok()) return std::nullopt;
  }
  return result;
}

}  // namespace ninepin::fontmaker
