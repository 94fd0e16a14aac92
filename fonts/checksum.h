// The warning that all three font file readers give when a font file does not match its DVI definition.
#pragma once

#include <cstdint>

#include "fonts/font_table.h"

namespace ninepin {

struct run_context;

// Warns, under the reader's own message prefix ("readpk():" and so on), when the file's checksum and the
// definition's differ; a checksum of 0 on either side turns the comparison off.
void check_font_checksum(run_context& run, const char* prefix, const font_entry& font,
                         std::uint32_t file_checksum);

}  // namespace ninepin
