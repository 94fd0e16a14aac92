/*
 * Carries one DVI file from its command-line argument to its release. open_document splits the
 * argument into names, opens the file or wraps the bytes given in its place, and points the run's
 * messages at this document. begin_document then needs that open stream, still at its start,
 * because it reads the first two bytes as the preamble check. close_document drops the stream and
 * the document's fonts, which live in a font library shared with the other documents of the run.
 */
#include "dvi/document.h"

#include <cstdint>

#include "core/byte_readers.h"
#include "core/messages.h"
#include "core/run_context.h"
#include "dvi/dvi_commands.h"
#include "fonts/font_library.h"
#include "platform/stream.h"

namespace ninepin {

namespace {

// Waiting on a named pipe or reading a directory as a DVI file would hang or mislead: only a regular file is
// opened, and anything else is named for what it is.
stream_ptr open_named_dvi_file(run_context& run, const document& doc) {
  open_failure failure;
  stream_ptr s = open_regular_file(doc.dvi_file_name, "rb", failure);
  // Traced before the null test, so that failed opens are traced as well as successful ones.
  trace_open(run, s.get(), doc.dvi_file_name, "rb");
  if (s != nullptr) return s;
  std::string message = cannot_open(run, doc.dvi_file_name);
  // An error code of zero means that the system reported no error and the file was refused for its
  // kind, so the kind is added to the message.
  if (failure.error_code == 0)
    message += format_text("\r\n---[%s] is %s, not a regular file", shown_name(doc.dvi_file_name).c_str(),
                           std::string(file_kind_text(failure.kind)).c_str());
  report_fatal(run, message);
}

// A DVI file given as bytes is opened as the named file would be, so that the run says the same.
stream_ptr open_dvi_file(run_context& run, const document& doc, const std::vector<std::uint8_t>* dvi_bytes) {
  if (dvi_bytes == nullptr) return open_named_dvi_file(run, doc);
  stream_ptr s = memory_stream(*dvi_bytes);
  trace_open(run, s.get(), doc.dvi_file_name, "rb");
  return s;
}

}  // namespace

std::string cannot_open(const run_context& run, const std::string& name) {
  return format_text("dviinit(): %s: can't open [%s]", run.settings.program_name.c_str(),
                     shown_name(name).c_str());
}

// The separator is found first, so a dot in a directory name is not taken for an extension:
// "a.b/paper" gives "a.b/", "paper" and an empty extension. A backslash counts only when there is
// no slash at all.
dvi_argument_names split_dvi_argument(std::string_view argument) {
  std::size_t separator = argument.rfind('/');
  if (separator == std::string_view::npos) separator = argument.rfind('\\');
  std::size_t rest_start = separator == std::string_view::npos ? 0 : separator + 1;
  std::string_view rest = argument.substr(rest_start);
  std::size_t dot = rest.rfind('.');
  return {std::string(argument.substr(0, rest_start)), std::string(rest.substr(0, dot)),
          dot == std::string_view::npos ? std::string() : std::string(rest.substr(dot))};
}

void open_document(run_context& run, document& doc, font_library& fonts, std::string_view argument,
                   const std::vector<std::uint8_t>* dvi_bytes, const print_resolution& resolution) {
  // The messages keep a pointer into doc, so doc must not move or die while they may still use it.
  run.messages.document = &doc.context;
  end_document_fonts(fonts);
  fonts.rasters.raster_words_used = 0;

  doc.dvi_names = split_dvi_argument(argument);
  const std::string stem = doc.dvi_names.stem();
  doc.dvi_file_name = doc.dvi_names.dvi_file_name();
  if (fonts.substitution.named_after_document.empty())
    fonts.substitution.named_after_document = stem + run.settings.substitution_extension;

  doc.dvi_file = open_dvi_file(run, doc, dvi_bytes);
  doc.context.dvi_file = doc.dvi_file.get();
  doc.resolution = resolution;
}

void begin_document(run_context& run, const document& doc, const std::string& printout_name) {
  if (!run.settings.quiet) {
    run.console.error_text(
        format_text("[Input from DVI file %s]\r\n", shown_name(doc.dvi_file_name).c_str()));
    run.console.error_text(format_text("[Output on file %s]\r\n", shown_name(printout_name).c_str()));
  }
  // An empty directory matches every printout name. For "docs/paper.dvi", a printout
  // "docs/paper.e72" gives the log "docs/paper.err", while "paper.e72" gives "paper.err".
  bool beside_output = printout_name.compare(0, doc.dvi_names.directory.size(), doc.dvi_names.directory) == 0;
  run.messages.log_file_name =
      (beside_output ? doc.dvi_names.directory : std::string()) + doc.dvi_names.base_name + ".err";

  stream& file = *doc.dvi_file;
  if (read_unsigned(file, 1) != dvi_pre)
    report_fatal(run, "dviinit(): PRE doesn't occur first--are you sure this is a DVI file?");
  std::int32_t format = read_signed(file, 1);
  if (format != dvi_format)
    report_fatal(run, format_text("dviinit(): DVI format = %d, can only process DVI format %d files.", format,
                                  dvi_format));
}

void end_document(run_context& run, const document& doc) {
  report_special_counts(run, doc.specials);
}

void close_document(run_context& run, document& doc, font_library& fonts) {
  // Cleared before the stream is destroyed, so that the message context is not left with a
  // dangling pointer.
  doc.context.dvi_file = nullptr;
  doc.dvi_file.reset();
  end_document_fonts(fonts);
  if (!run.settings.quiet) run.console.error_text(" [OK]\r\n");
}

}  // namespace ninepin
