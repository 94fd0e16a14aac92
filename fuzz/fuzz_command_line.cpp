// Fuzzes the command line: the input, split at blanks into words, is given to a whole run on a small DVI file
// held in memory, after the switches that keep the run from writing files (-l) and that find the fixture
// fonts. A -f name is kept to letters, digits, dots and dashes and looked up among the fixture substitution
// files, so that no input can make the run read a device or a file without end.
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "driver/translate.h"
#include "platform/console.h"
#include "platform/stream.h"

namespace {

// Every word is a switch or another run on the DVI file: a few dozen are plenty.
constexpr std::size_t max_words = 24;

const std::vector<std::uint8_t>& dvi_file() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::ifstream in(NINEPIN_DVI, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

bool is_substitution_switch(const std::string& word) {
  return word.size() > 2 && word[0] == '-' && (word[1] == 'f' || word[1] == 'F');
}

std::string confined_substitution_switch(const std::string& word) {
  std::string name;
  for (unsigned char c : std::string_view(word).substr(2))
    if (std::isalnum(c) || c == '.' || c == '-') name += static_cast<char>(c);
  return word.substr(0, 2) + NINEPIN_SUBSTITUTIONS "/" + name;
}

std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size() && words.size() < max_words) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    std::size_t end = at;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    if (end > at) words.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> words = {"ninepin", "-l", "-eTEXFONTS=" NINEPIN_FONTS "/"};
  for (std::string& word : split_words(text))
    words.push_back(is_substitution_switch(word) ? confined_substitution_switch(word) : std::move(word));
  words.emplace_back("text.dvi");
  ninepin::captured_text console;
  ninepin::memory_sink printer;
  ninepin::translation_io io{&console, &dvi_file(), nullptr, &printer};
  io.outside_programs = false;
  ninepin::translate(words, io);
  return 0;
}
