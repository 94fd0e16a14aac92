/*
 * Turns warnings and fatal errors into log entries and console text, either at once or, during a
 * hold, as messages kept with the page counters of that moment. say_held later puts the kept ones
 * through the same warn_now and fail_now, straight to the hold's destination. The log file is
 * opened only when a warning or fatal error is first reported, and close_log copies it to the
 * console after a failed run. Fatal errors leave by exception.
 */
#include "core/messages.h"

#include <cstdarg>
#include <cstdio>

#include "core/run_context.h"

namespace ninepin {

namespace {

constexpr std::string_view line_end = "\r\n";

std::string vformat(const char* format, std::va_list args) {
  std::va_list again;
  // The measuring call uses up args, so the second call needs its own copy.
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  // The extra byte is the string's own terminator, which vsnprintf overwrites with another zero. A
  // format that fails or yields nothing leaves the text empty.
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

std::string counters_line(const page_counters& counters) {
  return "Current TeX page counters: [" + format_page_counters(counters) + "]\r\n";
}

void trace_open_to(text_sink& out, const run_context& run, const stream* result, std::string_view name,
                   std::string_view mode) {
  // Searches open many names: a name is made fit to show only when the trace is on.
  const bool traced =
      (run.settings.debug_flags & (result != nullptr ? debug_open_ok : debug_open_failed)) != 0;
  if (!traced) return;
  const std::string n = shown_name(name), m(mode);
  out.error_text(format_text(
      result != nullptr ? "%%Open [%s] mode [%s]--[OK]\r\n" : "%%Open [%s] mode [%s]--[FAILED]\r\n",
      n.c_str(), m.c_str()));
}

// Opens the log at the first diagnostic; true when an attempt was made.
bool open_log_if_needed(run_context& run, text_sink& out) {
  message_state& m = run.messages;
  if (!run.settings.log_enabled || m.log_sink != nullptr || m.log_file != nullptr || m.log_file_name.empty())
    return false;
  // A log named like the DVI file being read (the argument paper.err) would empty it: that log cannot be
  // made.
  const stream* dvi_file = m.document != nullptr ? m.document->dvi_file : nullptr;
  bool is_the_dvi_file = dvi_file != nullptr && is_open_file(m.log_file_name, *dvi_file);
  // For the DVI file itself log_file stays null, so the trace and the callers treat it as an open
  // that failed.
  if (!is_the_dvi_file) m.log_file = open_stream(m.log_file_name, "w+");
  trace_open_to(out, run, m.log_file.get(), m.log_file_name, "w+");
  return true;
}

bool log_is_writable(const run_context& run) {
  const message_state& m = run.messages;
  return run.settings.log_enabled &&
         (m.log_sink != nullptr || (m.log_file != nullptr && !m.log_file_name.empty()));
}

// A log that should be open and is not.
bool log_missing(const run_context& run) {
  // Also true before the first attempt to open, so it means something only after
  // open_log_if_needed.
  const message_state& m = run.messages;
  return run.settings.log_enabled && m.log_sink == nullptr && m.log_file == nullptr &&
         !m.log_file_name.empty();
}

void report_log_failure(run_context& run, text_sink& out) {
  message_state& m = run.messages;
  // The failure is told once. The flag also makes write_to_log drop later entries and final_status
  // turn a zero status into 1.
  if (m.log_write_failed) return;
  m.log_write_failed = true;
  out.error_text(format_text("Cannot write log file [%s] -- %s\r\n", shown_name(m.log_file_name).c_str(),
                             error_reason(m.log_file->error_code).c_str()));
}

// Each entry is pushed out at once, so that a log that cannot be written is known while the run goes on.
void write_to_log(run_context& run, text_sink& out, const std::string& text) {
  message_state& m = run.messages;
  if (m.log_write_failed) return;
  if (m.log_sink != nullptr) {
    m.log_sink->write(as_bytes(text));
    return;
  }
  write_text(*m.log_file, text);
  // This count limits how much close_log reads back.
  m.log_bytes_written += text.size();
  if (!flush_stream(*m.log_file)) report_log_failure(run, out);
}

std::string fatal_entry(const run_context& run, std::string_view text, const page_counters& counters) {
  return std::string(line_end) + run.settings.program_name + ": FATAL--" + std::string(text) +
         std::string(line_end) + counters_line(counters);
}

[[noreturn]] void fail_now(run_context& run, text_sink& out, std::string_view text,
                           const page_counters& counters) {
  message_state& m = run.messages;
  // A log that cannot be opened is only mentioned here, and the fatal error itself still goes to
  // the console.
  if (open_log_if_needed(run, out)) {
    const char* format =
        m.log_file != nullptr ? "[Log file [%s] created]\r\n" : "Cannot open log file [%s]\r\n";
    out.error_text(format_text(format, m.log_file_name.c_str()));
  }
  if (log_is_writable(run)) write_to_log(run, out, fatal_entry(run, text, counters));
  out.error_text(fatal_entry(run, text, counters) + std::string(line_end));
  // Set before the throw, because close_log decides by it whether to show the log.
  m.exit_status = 1;
  throw fatal_error{{1}};
}

void warn_now(run_context& run, text_sink& out, std::string_view text, const page_counters& counters) {
  message_state& m = run.messages;
  if (open_log_if_needed(run, out) && m.log_file != nullptr)
    out.error_text(format_text("[Log file [%s] created]\r\n", shown_name(m.log_file_name).c_str()));
  if (log_is_writable(run))
    write_to_log(run, out,
                 std::string(line_end) + std::string(text) + std::string(line_end) + counters_line(counters));
  // With its log missing the run ends here, and the console gets the log failure in place of the
  // warning.
  if (log_missing(run))
    fail_now(run, out, format_text("Cannot open log file [%s]", shown_name(m.log_file_name).c_str()),
             counters);
  out.error_text(std::string(line_end) + std::string(text) + std::string(line_end));
  if (!m.log_file_name.empty()) out.error_text(counters_line(counters));
}

// The counters are copied now, as the interpreter may have moved on by the time the message is
// said.
held_message report_to_hold(held_message::kind what, std::string_view text, const run_context& run) {
  return {what, std::string(text), current_page_counters(run)};
}

}  // namespace

// Before a document is set the counters are ten zeros, which print as 0.
page_counters current_page_counters(const run_context& run) {
  const document_context* document = run.messages.document;
  return document != nullptr ? document->tex_counters : page_counters{};
}

std::string format_text(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string text = vformat(format, args);
  va_end(args);
  return text;
}

// Cuts the name at its first zero byte and writes control characters as hex, so a tab becomes
// \x09. Bytes from 0x80 up pass unchanged.
std::string shown_name(std::string_view name) {
  std::string shown;
  for (char c : name.substr(0, name.find('\0'))) {
    // Where char is signed, bytes from 0x80 up would be negative and be taken for control
    // characters without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < ' ' || byte == 0x7f)
      shown += format_text("\\x%02x", byte);
    else
      shown += c;
  }
  return shown;
}

void report_warning(run_context& run, std::string_view text) {
  if (run.held_back.holding())
    run.held_back.hold(report_to_hold(held_message::kind::warning, text, run));
  else
    warn_now(run, run.console, text, current_page_counters(run));
}

void report_fatal(run_context& run, std::string_view text) {
  if (!run.held_back.holding()) fail_now(run, run.console, text, current_page_counters(run));
  // Said once the pages before it are printed, where the run ends with it; the interpreter stops here.
  run.held_back.hold(report_to_hold(held_message::kind::fatal, text, run));
  // exit_status is not touched here: fail_now sets it when say_held reaches the entry.
  throw fatal_error{{1}};
}

// Skips the hold even while it is on, so the caller passes the counters that belong to the
// failure.
void report_fatal_at_once(run_context& run, std::string_view text, const page_counters& counters) {
  fail_now(run, run.held_back.destination(), text, counters);
}

// Speaks in the order of holding, and writes to the destination so that nothing is held a second
// time. A fatal entry throws, and so does a warning whose log cannot be opened; the entries after
// it are then not said.
void say_held(run_context& run, const held_messages& messages) {
  text_sink& out = run.held_back.destination();
  for (const held_message& message : messages) {
    switch (message.what) {
      case held_message::kind::error_text:
        out.error_text(message.text);
        break;
      case held_message::kind::output_text:
        out.output_text(message.text);
        break;
      case held_message::kind::warning:
        warn_now(run, out, message.text, message.counters);
        break;
      case held_message::kind::fatal:
        fail_now(run, out, message.text, message.counters);
    }
  }
}

void end_run(int status) {
  throw run_end{status};
}

// Drops trailing zeros but keeps the first counter: 3, 0, 2 and then zeros give 3.0.2, and all
// zeros give 0.
std::string format_page_counters(const page_counters& counters) {
  int last = 0;
  for (int k = 9; k >= 1; --k) {
    if (counters[static_cast<std::size_t>(k)] != 0) {
      last = k;
      break;
    }
  }
  std::string text;
  for (int k = 0; k <= last; ++k)
    text +=
        format_text("%ld%s", static_cast<long>(counters[static_cast<std::size_t>(k)]), k < last ? "." : "");
  return text;
}

void trace_open(run_context& run, const stream* result, std::string_view name, std::string_view mode) {
  trace_open_to(run.console, run, result, name, mode);
}

void close_log(run_context& run) {
  message_state& m = run.messages;
  if (!run.settings.log_enabled || m.log_file == nullptr) return;
  stream& log = *m.log_file;
  // Only what was written is read back: a log that is a device or a link to one may read without end.
  if (m.exit_status != 0 && !m.log_write_failed) {
    // Reading back what was written works because the log was opened with mode w+.
    seek_stream(log, 0, seek_origin::start);
    std::string text;
    for (int c = read_byte(log); c != end_of_file && text.size() < m.log_bytes_written; c = read_byte(log))
      text.push_back(static_cast<char>(c));
    run.console.error_text(text);
  }
  // Comes before the reset, since report_log_failure takes the error code from log_file.
  if (!finish_stream(log)) report_log_failure(run, run.console);
  m.log_file.reset();
}

// A nonzero status is kept as it is. Ask after close_log, which can still find that the log was
// not written.
int final_status(const run_context& run, int status) {
  return run.messages.log_write_failed && status == 0 ? 1 : status;
}

}  // namespace ninepin
