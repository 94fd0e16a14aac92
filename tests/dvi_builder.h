// Builds DVI files byte by byte, so that each test case states its commands in a few lines.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/message_hold.h"

namespace ninepin::testing {

// Assembles a DVI file in memory, command by command, in one growing vector of bytes. Constructing
// a dvi_builder writes the preamble, chained calls append the pages, and finish() adds the
// postamble with its font definitions and the trailer. bop() records the offset of the latest page
// and counts pages, and the next bop() and the postamble write these out, so pages are appended in
// file order. Commands are not checked for balance or range, so a test can also build an invalid
// file.
struct font_def {
  font_def(std::uint32_t k_ = 0, std::uint32_t checksum_ = 0, std::uint32_t scaled_ = 655360,
           std::uint32_t design_ = 655360, std::string area_ = "", std::string name_ = "cmr10")
      : k(k_),
        checksum(checksum_),
        scaled(scaled_),
        design(design_),
        area(std::move(area_)),
        name(std::move(name_)) {}
  std::uint32_t k;  // font number
  std::uint32_t checksum;
  std::uint32_t scaled;  // DVI units; 655360 is 10pt
  std::uint32_t design;
  // At most 255 bytes, as is the name: define() writes each length in a single byte.
  std::string area;
  std::string name;
};

// TeX's units: 10^-7 metre per DVI unit written as num / den.
inline constexpr std::uint32_t tex_num = 25400000;
// This is 7227 * 65536, so one DVI unit is one scaled point.
inline constexpr std::uint32_t tex_den = 473628672;

class dvi_builder {
 public:
  // Writes 15 bytes with an empty comment, so a first bop() directly after it stands at offset 15.
  explicit dvi_builder(std::uint32_t mag = 1000, std::uint8_t format = 2) {
    op(247);
    op(format);
    u(4, tex_num);
    u(4, tex_den);
    u(4, mag);
    op(0);
  }

