// Fuzzes the VF reader: whatever the bytes, it reads nothing beyond them, and every packet it accepts is made
// of whole commands that end where the packet ends.
#include <cstdint>
#include <vector>

#include "fonts/vf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ninepin;
  const vf_reading reading = read_virtual_font(std::vector<std::uint8_t>(data, data + size));
  if (!reading.font) return 0;
  const virtual_font& font = *reading.font;
  for (const auto& ch : font.characters) {
    if (!ch) continue;
    if (ch->packet_start + ch->packet_length > font.bytes.size()) __builtin_trap();
    std::size_t at = ch->packet_start;
    const std::size_t end = ch->packet_start + ch->packet_length;
    while (at < end) {
      const auto rest = packet_command_length(font.bytes[at], &font.bytes[at] + 1, end - at - 1);
      if (!rest || *rest > end - at - 1) __builtin_trap();
      at += 1 + *rest;
    }
  }
  return 0;
}
