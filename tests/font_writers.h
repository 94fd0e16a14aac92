// Font files written piece by piece for the reader tests: PK packets, GF commands with their postamble and
// locators, and PXL rasters with their directory and trailer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "font_test_support.h"

namespace ninepin::testing {

constexpr std::uint32_t hppp_120_6 = 109362;  // 120.6 dpi: 120.6 / 72.27 pixels per point, times 65536

// The fields of one character packet.
struct pk_glyph {
  int code = 65;
  int dyn_f = 13;
  bool black_first = false;
  std::uint32_t tfm = 0x080000;  // half the design size
  std::int32_t dx = 0;           // long form only (the short forms give dm)
  std::int32_t dy = 0;           // long form only
  std::uint32_t dm = 5;          // short forms: escapement in pixels
  std::uint32_t w = 4;
  std::uint32_t h = 1;
  std::int32_t hoff = 0;
  std::int32_t voff = 0;
  std::vector<std::uint8_t> raster;
  std::size_t padding = 0;  // bytes after the raster that the packet length still covers
};

// A PK file written packet by packet; each packet method gives the position of its flag byte.
class pk_writer {
 public:
  explicit pk_writer(std::uint32_t checksum = 0, const std::string& comment = "ninepin test") {
    b_.raw({247, 89}).u8(static_cast<std::uint32_t>(comment.size())).text(comment);
    b_.u32(10u << 20).u32(checksum).u32(hppp_120_6).u32(hppp_120_6);
  }
  std::size_t short_packet(const pk_glyph& g) {
    std::size_t at = b_.size();
    std::uint32_t pl = 8 + static_cast<std::uint32_t>(g.raster.size() + g.padding);
    b_.u8(flag(g) | (pl >> 8)).u8(pl & 0xff).u8(static_cast<std::uint32_t>(g.code));
    b_.u24(g.tfm).u8(g.dm).u8(g.w).u8(g.h).s8(g.hoff).s8(g.voff);
    body(g);
    return at;
  }
  std::size_t extended_packet(const pk_glyph& g) {
    std::size_t at = b_.size();
    std::uint32_t pl = 13 + static_cast<std::uint32_t>(g.raster.size() + g.padding);
    b_.u8(flag(g) | 4 | (pl >> 16)).u16(pl & 0xffff).u8(static_cast<std::uint32_t>(g.code));
    b_.u24(g.tfm).u16(g.dm).u16(g.w).u16(g.h).s16(g.hoff).s16(g.voff);
    body(g);
    return at;
  }
  std::size_t long_packet(const pk_glyph& g, std::uint32_t code) {
    std::size_t at = b_.size();
    std::uint32_t pl = 28 + static_cast<std::uint32_t>(g.raster.size() + g.padding);
    b_.u8(flag(g) | 7).u32(pl).u32(code);
    b_.u32(g.tfm).s32(g.dx).s32(g.dy).u32(g.w).u32(g.h).s32(g.hoff).s32(g.voff);
    body(g);
    return at;
  }
  pk_writer& raw(std::initializer_list<int> bytes) {
    b_.raw(bytes);
    return *this;
  }
  std::vector<std::uint8_t> finish(bool with_post = true) {
    if (with_post) b_.u8(245);
    return b_.data();
  }

