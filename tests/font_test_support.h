// Shared support of the font reader tests: byte builders, a font set up as the readers expect it, a row
// callback that records what a decoder hands over, and the gftype -i images used as glyph oracles.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/messages.h"
#include "core/run_context.h"
#include "fonts/font_files.h"
#include "fonts/font_library.h"
#include "fonts/font_table.h"
#include "fonts/gf_reader.h"
#include "fonts/pk_reader.h"
#include "fonts/pxl_reader.h"
#include "fonts/raster.h"
#include "platform/stream.h"
#include "state_support.h"
#include "test_support.h"

namespace ninepin::testing {

// Big-endian numbers and raw bytes, appended in file order.
class byte_string {
 public:
  byte_string& u8(std::uint32_t v) { return put(v, 1); }
  byte_string& u16(std::uint32_t v) { return put(v, 2); }
  byte_string& u24(std::uint32_t v) { return put(v, 3); }
  byte_string& u32(std::uint32_t v) { return put(v, 4); }
  byte_string& s8(std::int32_t v) { return put(static_cast<std::uint32_t>(v), 1); }
  byte_string& s16(std::int32_t v) { return put(static_cast<std::uint32_t>(v), 2); }
  byte_string& s32(std::int32_t v) { return put(static_cast<std::uint32_t>(v), 4); }
  byte_string& raw(std::initializer_list<int> list) {
    for (int b : list) data_.push_back(static_cast<std::uint8_t>(b));
    return *this;
  }
  byte_string& raw(const std::vector<std::uint8_t>& more) {
    data_.insert(data_.end(), more.begin(), more.end());
    return *this;
  }
  byte_string& text(const std::string& s) {
    data_.insert(data_.end(), s.begin(), s.end());
    return *this;
  }
  byte_string& fill(std::size_t n, int b) {
    data_.insert(data_.end(), n, static_cast<std::uint8_t>(b));
    return *this;
  }
  // Overwrites 4 bytes at a position already written.
  void patch_u32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      data_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  }
  std::size_t size() const { return data_.size(); }
  const std::vector<std::uint8_t>& data() const { return data_; }

 private:
  byte_string& put(std::uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) data_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  std::vector<std::uint8_t> data_;
};

// Nybbles packed two to a byte, high nybble first, the last byte padded with 0.
inline std::vector<std::uint8_t> nybbles(std::initializer_list<int> list) {
  std::vector<std::uint8_t> out;
  bool high = true;
  for (int n : list) {
    if (high) {
      out.push_back(static_cast<std::uint8_t>(n << 4));
    } else {
      out.back() = static_cast<std::uint8_t>(out.back() | n);
    }
    high = !high;
  }
  return out;
}

// Bits packed eight to a byte, most significant first, the last byte padded with 0; '1' or '*' is a set bit.
inline std::vector<std::uint8_t> bit_string(const std::string& bits) {
  std::vector<std::uint8_t> out;
  int n = 0;
  for (char ch : bits) {
    if (ch != '0' && ch != '1' && ch != '*' && ch != '.') continue;
    if (n % 8 == 0) out.push_back(0);
    if (ch == '1' || ch == '*') out.back() = static_cast<std::uint8_t>(out.back() | (0x80 >> (n % 8)));
    ++n;
  }
  return out;
}

// One row as raster words from a picture such as "..**.", '*' black.
inline std::vector<std::uint32_t> row_words_of(const std::string& picture) {
  std::vector<std::uint32_t> words((picture.size() + 31) / 32, 0);
  for (std::size_t k = 0; k < picture.size(); ++k)
    if (picture[k] == '*') words[k / 32] |= 0x80000000u >> (k % 32);
  return words;
}

// What a decoder handed over: the row numbers in call order and the words of each row.
struct handed_row {
  int code;
  int r;
  std::vector<std::uint32_t> words;
};

// A row callback that keeps every row handed over.
class row_recorder {
 public:
  explicit row_recorder(const raster_state&)
      : callback_([this](std::uint8_t c, std::int16_t r, std::span<const std::uint32_t> row) {
          rows_.push_back({c, r, std::vector<std::uint32_t>(row.begin(), row.end())});
        }) {}
  row_recorder(const row_recorder&) = delete;
  row_recorder& operator=(const row_recorder&) = delete;

  const row_callback* callback() const { return &callback_; }
  std::vector<handed_row>& rows() { return rows_; }

