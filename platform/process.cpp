/*
 * Reads the environment, sets how the process takes SIGPIPE, and words the reason for refusing a
 * name.
 */
#include "platform/process.h"

#include <csignal>
#include <cstdlib>

namespace ninepin {

// An unset variable gives nullopt, one set to nothing an empty string.
std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void ignore_broken_pipes() {
  // Holds for the whole process, and programs it starts inherit it.
  std::signal(SIGPIPE, SIG_IGN);
}

namespace {

bool safe_name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '+';
}

// Space, control and non-ASCII bytes are shown in hex: a space becomes byte \x20. The unsigned
// cast keeps the index into digits from going negative.
std::string shown_character(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte > ' ' && byte < 0x7f) return std::string("\"") + c + "\"";
  const char digits[] = "0123456789abcdef";
  return std::string("byte \\x") + digits[byte >> 4] + digits[byte & 0xf];
}

}  // namespace

// The particular faults are tested first, so that "a/b" is reported as a directory and not merely
// as a character that is not taken.
std::string refused_name_reason(std::string_view name) {
  if (name.empty()) return "an empty font name";
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
    return "a font name with a directory in it";
  if (name.find("..") != std::string_view::npos) return "a font name with \"..\" in it";
  if (name.front() == '-') return "a font name that starts with \"-\"";
  if (name.front() == '.') return "a font name that starts with \".\"";
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < ' ' || byte == 0x7f) return "a font name with a control character in it";
  }
  for (char c : name)
    if (!safe_name_character(c))
      return "a font name with " + shown_character(c) +
             " in it, where only letters, digits and - _ . + are taken";
  return {};
}

}  // namespace ninepin
