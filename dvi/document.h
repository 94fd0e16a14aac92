// One DVI file being translated: its names, its streams, where its pages lie and how DVI units become pixels.
#pragma once

#include <cstdint>
#include <optional>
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

// Where a DVI file comes from and where its printout goes, when not the files that its name gives.
struct document_io {
  const std::vector<std::uint8_t>* dvi_bytes =
      nullptr;                    // the DVI file's bytes, read instead of the named file
  byte_sink* printout = nullptr;  // the printout, instead of the .e72 file
};

struct document {
  dvi_argument_names dvi_names;
  std::string dvi_file_name;
  std::string output_file_name;  // the .e72 file
  stream_ptr dvi_file;
  document_context context;                // what the run's messages say of this document
  stream_ptr output_file;                  // null when the printout goes to a caller's sink
  std::optional<stream_sink> output_sink;  // the printer bytes into output_file
  byte_sink* printout = nullptr;           // where the printout goes
  print_resolution resolution;             // the printer's, for the geometry
  page_geometry geometry;                  // worked out when the postamble gives the file's scale
  postamble_state postamble;
  special_record specials;  // what the file's specials have said
};

// Opens the DVI file named by the argument (or reads the given bytes under its name) and its output, and
// checks its preamble.
void open_document(run_context& run, document& doc, font_library& fonts, std::string_view argument,
                   const document_io& io, const print_resolution& resolution);
// Ends the DVI file: its output flushed and closed, its fonts released.
void close_document(run_context& run, document& doc, font_library& fonts);

}  // namespace ninepin
