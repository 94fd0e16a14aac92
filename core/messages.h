// Warnings, fatal errors, the error log and the trace of file opens.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/message_hold.h"
#include "platform/stream.h"

namespace ninepin {

struct run_context;

// Thrown to end the run from wherever it is: the run catches it, writes what is left to write and returns the
// status. Nothing below the run ends the process.
struct run_end {
  int status = 0;
};
// The end after a fatal error: its entry is written, and the exit status is 1.
struct fatal_error : run_end {};

// What the reporters are told of the document being read. The document owns it; the run's messages are
// given it for as long as the document is read.
struct document_context {
  page_counters tex_counters{};      // \count0..\count9 of the page being printed
  const stream* dvi_file = nullptr;  // the DVI file being read: a log that is that file is refused
};

struct message_state {
  explicit message_state(byte_sink* callers_log) : log_sink(callers_log) {}

  std::string log_file_name;     // set for every DVI file; empty until the first one is opened
  stream_ptr log_file;           // created at the first diagnostic, kept open for the rest of the run
  byte_sink* const log_sink;     // a caller's log, written instead of the file; null for the file
  std::int16_t exit_status = 0;  // 1 after a fatal error
  const document_context* document = nullptr;  // the document being read, while there is one
  std::size_t log_bytes_written = 0;           // what the log holds: the most that is copied back from it
  bool log_write_failed = false;               // the log could not be written: said once, and the run fails
};

// The counters of the page being read; all 0 without a document, as before its first page.
page_counters current_page_counters(const run_context& run);

// printf-style formatting into a string of whatever length the result needs.
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A name as messages show it: up to its first NUL, where the file names made from it end too, and with every
// byte below 32 and 127 written as \xNN, so that a name cannot move the cursor, clear the screen or retitle
// the terminal that shows the message.
std::string shown_name(std::string_view name);

// While the run's messages are held back, both are kept to be said later, with the page counters as they are
// now, and report_fatal still ends the run from here.
void report_warning(run_context& run, std::string_view text);
[[noreturn]] void report_fatal(run_context& run, std::string_view text);
// Says a fatal error at once, with the given page counters, straight to the run's console and log whether
// they are held back or not: for the thread that writes pages while the interpreter's thread reads on.
[[noreturn]] void report_fatal_at_once(run_context& run, std::string_view text,
                                       const page_counters& counters);
// Says what was held back, in order, as it would have been said then, straight to the run's console and log;
// a held fatal error ends the run here. For one thread at a time, while the interpreter's thread holds or
// waits.
void say_held(run_context& run, const held_messages& messages);
// Ends the run with the given status and no message.
[[noreturn]] void end_run(int status);

// The TeX page counters as text: \count0 always, then up to the last non-zero one, joined by ".".
std::string format_page_counters(const page_counters& counters);

// Writes the trace line of a file open when the matching debug bit is set.
void trace_open(run_context& run, const stream* result, std::string_view name, std::string_view mode);

// After a fatal error the log is shown again on standard error; the log is closed.
void close_log(run_context& run);
// The exit status of a run that ended with the given one: a log that could not be written fails the run.
int final_status(const run_context& run, int status);

}  // namespace ninepin
