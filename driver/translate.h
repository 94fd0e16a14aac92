// ninepin as a library, in two forms. The typed form translates the documents a caller gives, with settings
// the caller has made, its printouts, log and messages going where the caller says; it reads the environment
// only when the caller's settings came from default_settings(). The words form runs a command line as the
// program does and is a thin wrapper over the typed one.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "core/settings.h"

namespace ninepin {

class byte_sink;
class text_sink;
struct device_description;

// The settings of a typed translation: the run's, and the printer, which the original single density is when
// none is named. The settings are taken as they are: no switch rule is applied to them, and without page
// ranges every page prints.
struct translation_settings {
  run_settings run = built_in_settings();
  const device_description* device = nullptr;
};

// One DVI file: its name, as a command line would give it (its messages and the names of its output and log
// are made from it), and its bytes, read instead of the named file when given.
struct dvi_document {
  std::string name;
  const std::vector<std::uint8_t>* bytes = nullptr;
};

// Where a typed translation writes. A sink left null is the program's own destination: the .e72 file beside
// each document, the .err log file (while run.log_enabled), the process's standard error and output. While
// the pages of a document print on several threads (run.page_threads), the sinks are called from a thread of
// the translation's own, one call at a time and in the order of a translation on one thread; translate()
// returns once every call is made.
struct translation_sinks {
  byte_sink* printout = nullptr;  // every document's printer bytes
  byte_sink* log = nullptr;       // the error log; nothing more is shown of it after a fatal error
  text_sink* messages = nullptr;  // progress, warnings, fatal errors and traces
};

// Translates the documents in order and gives the exit status: 0 when all went well, 1 after a fatal error.
int translate(const translation_settings& settings, const std::vector<dvi_document>& documents,
              const translation_sinks& sinks);

struct translation_io {
  text_sink* console = nullptr;                          // messages and traces; the process's own when null
  const std::vector<std::uint8_t>* dvi_bytes = nullptr;  // every DVI file named is read from these bytes
  std::istream* dvi_stream = nullptr;                    // or from what this stream holds, read at the start
  byte_sink* printout = nullptr;                         // every printout goes here instead of a .e72 file
  bool outside_programs = true;                          // false: no gs, no kpsewhich (run_settings)
};

// Runs ninepin on a command line, words[0] being the program's name, and gives the exit status: 0 when all
// went well, 1 after a fatal error or a usage error. The settings start from default_settings(), the
// environment included.
int translate(const std::vector<std::string>& words, const translation_io& io = {});

}  // namespace ninepin
