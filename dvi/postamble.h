// The postamble of a DVI file, its font definitions, and the table of page offsets.
#pragma once

#include <cstdint>

namespace ninepin {

struct document;
struct font_library;
struct run_context;
struct stream;

// Positions the DVI file at its postamble, found through the trailer at its end.
void find_postamble(run_context& run, document& doc);
// Reads the postamble: the scale of the document, its font definitions (when they are preloaded) and the page
// table.
void read_postamble(run_context& run, document& doc, font_library& fonts);
void read_postamble_fonts(run_context& run, document& doc, font_library& fonts);
// Follows the back chain of BOPs from the last page to the first into the page table, in file order.
void build_page_table(run_context& run, document& doc, std::int32_t last_bop);
// Skips a font definition whose number has been read.
void skip_font_def(stream& dvi_file, std::uint32_t font_number);

}  // namespace ninepin