 private:
  row_callback callback_;
  std::vector<handed_row> rows_;
};

// The rows of one character as pictures ('*' black, '.' white), wp columns each, by row number.
inline std::vector<std::string> pictures_of(const std::vector<handed_row>& rows, int wp) {
  std::vector<std::string> out;
  for (const auto& row : rows) {
    std::string line;
    for (int k = 0; k < wp; ++k) {
      std::size_t w = static_cast<std::size_t>(k / 32);
      bool black = w < row.words.size() && (row.words[w] & (0x80000000u >> (k % 32))) != 0;
      line += black ? '*' : '.';
    }
    out.push_back(line);
  }
  return out;
}

inline std::vector<int> row_numbers_of(const std::vector<handed_row>& rows) {
  std::vector<int> out;
  for (const auto& row : rows) out.push_back(row.r);
  return out;
}

// A warning as it reaches the standard error stream while no DVI file is open.
inline std::string warning_text(const std::string& message) {
  return "\r\n" + message + "\r\n";
}

enum class backing { file, memory };

// The directory pass of a font file reader (read_pk_directory, read_gf_directory, read_pxl_directory).
using directory_reader = std::int16_t (*)(font_library& fonts, font_entry& font, stream& file);

// A font as the loading of a DVI file leaves it before the reader runs: a reset entry whose file is open as
// the library's font_file, in the objects of a run of its own. Every test starts from a fresh run.
class font_setup {
 public:
  explicit font_setup(const std::vector<std::uint8_t>& bytes, backing how = backing::file,
                      std::uint32_t checksum = 0, std::uint32_t scaled_size = 655360,
                      const std::string& file_name = "test.fnt") {
    if (how == backing::file) {
      dir_.emplace();
      path_ = *dir_ / file_name;
      write_file(path_, bytes);
      file_ = open_stream(path_.string(), "rb");
    } else {
      file_ = memory_stream(bytes);
    }
    set_up_font(checksum, scaled_size, file_name);
  }
  font_setup(const std::filesystem::path& path, std::uint32_t checksum, std::uint32_t scaled_size) {
    file_ = open_stream(path.string(), "rb");
    set_up_font(checksum, scaled_size, path.filename().string());
  }
  font_setup(const font_setup&) = delete;
  font_setup& operator=(const font_setup&) = delete;

  bool opened() const { return file_ != nullptr; }
  // Serves the font's file from `bytes` from now on, as if the file had changed since it was read.
  void replace_file(const std::vector<std::uint8_t>& bytes) {
    file_ = memory_stream(bytes);
    attach_file();
  }
  run_context& run() { return state_.run; }
  font_library& fonts() { return state_.fonts; }
  raster_state& rasters() { return state_.fonts.rasters; }
  font_entry& font() { return *font_; }
  char_entry& ch(int code) { return font_->chars.writable(static_cast<std::size_t>(code)); }
  stream& file() { return *file_; }

  // The reader's directory pass over the font's file.
  std::int16_t read(directory_reader reader) { return reader(fonts(), font(), file()); }
  // Runs `body` and gives what the run wrote to standard error meanwhile.
  std::string error_text_during(const std::function<void()>& body) { return state_.error_text_during(body); }
  // Decodes character `code`, adding the rows handed over to handed_rows().
  std::int16_t decode_recorded(decoder_routine decoder, int code) {
    return decoder(fonts(), font(), file(), static_cast<std::uint8_t>(code), recorder_.callback());
  }
  // Decodes character `code` without a row callback.
  std::int16_t decode_without_callback(decoder_routine decoder, int code) {
    return decoder(fonts(), font(), file(), static_cast<std::uint8_t>(code), nullptr);
  }
  // One character decoded: the rows handed over, in order.
  std::vector<handed_row> decode(decoder_routine decoder, int code) {
    handed_rows().clear();
    decode_recorded(decoder, code);
    return handed_rows();
  }
  // Every row handed over through decode_recorded and decode since the last decode.
  std::vector<handed_row>& handed_rows() { return recorder_.rows(); }

 private:
  void set_up_font(std::uint32_t checksum, std::uint32_t scaled_size, const std::string& file_name) {
    font_ = std::make_unique<font_entry>();
    font_->checksum = checksum;
    font_->scaled_size = scaled_size;
    font_->file_name = file_name;
    attach_file();
  }
  void attach_file() {
    fonts().files.font_file = file_.get();
    fonts().files.font_file_owner = font_.get();
    font_->font_stream = file_.get();
  }

