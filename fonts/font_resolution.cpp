#include "fonts/font_resolution.h"

#include <cmath>

#include "core/byte_readers.h"
#include "fonts/gf_reader.h"
#include "fonts/pk_reader.h"
#include "platform/stream.h"

namespace ninepin {

namespace {

// The bytes of a GF postamble between its POST byte and hppp: the last eoc's position, the design size and
// the checksum.
constexpr long gf_postamble_lead = 12;
// The bytes of a PK preamble between its comment and hppp: the design size and the checksum.
constexpr long pk_preamble_lead = 8;
// mf rounds each resolution to 2^-16 pixels per point, far finer than this.
constexpr double shape_tolerance = 0.005;

font_resolution read_resolutions(stream& file) {
  font_resolution r;
  r.hppp = read_unsigned(file, 4);
  r.vppp = read_unsigned(file, 4);
  return r;
}

std::optional<font_resolution> resolution_after(stream& file, const char* problem, long lead) {
  if (problem != nullptr || !seek_stream(file, lead, seek_origin::current)) return std::nullopt;
  return read_resolutions(file);
}

}  // namespace

std::optional<font_resolution> read_font_resolution(stream& file) {
  const std::optional<font_file_format> format = recognised_format(file);
  std::optional<font_resolution> found;
  if (format == font_file_format::pk)
    found = resolution_after(file, enter_pk_preamble(file), pk_preamble_lead);
  else if (format == font_file_format::gf)
    found = resolution_after(file, find_gf_postamble(file), gf_postamble_lead);
  seek_stream(file, 0, seek_origin::start);
  return found;
}

bool fits_dot_shape(const font_dot_shape& shape, const font_resolution& resolution) {
  if (resolution.hppp == 0 || resolution.vppp == 0) return false;
  const double font_ratio = static_cast<double>(resolution.vppp) / resolution.hppp;
  const double dot_ratio = static_cast<double>(shape.down) / shape.across;
  return std::fabs(font_ratio / dot_ratio - 1.0) <= shape_tolerance;
}

}  // namespace ninepin