 private:
  static std::uint32_t flag(const pk_glyph& g) {
    return static_cast<std::uint32_t>(g.dyn_f * 16 + (g.black_first ? 8 : 0));
  }
  void body(const pk_glyph& g) {
    b_.raw(g.raster);
    b_.fill(g.padding, 0);
  }
  byte_string b_;
};

// A file of one packet, in the short form where the fields fit it.
inline std::vector<std::uint8_t> one_packet_file(const pk_glyph& g) {
  pk_writer w;
  if (g.w < 256 && g.h < 256 && g.raster.size() + g.padding < 1000) {
    w.short_packet(g);
  } else {
    w.extended_packet(g);
  }
  return w.finish();
}

// A box in GF coordinates.
struct gf_box {
  std::int32_t min_m, max_m, min_n, max_n;
};

// A GF file written command by command; finish() appends the postamble with the locators and the trailer.
class gf_writer {
 public:
  gf_writer() { b_.raw({247, 131, 4}).text("test"); }
  std::size_t position() const { return b_.size(); }
  std::size_t boc(std::uint32_t code, std::int32_t back_pointer, gf_box box) {
    std::size_t at = b_.size();
    b_.u8(67).u32(code).s32(back_pointer).s32(box.min_m).s32(box.max_m).s32(box.min_n).s32(box.max_n);
    return at;
  }
  std::size_t boc1(std::uint32_t code, std::uint32_t del_m, std::uint32_t max_m, std::uint32_t del_n,
                   std::uint32_t max_n) {
    std::size_t at = b_.size();
    b_.u8(68).u8(code).u8(del_m).u8(max_m).u8(del_n).u8(max_n);
    return at;
  }
  gf_writer& raw(const std::vector<std::uint8_t>& bytes) {
    b_.raw(bytes);
    return *this;
  }
  gf_writer& eoc() {
    b_.u8(69);
    return *this;
  }
  // A character: boc (back pointer -1), its commands, eoc, and a char_loc0 locator with dm = wp.
  std::size_t character(int code, gf_box box, const std::vector<std::uint8_t>& commands) {
    std::size_t at = boc(static_cast<std::uint32_t>(code), -1, box);
    raw(commands).eoc();
    char_loc0(code, 5, 0x100000, at);
    return at;
  }
  gf_writer& char_loc(int code, std::int32_t dx, std::int32_t dy, std::uint32_t w, std::size_t p) {
    locators_.u8(245)
        .u8(static_cast<std::uint32_t>(code))
        .s32(dx)
        .s32(dy)
        .u32(w)
        .s32(static_cast<std::int32_t>(p));
    return *this;
  }
  gf_writer& char_loc0(int code, std::uint32_t dm, std::uint32_t w, std::size_t p) {
    locators_.u8(246).u8(static_cast<std::uint32_t>(code)).u8(dm).u32(w).s32(static_cast<std::int32_t>(p));
    return *this;
  }
  gf_writer& locator_bytes(std::initializer_list<int> bytes) {
    locators_.raw(bytes);
    return *this;
  }
  std::vector<std::uint8_t> finish(std::uint32_t checksum = 0, std::size_t trailer_bytes = 4) {
    std::size_t post = b_.size();
    b_.u8(248).u32(0).u32(10u << 20).u32(checksum).u32(hppp_120_6).u32(hppp_120_6);
    b_.s32(-3).s32(40).s32(-10).s32(30);
    b_.raw(locators_.data()).u8(249).u32(static_cast<std::uint32_t>(post)).u8(131).fill(trailer_bytes, 223);
    return b_.data();
  }

 private:
  byte_string b_;
  byte_string locators_;
};

inline std::vector<std::uint8_t> cmds(std::initializer_list<int> bytes) {
  std::vector<std::uint8_t> out;
  for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

// A file with one ordinary character, code 7, 8 x 4 pixels.
inline std::vector<std::uint8_t> one_gf_character_file(std::uint32_t checksum = 0,
                                                       std::size_t trailer_bytes = 4) {
  gf_writer w;
  w.character(7, {0, 7, 0, 3}, cmds({0, 8}));
  return w.finish(checksum, trailer_bytes);
}

// One directory entry and its raster.
struct pxl_glyph {
  int code = 0;
  std::uint32_t wp = 0, hp = 0;
  std::int32_t xoff = 0, yoff = 0;
  std::uint32_t tfm = 0;
  std::vector<std::uint32_t> words;  // hp rows of (wp + 31) / 32 words
  std::int64_t address = -1;         // word address to store; -1: where the words were written
};

// A PXL file: 1001, the rasters, the directory, the trailer.
inline std::vector<std::uint8_t> pxl_file(const std::vector<pxl_glyph>& glyphs, std::uint32_t checksum = 0,
                                          int directory_entries = 128, std::uint32_t mag = 603,
                                          std::uint32_t design_size = 10u << 20) {
  byte_string b;
  b.u32(1001);
  std::vector<std::uint32_t> addresses(256, 0);
  std::vector<const pxl_glyph*> by_code(256, nullptr);
  for (const auto& g : glyphs) {
    by_code[static_cast<std::size_t>(g.code)] = &g;
    addresses[static_cast<std::size_t>(g.code)] =
        g.address >= 0 ? static_cast<std::uint32_t>(g.address) : static_cast<std::uint32_t>(b.size() / 4);
    for (std::uint32_t w : g.words) b.u32(w);
  }
  std::uint32_t directory = static_cast<std::uint32_t>(b.size() / 4);
  for (int code = 0; code < directory_entries; ++code) {
    const pxl_glyph* g = by_code[static_cast<std::size_t>(code)];
    if (g == nullptr) {
      b.fill(16, 0);
      continue;
    }
    b.u16(g->wp)
        .u16(g->hp)
        .s16(g->xoff)
        .s16(g->yoff)
        .u32(addresses[static_cast<std::size_t>(code)])
        .u32(g->tfm);
  }
  b.u32(checksum).u32(mag).u32(design_size).u32(directory).u32(1001);
  return b.data();
}

inline pxl_glyph pxl_char(int code, std::uint32_t wp, std::uint32_t hp, std::vector<std::uint32_t> words) {
  pxl_glyph g;
  g.code = code, g.wp = wp, g.hp = hp, g.words = std::move(words);
  return g;
}

}  // namespace ninepin::testing
