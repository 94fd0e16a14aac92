// Warnings, fatal errors, the error log and the trace of file opens.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ninepin {

struct stream;

struct message_state {
  std::string log_file_name;     // set for every DVI file; empty until the first one is opened
  stream* log_file = nullptr;    // created at the first diagnostic, kept open for the rest of the run
  std::int16_t exit_status = 0;  // 1 after a fatal error
  std::array<std::int32_t, 10> tex_counters{};  // \count0..\count9 of the page being printed
  std::string message_buffer;                   // where callers compose a message; grows as the message needs
};

extern message_state messages;

void reset_messages();

// Composes a message printf-style in message_buffer and returns it.
const std::string& compose_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// printf-style formatting into a string of whatever length the result needs.
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

void report_warning(std::string_view text);
[[noreturn]] void report_fatal(std::string_view text);

// The TeX page counters as text: \count0 always, then up to the last non-zero one, joined by ".".
std::string format_page_counters();

// Writes the trace line of a file open when the matching debug bit is set.
void trace_open(const stream* result, std::string_view name, std::string_view mode);

}  // namespace ninepin
