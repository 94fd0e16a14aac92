// The fonts of the DVI file being translated, with everything needed to find, hold open and decode their
// files. Owned by the run; emptied for every DVI file.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/run_context.h"
#include "fonts/dot_shape.h"
#include "fonts/font_files.h"
#include "fonts/font_search.h"
#include "fonts/font_table.h"
#include "fonts/gf_reader.h"
#include "fonts/pk_reader.h"
#include "fonts/raster.h"
#include "fonts/vf_reader.h"

namespace ninepin {

// What the fonts need to know of the DVI file they belong to.
struct document_scale {
  std::uint32_t dvi_mag = 0;         // the DVI file's magnification, 1000 = unmagnified
  double pixels_per_dvi_unit = 0.0;  // page pixels per DVI unit, across
};

struct font_library {
  // For a run whose pages are painted in dots of the given shape.
  explicit font_library(run_context& r, font_dot_shape dots = {}) : run(r), dot_shape(dots) {}
  font_library(const font_library&) = delete;
  font_library& operator=(const font_library&) = delete;
  ~font_library();

  run_context& run;
  std::vector<std::unique_ptr<font_entry>> entries;  // every entry of the DVI file, oldest first
  std::unordered_map<std::uint32_t, font_entry*> fonts_by_number;  // the newest entry of each number
  // The last directory read from each font file, for definitions that read the same one again.
  std::unordered_map<std::string, std::shared_ptr<char_table::records>> directories;
  font_files_state files;           // the font files held open
  substitution_state substitution;  // the substitution file, kept for the whole run
  search_memo searches;             // the searches that found nothing, for the file being translated
  raster_state rasters;             // the raster words used
  document_scale scale;
  const font_dot_shape dot_shape;  // of the device, for the whole run
  // The VF files read, by file name: each is read once and held while fonts of the DVI file use it.
  std::unordered_map<std::string, std::shared_ptr<virtual_font>> virtual_fonts;
  // The fonts that VF files are made of, by name and sizes: the same font at the same size is loaded once.
  std::unordered_map<std::string, font_entry*> local_fonts_by_definition;
  // The VF files that kpsewhich names, by font name, asked once a run (none: it knows of none).
  std::unordered_map<std::string, std::optional<std::string>> installed_vf_files;
  std::set<std::string> missing_fonts;  // name and magnification of each font found nowhere, this DVI file
};

// Closes the font files and frees the fonts of one DVI file; the substitution file stays open for the next.
void end_document_fonts(font_library& fonts);

}  // namespace ninepin
