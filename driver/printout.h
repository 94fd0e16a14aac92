// Where one DVI file's printer bytes go: the .e72 file named after it, or a caller's sink.
#pragma once

#include <optional>
#include <string>

#include "platform/stream.h"

namespace ninepin {

struct dvi_argument_names;
struct run_context;

class printout {
 public:
  // The printout of the DVI file with these names: NAME.e72 beside it, else BASENAME.e72 here when that
  // cannot be written (a run that can open neither ends), or the caller's sink under the first name. Opening
  // the file empties it, so a name that leads to the open DVI file itself ends the run before it is lost.
  printout(run_context& run, const dvi_argument_names& names, const stream& dvi_file, byte_sink* callers);
  printout(const printout&) = delete;
  printout& operator=(const printout&) = delete;

  // The printout's name, which messages and the log's place are made from.
  const std::string& file_name() const { return file_name_; }
  byte_sink& sink() { return *sink_; }
  // Pushes the last bytes out and puts a file in place; a printout that could not be written ends the run.
  void close(run_context& run);

 private:
  std::string file_name_;
  stream_ptr file_;                       // null when the bytes go to a caller's sink
  std::optional<stream_sink> file_sink_;  // the bytes into file_
  byte_sink* sink_ = nullptr;
};

}  // namespace ninepin