  fresh_run state_;
  std::optional<temp_dir> dir_;  // only for a font served from a file; outlives the stream
  std::filesystem::path path_;
  stream_ptr file_;
  std::unique_ptr<font_entry> font_;
  row_recorder recorder_{state_.fonts.rasters};
};

// The result of a reader or decoder call, or the exit status of a run it ended.
struct call_result {
  bool ended_run = false;
  int value = 0;  // the routine's result, or the exit status when the run ended
};

inline call_result call_guarded(const std::function<std::int16_t()>& routine) {
  try {
    return {false, routine()};
  } catch (const run_end& end) {
    return {true, end.status};
  }
}

// Black pixels in METAFONT coordinates (m to the right, n upward).
using pixel_set = std::set<std::pair<int, int>>;

// The pixels of a decoded raster placed by its offsets: column k is m = k - xoffp, row r is n = yoffp - r.
inline pixel_set pixels_of(const char_entry& ch, const std::vector<handed_row>& rows) {
  pixel_set out;
  for (const auto& row : rows)
    for (int k = 0; k < ch.wp; ++k) {
      std::size_t w = static_cast<std::size_t>(k / 32);
      if (w < row.words.size() && (row.words[w] & (0x80000000u >> (k % 32))) != 0)
        out.insert({k - ch.xoffp, ch.yoffp - row.r});
    }
  return out;
}

// One character of a gftype -i listing: its black pixels and the corners gftype prints.
struct gftype_image {
  int min_m = 0;      // m of the leftmost printed column
  int max_n = 0;      // n of the top printed row
  int lowest_n = 0;   // n of the bottom printed row
  int max_ink_m = 0;  // m of the rightmost black pixel
  pixel_set black;
};

