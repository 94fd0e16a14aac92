// The run sequence: the command line, the translation of one DVI file, and the end of the run.
#pragma once

#include <string>

namespace ninepin {

class byte_sink;
struct device_description;
struct dvi_document;
struct font_library;
struct run_context;
struct print_resolution;
class printing_sink;

// The whole program: returns the exit status.
int run_ninepin(int argc, char** argv);

// What the document needs to know of the device: the units of its offsets and the shape of its dots.
print_resolution resolution_of(const device_description& device);

// Translates one DVI file named on the command line; gives the name of the printout file it wrote, empty
// where the printout went to the caller's sink.
std::string translate_dvi_file(run_context& run, font_library& fonts, printing_sink& sink,
                               const dvi_document& dvi, byte_sink* callers_printout = nullptr);

}  // namespace ninepin
