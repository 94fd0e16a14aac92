/*
 * Formats diagnostics and sends them both to the error log and to write_error_text. The log is
 * opened by the first warning or fatal error that finds a log name set, and messages.log_file then
 * serves the later ones. A warning returns to its caller, unless the log cannot be opened, which
 * turns it into a fatal error. A fatal error writes its entry, sets the exit status and leaves
 * through finish_run. All of it shares the global messages, next to settings and dvi.
 */
#include "driver/messages.h"

#include <cstdarg>
#include <cstdio>

#include "driver/run.h"
#include "driver/settings.h"
#include "dvi/dvi_file.h"
#include "platform/stream.h"

namespace ninepin {

message_state messages;

namespace {

constexpr std::string_view line_end = "\r\n";

std::string vformat(const char* format, std::va_list args) {
  // The measuring call uses up args, so the writing call needs a copy taken beforehand.
  std::va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  // A formatting error gives a negative length and so an empty text.
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  // The extra byte is for the closing NUL, which lands on the terminator the string already has.
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

std::string counters_line() {
  return "Current TeX page counters: [" + format_page_counters() + "]\r\n";
}

// Opens the log at the first diagnostic; true when an attempt was made.
bool open_log_if_needed() {
  // A failed open leaves log_file null, so the next diagnostic tries again.
  if (!settings.log_enabled || messages.log_file != nullptr || messages.log_file_name.empty()) return false;
  // A log named like the DVI file being read (the argument paper.err) would empty it: that log cannot be
  // made.
  bool is_the_dvi_file = dvi.dvi_file != nullptr && is_open_file(messages.log_file_name, *dvi.dvi_file);
  // Mode "w+" empties a file that exists. A refused log is left null like a failed open, and the
  // callers report both alike.
  messages.log_file = is_the_dvi_file ? nullptr : open_stream(messages.log_file_name, "w+");
  trace_open(messages.log_file, messages.log_file_name, "w+");
  return true;
}

bool log_is_writable() {
  return settings.log_enabled && messages.log_file != nullptr && !messages.log_file_name.empty();
}

std::string fatal_entry(std::string_view text) {
  return std::string(line_end) + settings.program_name + ": FATAL--" + std::string(text) +
         std::string(line_end) + counters_line();
}

}  // namespace

// The log is closed before the assignment overwrites the pointer to it.
void reset_messages() {
  close_stream(messages.log_file);
  messages = message_state{};
}

std::string format_text(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string text = vformat(format, args);
  va_end(args);
  return text;
}

// The returned reference is good until the next call, which replaces the text. The new text is
// complete before it is stored, so an argument may point into the old one.
const std::string& compose_message(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  messages.message_buffer = vformat(format, args);
  va_end(args);
  return messages.message_buffer;
}

void report_warning(std::string_view text) {
  if (open_log_if_needed() && messages.log_file != nullptr)
    write_error_text(format_text("[Log file [%s] created]\r\n", messages.log_file_name.c_str()));
  if (log_is_writable()) {
    write_text(*messages.log_file, std::string(line_end) + std::string(text) + std::string(line_end));
    write_text(*messages.log_file, counters_line());
  }
  // The run ends here before the warning's own text is shown.
  if (settings.log_enabled && messages.log_file == nullptr && !messages.log_file_name.empty())
    report_fatal(compose_message("Cannot open log file [%s]", messages.log_file_name.c_str()));
  write_error_text(std::string(line_end) + std::string(text) + std::string(line_end));
  if (!messages.log_file_name.empty()) write_error_text(counters_line());
}

void report_fatal(std::string_view text) {
  std::string message(text);  // the text may live in message_buffer, which the log messages below reuse
  if (open_log_if_needed()) {
    const char* format =
        messages.log_file != nullptr ? "[Log file [%s] created]\r\n" : "Cannot open log file [%s]\r\n";
    write_error_text(format_text(format, messages.log_file_name.c_str()));
  }
  if (log_is_writable()) write_text(*messages.log_file, fatal_entry(message));
  write_error_text(fatal_entry(message) + std::string(line_end));
  // Set before finish_run, as nothing after that call is reached.
  messages.exit_status = 1;
  finish_run();
}

std::string format_page_counters() {
  int last = 0;
  // The search stops at 1 because \count0 is shown even when it is 0. Counters 3, 0, 7 and then
  // zeros give "3.0.7"; all zeros give "0".
  for (int k = 9; k >= 1; --k) {
    if (messages.tex_counters[k] != 0) {
      last = k;
      break;
    }
  }
  std::string text;
  for (int k = 0; k <= last; ++k)
    text += format_text("%ld%s", static_cast<long>(messages.tex_counters[k]), k < last ? "." : "");
  return text;
}

void trace_open(const stream* result, std::string_view name, std::string_view mode) {
  // Copies, because %s needs a closing NUL and a string_view need not have one.
  std::string n(name), m(mode);
  if ((settings.debug_flags & debug_open_ok) && result != nullptr)
    write_error_text(format_text("%%Open [%s] mode [%s]--[OK]\r\n", n.c_str(), m.c_str()));
  if ((settings.debug_flags & debug_open_failed) && result == nullptr)
    write_error_text(format_text("%%Open [%s] mode [%s]--[FAILED]\r\n", n.c_str(), m.c_str()));
}

}  // namespace ninepin