// Parses `gftype -i` output, then applies the corrections that image-faults.txt lists for it (characters
// whose printed image leaves out or adds pixels that the GF commands paint).
inline std::map<int, gftype_image> read_gftype_images(const std::string& oracle_name) {
  const auto dir = fixtures_dir / "oracle" / "gftype";
  std::map<int, gftype_image> images;
  std::istringstream in(read_file(dir / oracle_name));
  std::string line;
  const std::regex head(R"(^\d+: beginning of char (\d+)$)");
  const std::regex corner(R"(corner is at \((-?\d+),(-?\d+)\))");
  std::smatch match;
  while (std::getline(in, line)) {
    if (!std::regex_match(line, match, head)) continue;
    gftype_image& image = images[std::stoi(match[1])];
    std::getline(in, line);
    if (!std::regex_search(line, match, corner)) continue;  // an entirely blank character
    image.min_m = std::stoi(match[1]);
    image.max_n = std::stoi(match[2]) - 1;
    image.max_ink_m = image.min_m - 1;
    int row = 0;
    while (std::getline(in, line) && line.find("upper left corner") == std::string::npos) {
      for (std::size_t col = 0; col < line.size(); ++col)
        if (line[col] == '*') {
          int m = image.min_m + static_cast<int>(col);
          image.black.insert({m, image.max_n - row});
          image.max_ink_m = std::max(image.max_ink_m, m);
        }
      ++row;
    }
    if (std::regex_search(line, match, corner)) image.lowest_n = std::stoi(match[2]);
  }
  std::istringstream faults(read_file(dir / "image-faults.txt"));
  const std::regex point(R"((-?\d+),(-?\d+))");
  while (std::getline(faults, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string file, missing, extra;
    int code = 0;
    fields >> file >> code >> missing >> extra;
    if (file != oracle_name) continue;
    auto apply = [&](const std::string& list, bool add) {
      for (std::sregex_iterator it(list.begin(), list.end(), point), end; it != end; ++it) {
        std::pair<int, int> p{std::stoi((*it)[1]), std::stoi((*it)[2])};
        if (add) {
          images[code].black.insert(p);
        } else {
          images[code].black.erase(p);
        }
      }
    };
    apply(missing.substr(missing.find('=') + 1), true);
    apply(extra.substr(extra.find('=') + 1), false);
  }
  return images;
}

// The real fonts made by mf, gftopk and gf2pxl, and where their gftype images are.
struct real_font {
  const char* name;  // e.g. "121-cmr10"
  const char* gf;    // relative to tests/fixtures/fonts
  const char* pk;
  const char* pxl;  // the PXL twin, named by magnification number
  double dpi;       // the resolution the font was made for
  bool has_oracle;  // a gftype -i listing exists for it
};

inline void PrintTo(const real_font& f, std::ostream* os) {
  *os << f.name;
}

inline const real_font real_fonts[] = {
    {"121-cmr10", "121/cmr10.gf", "121/cmr10.pk", "603/cmr10.pxl", 120.6, true},
    {"121-cmex10", "121/cmex10.gf", "121/cmex10.pk", "603/cmex10.pxl", 120.6, true},
    {"145-cmr10", "145/cmr10.gf", "145/cmr10.pk", "723/cmr10.pxl", 144.6, true},
    {"121-cmbx10", "121/cmbx10.gf", "121/cmbx10.pk", "603/cmbx10.pxl", 120.6, false},
    {"121-cmmi10", "121/cmmi10.gf", "121/cmmi10.pk", "603/cmmi10.pxl", 120.6, false},
    {"121-cmmi7", "121/cmmi7.gf", "121/cmmi7.pk", "603/cmmi7.pxl", 120.6, false},
    {"121-cmr7", "121/cmr7.gf", "121/cmr7.pk", "603/cmr7.pxl", 120.6, false},
    {"121-cmsy10", "121/cmsy10.gf", "121/cmsy10.pk", "603/cmsy10.pxl", 120.6, false},
    {"121-cmti10", "121/cmti10.gf", "121/cmti10.pk", "603/cmti10.pxl", 120.6, false},
    {"250-cmr10", "250/cmr10.gf", "250/cmr10.pk", "1250/cmr10.pxl", 250.0, false},
};

inline std::vector<real_font> fonts_with_oracle() {
  std::vector<real_font> out;
  for (const auto& f : real_fonts)
    if (f.has_oracle) out.push_back(f);
  return out;
}

// Names parameterised cases after the font, e.g. 121_cmr10.
struct font_name {
  std::string operator()(const ::testing::TestParamInfo<real_font>& info) const {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
  }
};

inline std::filesystem::path font_fixture(const char* relative) {
  return fixtures_dir / "fonts" / relative;
}

// DVI units to pixels at `dpi` under TeX's usual num/den (1 DVI unit = 2^-16 point) and magnification 1000.
inline double pixels_per_dvi_unit_at(double dpi) {
  return dpi / (72.27 * 65536.0);
}

// Design sizes of the fonts above, in DVI units: a font used at its design size has scaled_size = design
// size.
inline std::uint32_t design_size_of(const std::string& name) {
  return name.find("cmr7") != std::string::npos || name.find("cmmi7") != std::string::npos ? 7u * 65536u
                                                                                           : 10u * 65536u;
}

// What the decoder under test must do with the bits past a character's width: GF and PK build their rows and
// keep them white; PXL copies its rows from the file as they stand.
enum class row_padding { white, as_stored };

// The protocol a decoder keeps whatever its file says: rows within 0..hp-1, as many words as the width
// needs (row_words set to match) and within the row buffer, nothing set past the character's width.
inline row_callback checked_row_callback(font_setup& setup, row_padding padding) {
  return [&setup, padding](std::uint8_t c, std::int16_t r, std::span<const std::uint32_t> row) {
    const char_entry& ch = setup.ch(c);
    const raster_state& rasters = setup.rasters();
    EXPECT_GE(r, 0) << "code " << int{c};
    EXPECT_LT(r, ch.hp) << "code " << int{c};
    EXPECT_EQ(rasters.row_words, raster_row_words(ch.wp)) << "code " << int{c};
    EXPECT_LE(rasters.row_words, row_buffer_words) << "code " << int{c};
    EXPECT_EQ(row.size(), static_cast<std::size_t>(raster_row_words(ch.wp))) << "code " << int{c};
    int used = ch.wp % 32;
    if (padding == row_padding::white && used != 0 && !row.empty()) {
      EXPECT_EQ(row.back() & (0xffffffffu >> used), 0u) << "code " << int{c};
    }
  };
}

// Decodes every character of the font in `setup` with the protocol checks of checked_row_callback; false when
// a fatal error ended the run.
inline bool decode_all_checked(font_setup& setup, decoder_routine decoder, row_padding padding) {
  const row_callback check = checked_row_callback(setup, padding);
  for (int code = 0; code < 256; ++code) {
    setup.rasters().row_buffer.fill(0);
    call_result decoded = call_guarded([&] {
      return decoder(setup.fonts(), setup.font(), setup.file(), static_cast<std::uint8_t>(code), &check);
    });
    if (decoded.ended_run) {
      EXPECT_EQ(decoded.value, 1);
      return false;
    }
    EXPECT_TRUE(decoded.value == 0 || decoded.value == -1);
    std::size_t words = static_cast<std::size_t>(raster_row_words(setup.ch(code).wp));
    for (std::size_t w = words; w < setup.rasters().row_buffer.size(); ++w)
      EXPECT_EQ(setup.rasters().row_buffer[w], 0u) << "code " << code << " wrote word " << w;
  }
  return true;
}

// Reads a font from `bytes` and decodes every character it lists, checking the decoder protocol on every row
// and that no word past the character's row was written; a fatal error ends the attempt as it ends a run.
inline void read_and_decode_all(const std::vector<std::uint8_t>& bytes, backing how, directory_reader reader,
                                decoder_routine decoder, row_padding padding) {
  font_setup setup(bytes, how);
  call_result read = call_guarded([&] { return setup.read(reader); });
  if (read.ended_run) {
    EXPECT_EQ(read.value, 1);
    return;
  }
  EXPECT_TRUE(read.value == 0 || read.value == -1);
  decode_all_checked(setup, decoder, padding);
}

// Reads the whole font, then decodes every character from `cut`: a file that changed after it was read.
inline void decode_all_from_cut(const std::vector<std::uint8_t>& whole, const std::vector<std::uint8_t>& cut,
                                directory_reader reader, decoder_routine decoder, row_padding padding) {
  font_setup setup(whole, backing::memory);
  call_result read = call_guarded([&] { return setup.read(reader); });
  ASSERT_FALSE(read.ended_run);
  ASSERT_EQ(read.value, 0);
  setup.replace_file(cut);
  decode_all_checked(setup, decoder, padding);
}

// The damage sweeps that every reader meets, over one fixture font. Each stops at the first failure.

// Calls check(whole, cut, length) with the fixture font cut at every length, stopping at the first failure.
template <class Check>
void for_each_cut(const char* fixture, Check check) {
  auto whole = file_bytes(font_fixture(fixture));
  ASSERT_GT(whole.size(), 1000u);
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    check(whole, cut, length);
    if (::testing::Test::HasFailure()) return;
  }
}

