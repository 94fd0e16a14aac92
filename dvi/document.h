// One DVI file being translated: its names, its streams, where its pages lie and how DVI units become pixels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/messages.h"
#include "dvi/page_geometry.h"
#include "dvi/special_handling.h"
#include "platform/stream.h"

namespace ninepin {

struct run_context;
struct font_library;

struct postamble_state {
  dvi_scale scale;
  std::vector<std::int32_t> page_table;  // file offsets of the BOPs in file order, as many as the file holds
  std::int32_t page_count = 0;           // entries of page_table
};

// The names that a DVI file's argument on the command line gives. The directory ends at the last "/" or,
// without one, at the last backslash, that separator included.
struct dvi_argument_names {
  std::string directory;  // or empty
  std::string base_name;  // the rest up to its last "."
  std::string extension;  // from that "." to the end, or empty
  // The directory and the base name: the output and the substitution file are named after it.
  std::string stem() const { return directory + base_name; }
  // The DVI file itself: ".dvi" is added to an argument without an extension.
  std::string dvi_file_name() const { return stem() + (extension.empty() ? ".dvi" : extension); }
};

dvi_argument_names split_dvi_argument(std::string_view argument);

struct document {
  dvi_argument_names dvi_names;
  std::string dvi_file_name;
  stream_ptr dvi_file;
  document_context context;     // what the run's messages say of this document
  print_resolution resolution;  // the printer's, for the geometry
  page_geometry geometry;       // worked out when the postamble gives the file's scale
  postamble_state postamble;
  special_record specials;  // what the file's specials have said
};

// The fatal message of a file that cannot be opened.
std::string cannot_open(const run_context& run, const std::string& name);
// Opens the DVI file named by the argument, or reads the given bytes under its name.
void open_document(run_context& run, document& doc, font_library& fonts, std::string_view argument,
                   const std::vector<std::uint8_t>* dvi_bytes, const print_resolution& resolution);
// Says where the pages come from and where they go, names the log after them and checks the preamble.
void begin_document(run_context& run, const document& doc, const std::string& printout_name);
// Says what the file's specials came to, before its printout is closed.
void end_document(run_context& run, const document& doc);
// Lets the DVI file go, with its fonts.
void close_document(run_context& run, document& doc, font_library& fonts);

}  // namespace ninepin
