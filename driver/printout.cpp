/*
 * Opens the destination of one document's printer bytes and closes it with a check that they were
 * written. The constructor tries up to two file names, or takes the caller's sink, and leaves
 * sink_ pointing at whichever is in use. Failures end the run through report_fatal, so a
 * constructed printout has somewhere to write.
 */
#include "driver/printout.h"

#include "core/messages.h"
#include "core/run_context.h"
#include "dvi/document.h"

namespace ninepin {

namespace {

stream_ptr open_output(run_context& run, const stream& dvi_file, const std::string& name, int& error_code) {
  // This check must precede the open, which empties the file.
  if (is_open_file(name, dvi_file))
    report_fatal(run, format_text("dviinit(): %s: output file [%s] would overwrite the DVI file",
                                  run.settings.program_name.c_str(), shown_name(name).c_str()));
  stream_ptr s = open_printout(name, error_code);
  // Traced before the result is tested, so failed opens reach the trace too.
  trace_open(run, s.get(), name, "wb");
  return s;
}

std::string open_reason(const std::string& name, int error_code) {
  return format_text("\r\n---[%s]: %s", shown_name(name).c_str(), error_reason(error_code).c_str());
}

}  // namespace

printout::printout(run_context& run, const dvi_argument_names& names, const stream& dvi_file,
                   byte_sink* callers)
    : file_name_(names.stem() + ".e72"), sink_(callers) {
  // With a caller's sink no file is opened, but file_name_ is already set for messages.
  if (callers != nullptr) return;
  int first_error = 0;
  file_ = open_output(run, dvi_file, file_name_, first_error);
  if (file_ == nullptr) {
    // Kept because file_name_ now takes the second name, while the message needs both.
    const std::string first_name = file_name_;
    file_name_ = names.base_name + ".e72";
    int second_error = 0;
    file_ = open_output(run, dvi_file, file_name_, second_error);
    if (file_ == nullptr) {
      // Both places are named with the reason each gave; a name tried twice, once.
      std::string message = cannot_open(run, file_name_) + open_reason(first_name, first_error);
      if (first_name != file_name_ || first_error != second_error)
        message += open_reason(file_name_, second_error);
      report_fatal(run, message);
    }
  }
  file_sink_.emplace(*file_, file_name_);
  // sink_ points into this object's own file_sink_, so the object must stay where it was built.
  sink_ = &*file_sink_;
}

void printout::close(run_context& run) {
  if (sink_->close()) return;
  // A full disk is told apart first, as its message needs neither file name nor error code.
  if (sink_->device_full()) report_fatal(run, "dviterm(): Output error -- disk storage probably full");
  report_fatal(run,
               format_text("dviterm(): Output error on file [%s] -- %s", shown_name(sink_->name()).c_str(),
                           error_reason(sink_->error_code()).c_str()));
}

}  // namespace ninepin
