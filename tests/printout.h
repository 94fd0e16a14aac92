// Reads ninepin's printer output back into pixels: the printed rows from the top of the page, one column per
// graphics dot. Only what ninepin writes is understood; anything else fails the test that reads it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ninepin::testing {

struct printed_page {
  // rows[k] is printed row k from the top (page row k + 1 of the page image), 512 columns.
  std::vector<std::vector<bool>> rows;
  bool dot(int column, int row) const {
    return row >= 0 && row < static_cast<int>(rows.size()) && column >= 0 && column < 512 &&
           rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  }
  int ink() const {
    int n = 0;
    for (const auto& row : rows)
      for (bool b : row) n += b;
    return n;
  }
};

inline std::vector<printed_page> read_printout(const std::string& bytes) {
  std::vector<printed_page> pages;
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes.at(k)); };
  while (i < bytes.size()) {
    EXPECT_EQ(bytes.compare(i, 3, "\x1b\x33\x18"), 0) << "page start at " << i;
    i += 3;
    printed_page page;
    for (;;) {
      if (bytes.compare(i, 3, "\x1b\x32\x0c") == 0) {
        i += 3;
        break;
      }
      std::vector<std::vector<bool>> band(8, std::vector<bool>(512, false));
      std::size_t column = 0;
      while (bytes.compare(i, 2, "\r\n") != 0) {
        if (at(i) == ' ') {
          column += 6;
          ++i;
          continue;
        }
        if (bytes.compare(i, 3, std::string("\x1b\x2a\x00", 3)) != 0) {
          ADD_FAILURE() << "unexpected byte " << int(at(i)) << " at " << i;
          return pages;
        }
        std::size_t n = at(i + 3) + 256u * at(i + 4);
        i += 5;
        for (std::size_t k = 0; k < n; ++k, ++column)
          for (int pin = 0; pin < 8; ++pin)
            if (column < 512 && (at(i + k) & (0x80 >> pin)))
              band[static_cast<std::size_t>(pin)][column] = true;
        i += n;
      }
      i += 2;
      page.rows.insert(page.rows.end(), band.begin(), band.end());
    }
    pages.push_back(page);
  }
  return pages;
}

}  // namespace ninepin::testing