  dvi_builder& op(std::uint8_t byte) {
    bytes_.push_back(byte);
    return *this;
  }
  // Big-endian, keeping the low n bytes, with n from 1 to 4: u(2, 0x1234) appends 0x12, then 0x34.
  dvi_builder& u(int n, std::uint32_t value) {
    for (int i = n - 1; i >= 0; --i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return *this;
  }
  dvi_builder& s(int n, std::int32_t value) { return u(n, static_cast<std::uint32_t>(value)); }
  dvi_builder& text(const std::string& t) {
    bytes_.insert(bytes_.end(), t.begin(), t.end());
    return *this;
  }

  dvi_builder& bop(page_counters counters = {}) {
    std::int32_t here = static_cast<std::int32_t>(bytes_.size());
    op(139);
    for (std::int32_t c : counters) s(4, c);
    // Written before last_bop_ is updated, so the page points back to the one before it: -1 on the
    // first page, then 15 if that page began there.
    s(4, last_bop_);
    last_bop_ = here;
    ++pages_;
    return *this;
  }
  dvi_builder& eop() { return op(140); }
  dvi_builder& set_char(std::uint8_t c) { return op(c); }
  // The operand's size picks the opcode: n = 1 gives 128 and n = 4 gives 131. The other commands
  // that take n work alike.
  dvi_builder& set(int n, std::uint32_t code) { return op(static_cast<std::uint8_t>(127 + n)).u(n, code); }
  dvi_builder& put(int n, std::uint32_t code) { return op(static_cast<std::uint8_t>(132 + n)).u(n, code); }
  dvi_builder& set_rule(std::int32_t a, std::int32_t b) { return op(132).s(4, a).s(4, b); }
  dvi_builder& put_rule(std::int32_t a, std::int32_t b) { return op(137).s(4, a).s(4, b); }
  dvi_builder& push() { return op(141); }
  dvi_builder& pop() { return op(142); }
  // The distance must fit in n signed bytes, or its high bytes are lost.
  dvi_builder& right(std::int32_t a, int n = 4) { return op(static_cast<std::uint8_t>(142 + n)).s(n, a); }
  dvi_builder& w(std::int32_t a, int n = 4) { return op(static_cast<std::uint8_t>(147 + n)).s(n, a); }
  dvi_builder& w0() { return op(147); }
  dvi_builder& x(std::int32_t a, int n = 4) { return op(static_cast<std::uint8_t>(152 + n)).s(n, a); }
  dvi_builder& x0() { return op(152); }
  dvi_builder& down(std::int32_t a, int n = 4) { return op(static_cast<std::uint8_t>(156 + n)).s(n, a); }
  dvi_builder& y(std::int32_t a, int n = 4) { return op(static_cast<std::uint8_t>(161 + n)).s(n, a); }
  dvi_builder& y0() { return op(161); }
  dvi_builder& z(std::int32_t a, int n = 4) { return op(static_cast<std::uint8_t>(166 + n)).s(n, a); }
  dvi_builder& z0() { return op(166); }
  // One-byte form for fonts 0 to 63; from 64 on the opcode would run into those of fnt().
  dvi_builder& fnt_num(std::uint8_t k) { return op(static_cast<std::uint8_t>(171 + k)); }
  dvi_builder& fnt(int n, std::uint32_t k) { return op(static_cast<std::uint8_t>(234 + n)).u(n, k); }
  // The length takes n bytes, so a text over 255 bytes needs n = 2 or more.
  dvi_builder& special(const std::string& t, int n = 1) {
    return op(static_cast<std::uint8_t>(238 + n)).u(n, static_cast<std::uint32_t>(t.size())).text(t);
  }
  dvi_builder& define(const font_def& f, int n = 1) {
    op(static_cast<std::uint8_t>(242 + n)).u(n, f.k).u(4, f.checksum).u(4, f.scaled).u(4, f.design);
    // Both lengths come before both strings, as a reader needs them to split area from name.
    op(static_cast<std::uint8_t>(f.area.size())).op(static_cast<std::uint8_t>(f.name.size()));
    return text(f.area).text(f.name);
  }

  // The postamble's parameters up to its font definitions; gives the postamble's offset for the trailer.
  std::uint32_t postamble_head(std::uint16_t max_stack = 10, int total_pages = -1, std::uint32_t mag = 1000) {
    // Taken before the opcode is appended, because the trailer must point at the postamble's first
    // byte.
    auto post = static_cast<std::uint32_t>(bytes_.size());
    op(248).s(4, last_bop_).u(4, tex_num).u(4, tex_den).u(4, mag).u(4, 0).u(4, 0);
    u(2, max_stack).u(2, static_cast<std::uint32_t>(total_pages < 0 ? pages_ : total_pages));
    return post;
  }
  // post_post, the postamble's offset, the identification byte and the filler.
  std::vector<std::uint8_t> trailer(std::uint32_t post, int fill = 4, std::uint8_t id = 2) {
    op(249).u(4, post).op(id);
    for (int i = 0; i < fill; ++i) op(223);
    // Returns a copy, so the builder keeps its own bytes.
    return bytes_;
  }
  // The postamble with these font definitions, then the trailer. total_pages < 0 writes the real count.
  std::vector<std::uint8_t> finish(const std::vector<font_def>& fonts = {}, std::uint16_t max_stack = 10,
                                   int total_pages = -1, std::uint32_t mag = 1000) {
    // The constructor's mag is not kept: for a preamble and postamble that agree, pass the same
    // value here.
    std::uint32_t post = postamble_head(max_stack, total_pages, mag);
    for (const font_def& f : fonts) define(f);
    return trailer(post);
  }

  // Open to changes in place; inserting or removing bytes would shift pages away from the offsets
  // already written.
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  std::int32_t last_bop() const { return last_bop_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::int32_t last_bop_ = -1;
  int pages_ = 0;
};

}  // namespace ninepin::testing
