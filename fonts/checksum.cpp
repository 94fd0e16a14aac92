/*
 * Compares a font file's checksum with the DVI definition's and words a mismatch as a warning,
 * giving both values in decimal, hexadecimal and octal; no result goes back to the caller.
 */
#include "fonts/checksum.h"

#include "core/messages.h"

namespace ninepin {

void check_font_checksum(run_context& run, const char* prefix, const font_entry& font,
                         std::uint32_t file_checksum) {
  if (font.checksum == 0 || file_checksum == 0 || font.checksum == file_checksum) return;
  // The %lu, %lx and %lo conversions take unsigned long, which can be wider than std::uint32_t, so
  // both values are converted before being passed as variable arguments.
  const unsigned long file = file_checksum, dvi = font.checksum;
  report_warning(run,
                 format_text("%s  font [%s] has checksum = 10#%010lu [16#%08lx] [8#%011lo] different from "
                             "DVI checksum = 10#%010lu [16#%08lx] [8#%011lo].  TeX preloaded .fmt file is "
                             "probably out-of-date with respect to new fonts.",
                             prefix, shown_name(font.file_name).c_str(), file, file, file, dvi, dvi, dvi));
}

}  // namespace ninepin
