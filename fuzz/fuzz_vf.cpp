// Fuzzes virtual fonts: the VF reader, which must read nothing beyond the bytes and accept only packets of
// whole commands; then a page that sets every character of the font, carried out through its packets, with
// the fixture fonts as the real ones. A packet may name cmr10, the fuzzed font itself, or the same bytes
// under the names fuzzvf2 to fuzzvf5, so that the characters of one file can be made of each other's four
// fonts deep, as five files of a bomb are (tests/fixtures/fuzz/vf/bomb.vf). No outside program is run.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/translate.h"
#include "fonts/vf_reader.h"
#include "platform/console.h"
#include "platform/stream.h"

namespace {

namespace fs = std::filesystem;

void check_packets(const ninepin::virtual_font& font) {
  for (const auto& ch : font.characters) {
    if (!ch) continue;
    if (ch->packet_start + ch->packet_length > font.bytes.size()) __builtin_trap();
    std::size_t at = ch->packet_start;
    const std::size_t end = ch->packet_start + ch->packet_length;
    while (at < end) {
      const auto rest = ninepin::packet_command_length(font.bytes[at], &font.bytes[at] + 1, end - at - 1);
      if (!rest || *rest > end - at - 1) __builtin_trap();
      at += 1 + *rest;
    }
  }
}

void put(std::vector<std::uint8_t>& b, std::uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void define_font(std::vector<std::uint8_t>& b) {
  const std::string name = "fuzzvf";
  b.push_back(243);
  put(b, 0, 1);
  put(b, 0, 4);
  put(b, 655360, 4);
  put(b, 655360, 4);
  put(b, 0, 1);
  put(b, static_cast<std::uint32_t>(name.size()), 1);
  b.insert(b.end(), name.begin(), name.end());
}

// One page setting codes 0..255 of font fuzzvf.
std::vector<std::uint8_t> page_of_every_character() {
  std::vector<std::uint8_t> b = {247, 2};
  put(b, 25400000, 4);
  put(b, 473628672, 4);
  put(b, 1000, 4);
  b.push_back(0);
  const std::size_t bop = b.size();
  b.push_back(139);
  for (int i = 0; i < 10; ++i) put(b, 0, 4);
  put(b, 0xffffffff, 4);
  b.push_back(171);
  for (int c = 0; c < 256; ++c) {
    if (c >= 128) b.push_back(128);
    b.push_back(static_cast<std::uint8_t>(c));
  }
  b.push_back(140);
  const std::size_t post = b.size();
  b.push_back(248);
  put(b, static_cast<std::uint32_t>(bop), 4);
  put(b, 25400000, 4);
  put(b, 473628672, 4);
  put(b, 1000, 4);
  put(b, 0, 4);
  put(b, 0, 4);
  put(b, 1, 2);
  put(b, 1, 2);
  define_font(b);
  b.push_back(249);
  put(b, static_cast<std::uint32_t>(post), 4);
  b.push_back(2);
  for (int i = 0; i < 4; ++i) b.push_back(223);
  return b;
}

// A font directory of the fuzzer's own, outside the directory it runs in: the fixture fonts and the VF file.
const fs::path& font_directory() {
  static const fs::path directory = [] {
    std::string pattern = (fs::temp_directory_path() / "ninepin-fuzz-vf-XXXXXX").string();
    const fs::path made = mkdtemp(pattern.data());
    fs::copy(NINEPIN_FONTS, made, fs::copy_options::recursive);
    fs::create_directories(made / "vf");
    std::atexit([] { fs::remove_all(font_directory()); });
    return made;
  }();
  return directory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  const ninepin::vf_reading reading = ninepin::read_virtual_font(bytes);
  if (!reading.font) return 0;
  check_packets(*reading.font);
  for (const char* name : {"fuzzvf", "fuzzvf2", "fuzzvf3", "fuzzvf4", "fuzzvf5"})
    std::ofstream(font_directory() / "vf" / (std::string(name) + ".vf"), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const std::vector<std::uint8_t> dvi = page_of_every_character();
  ninepin::captured_text console;
  ninepin::memory_sink printer;
  ninepin::translation_io io{&console, &dvi, nullptr, &printer};
  io.outside_programs = false;
  ninepin::translate({"ninepin", "-q", "-l", "-eTEXFONTS=" + font_directory().string() + "/", "f.dvi"}, io);
  return 0;
}