// Cut at every length, from memory and (every fifth length) from a file: every call returns or ends the run,
// and the row protocol holds.
inline void sweep_truncations(const char* fixture, directory_reader reader, decoder_routine decoder,
                              row_padding padding = row_padding::white) {
  for_each_cut(fixture, [&](const std::vector<std::uint8_t>&, const std::vector<std::uint8_t>& cut,
                            std::size_t length) {
    read_and_decode_all(cut, backing::memory, reader, decoder, padding);
    if (length % 5 == 0) read_and_decode_all(cut, backing::file, reader, decoder, padding);
  });
}

// Read whole, then cut at every length before the characters are decoded: they run into the end of the file.
inline void sweep_cuts_after_reading(const char* fixture, directory_reader reader, decoder_routine decoder,
                                     row_padding padding = row_padding::white) {
  for_each_cut(fixture, [&](const std::vector<std::uint8_t>& whole, const std::vector<std::uint8_t>& cut,
                            std::size_t) { decode_all_from_cut(whole, cut, reader, decoder, padding); });
}

// Every byte flipped with each of the masks in turn.
inline void sweep_flipped_bytes(const char* fixture, const std::vector<int>& masks, directory_reader reader,
                                decoder_routine decoder, row_padding padding = row_padding::white) {
  auto whole = file_bytes(font_fixture(fixture));
  ASSERT_GT(whole.size(), 1000u);
  for (std::size_t at = 0; at < whole.size(); ++at)
    for (int mask : masks) {
      std::vector<std::uint8_t> bytes = whole;
      bytes[at] = static_cast<std::uint8_t>(bytes[at] ^ mask);
      read_and_decode_all(bytes, backing::memory, reader, decoder, padding);
      if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace ninepin::testing
