// Small builders for printer streams in tests, so that a case reads like the bytes it sends.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace ninepin_view::testing {

using bytes = std::vector<uint8_t>;

inline bytes operator+(bytes a, const bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline bytes zeros(std::size_t n) {
  return bytes(n, 0);
}

inline bytes text(const std::string& s) {
  return bytes(s.begin(), s.end());
}

// A graphics command with its two-byte count: `command` is the bytes before the count, for example
// {0x1B, '*', 0} or {0x1B, 'K'}.
inline bytes graphics(bytes command, const bytes& data) {
  command.push_back(static_cast<uint8_t>(data.size() % 256));
  command.push_back(static_cast<uint8_t>(data.size() / 256));
  return command + data;
}

inline bytes esc_star(uint8_t mode, const bytes& data) {
  return graphics({0x1B, '*', mode}, data);
}

inline const bytes cr_lf{0x0D, 0x0A};
inline const bytes form_feed{0x0C};
inline const bytes page_start{0x1B, 0x33, 0x18};  // ESC 3 24: one band of 8/72 inch per line
inline const bytes page_end{0x1B, 0x32, 0x0C};    // ESC 2, FF

}  // namespace ninepin_view::testing
