#include "fontmaker/font_making.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/messages.h"
#include "fontmaker/font_listing.h"
#include "fontmaker/process_runner.h"
#include "fontmaker/scratch_directory.h"
#include "fonts/font_formats.h"
#include "fonts/font_search.h"
#include "platform/process.h"

namespace ninepin::fontmaker {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t min_gf_trailer = 4, pointer_bytes = 4;
constexpr std::size_t gf_post_bytes = 37, gf_char_loc_bytes = 18, gf_char_loc0_bytes = 11;
constexpr std::size_t pk_preamble_bytes = 19;  // pre, id, k, and after the comment ds, cs, hppp, vppp
constexpr std::uint8_t pk_long_form = 7, pk_extended_form = 4, pk_form_bits = 7, pk_length_high_bits = 3;
constexpr std::int32_t mag_per_dpi = 5;

// METAFONT's own modes for the dots of a 9-pin head and of a 24-pin one, from modes.mf.
struct dots_mode {
  int across;  // dots per inch
  int down;
  const char* mode;
  const char* dpi;  // its pixels_per_inch, across
};
constexpr dots_mode metafont_dots_modes[] = {{240, 216, "epson", "240"},
                                             {120, 216, "epsonlo", "120"},
                                             {180, 180, "lqlores", "180"},
                                             {360, 180, "lqmed", "360"},
                                             {360, 360, "nechi", "360"}};

// The name under which the mode for the dots is defined on mf's command line: a suffix without digits, which
// METAFONT would read as subscripts.
constexpr const char* dots_mode_name = "ninepindots";

std::size_t big_endian(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t length) {
  std::size_t value = 0;
  for (std::size_t i = at; i < at + length && i < bytes.size(); ++i) value = value << 8 | bytes[i];
  return value;
}

// Where the character packet at `at` ends: its flag byte says how its length is written.
std::size_t after_character_packet(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  const std::uint8_t form = bytes[at] & pk_form_bits;
  const std::size_t high = bytes[at] & pk_length_high_bits;
  // The length counts the bytes after the character code, which is as wide as the length.
  if (form == pk_long_form) return at + 1 + 2 * pointer_bytes + big_endian(bytes, at + 1, pointer_bytes);
  if (form >= pk_extended_form) return at + 1 + 2 + 1 + (high << 16 | big_endian(bytes, at + 1, 2));
  return at + 1 + 1 + 1 + (high << 8 | big_endian(bytes, at + 1, 1));
}

// Where each character packet of a whole PK file starts, from the preamble to a postamble followed by nothing
// but no-ops; nothing when the file is not whole.
std::optional<std::vector<std::size_t>> character_packets(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < pk_preamble_bytes || bytes[0] != pk_pre || bytes[1] != pk_id) return std::nullopt;
  std::vector<std::size_t> packets;
  std::size_t at = 3 + bytes[2] + pk_preamble_bytes - 3;
  while (at < bytes.size()) {
    const std::uint8_t flag = bytes[at];
    if (flag == pk_post) {
      if (!std::all_of(bytes.begin() + static_cast<long>(at) + 1, bytes.end(),
                       [](std::uint8_t b) { return b == pk_no_op; }))
        return std::nullopt;
      return packets;
    }
    if (flag == pk_no_op) {
      ++at;
    } else if (flag >= pk_xxx1 && flag < pk_xxx1 + 4) {
      const std::size_t length_bytes = flag - pk_xxx1 + 1u;
      if (at + 1 + length_bytes > bytes.size()) return std::nullopt;
      at += 1 + length_bytes + big_endian(bytes, at + 1, length_bytes);
    } else if (flag == pk_yyy) {
      at += 1 + pointer_bytes;
    } else if (flag > pk_no_op) {
      return std::nullopt;
    } else {
      packets.push_back(at);
      at = after_character_packet(bytes, at);
    }
  }
  return std::nullopt;
}

// The widths of a TFM file's characters, fix_words by character code; none where the file has no character or
// is not whole.
std::vector<std::optional<std::uint32_t>> tfm_widths(const std::vector<std::uint8_t>& tfm) {
  constexpr std::size_t lengths_bytes = 24;  // lf, lh, bc, ec, nw and the rest, two bytes each
  std::vector<std::optional<std::uint32_t>> widths(256);
  if (tfm.size() < lengths_bytes) return widths;
  const std::size_t lh = big_endian(tfm, 2, 2), bc = big_endian(tfm, 4, 2), ec = big_endian(tfm, 6, 2),
                    nw = big_endian(tfm, 8, 2);
  const std::size_t char_info = lengths_bytes + 4 * lh, width_table = char_info + 4 * (ec + 1 - bc);
  if (ec > 255 || bc > ec + 1 || width_table + 4 * nw > tfm.size()) return widths;
  for (std::size_t c = bc; c <= ec; ++c) {
    const std::size_t index = tfm[char_info + 4 * (c - bc)];
    if (index != 0 && index < nw)
      widths[c] = static_cast<std::uint32_t>(big_endian(tfm, width_table + 4 * index, 4));
  }
  return widths;
}

// ps2pk takes its widths from the AFM file's thousandths; TeX set the characters by the TFM file's, and a
// reader that compares the two (a virtual font's packets with the characters they set) must find the same.
void give_tfm_widths(std::vector<std::uint8_t>& pk, const std::vector<std::uint8_t>& tfm) {
  const std::optional<std::vector<std::size_t>> packets = character_packets(pk);
  if (!packets) return;
  const std::vector<std::optional<std::uint32_t>> widths = tfm_widths(tfm);
  for (const std::size_t at : *packets) {
    const std::uint8_t form = pk[at] & pk_form_bits;
    const bool long_form = form == pk_long_form;
    const std::size_t code_at = long_form ? at + 5 : form >= pk_extended_form ? at + 3 : at + 2;
    const std::size_t width_bytes = long_form ? 4 : 3;
    const std::size_t code = big_endian(pk, code_at, long_form ? 4 : 1);
    const std::size_t width_at = code_at + (long_form ? 4 : 1);
    if (code > 255 || !widths[code] || width_at + width_bytes > pk.size()) continue;
    if (!long_form && *widths[code] >= (1u << 24)) continue;
    for (std::size_t i = 0; i < width_bytes; ++i)
      pk[width_at + i] = static_cast<std::uint8_t>(*widths[code] >> (8 * (width_bytes - 1 - i)));
  }
}

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string read_text(const fs::path& path) {
  const std::vector<std::uint8_t> bytes = read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

// An interruption while kpsewhich answers ends the tool as soon as it has.
std::optional<std::string> kpsewhich(const scratch_directory& scratch, const std::string& file, int seconds) {
  std::optional<std::string> found = kpsewhich_path(scratch.places(), file, {seconds, 1u << 16});
  check_interruption();
  return found;
}

// The "Strange path" errors of low resolutions end mf with status 1 after the GF file is written whole, so
// the file itself says whether mf succeeded.
std::optional<fs::path> made_gf_file(const scratch_directory& scratch, const std::string& name) {
  for (const fs::directory_entry& entry : fs::directory_iterator(scratch.path())) {
    const std::string file = entry.path().filename().string();
    if (file.starts_with(name + ".") && file.ends_with("gf") && gf_file_complete(read_file(entry.path())))
      return entry.path();
  }
  return std::nullopt;
}

// Puts the made file where ninepin reads it, through a temporary name in the same directory, so that the
// target is either absent or complete.
std::string move_into_place(const fs::path& made, const std::string& target) {
  const fs::path destination(target);
  std::error_code error;
  fs::create_directories(destination.parent_path().empty() ? fs::path(".") : destination.parent_path(),
                         error);
  if (error) return "cannot create " + destination.parent_path().string() + ": " + error.message();
  std::string partial_name = destination.filename().string();
  partial_name.insert(0, 1, '.');
  partial_name += '.';
  partial_name += std::to_string(getpid());
  const fs::path partial = destination.parent_path() / partial_name;
  fs::copy_file(made, partial, fs::copy_options::overwrite_existing, error);
  if (!error) fs::rename(partial, destination, error);
  if (!error) return {};
  std::error_code ignored;
  fs::remove(partial, ignored);
  return "cannot write " + target + ": " + error.message();
}

std::string program_failure(const std::string& program, const process_result& result,
                            const scratch_directory& scratch, int seconds) {
  if (!result.started) return program + " could not be run";
  if (result.timed_out)
    return program + " ran longer than " + std::to_string(seconds) + " seconds and was stopped";
  std::string text = read_text(scratch.log());
  std::string last_error;
  std::istringstream lines(text);
  // METAFONT's errors start with "!"; other programs' last line says what went wrong.
  std::string last_line;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("!")) last_error = line;
    if (!line.empty()) last_line = line;
  }
  if (last_error.empty()) last_error = last_line;
  return program + " failed (status " + std::to_string(result.status) + ")" +
         (last_error.empty() ? "" : ": " + last_error);
}

make_outcome failed(std::string reason) {
  return make_outcome{false, false, std::move(reason)};
}

make_outcome place(const fs::path& made, const make_request& request) {
  std::string error = move_into_place(made, request.target);
  return error.empty() ? make_outcome{true, false, {}} : failed(error);
}

make_outcome make_with_metafont(const make_request& request, const make_settings& settings,
                                const scratch_directory& scratch) {
  const process_result mf =
      run_program(scratch.places(), {"mf", mf_command(settings, request.name, request.mag)}, scratch.path(),
                  scratch.log(), settings.program_seconds);
  const std::optional<fs::path> gf = mf.timed_out ? std::nullopt : made_gf_file(scratch, request.name);
  if (!gf) return failed(program_failure("mf", mf, scratch, settings.program_seconds));
  if (request.format == made_format::gf) return place(*gf, request);
  const fs::path pk = scratch.path() / (request.name + ".pk");
  const process_result gftopk = run_program(scratch.places(), {"gftopk", gf->string(), pk.string()},
                                            scratch.path(), scratch.log(), settings.program_seconds);
  if (gftopk.status != 0 || !pk_file_complete(read_file(pk)))
    return failed(program_failure("gftopk", gftopk, scratch, settings.program_seconds));
  return place(pk, request);
}

// A line of the TeX font map: the font, its PostScript name, then words, quoted instructions and <files.
struct map_entry {
  std::string outline_file;  // the .pfb or .pfa
  std::string encoding_file;
  std::optional<double> slant, extend;
};

std::optional<map_entry> map_line(const std::string& map_text, const std::string& name) {
  std::istringstream lines(map_text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(name + " ") && !line.starts_with(name + "\t")) continue;
    map_entry entry;
    std::istringstream words(line);
    std::string previous;
    for (std::string word; words >> word; previous = word) {
      std::string plain = word;
      std::erase(plain, '"');
      std::erase(plain, '<');
      std::erase(previous, '"');
      if (plain == "SlantFont") entry.slant = std::atof(previous.c_str());
      if (plain == "ExtendFont") entry.extend = std::atof(previous.c_str());
      if (plain.ends_with(".enc")) entry.encoding_file = plain;
      if (plain.ends_with(".pfb") || plain.ends_with(".pfa")) entry.outline_file = plain;
    }
    if (!entry.outline_file.empty()) return entry;
  }
  return std::nullopt;
}

// ps2pk takes whole dots per inch only; the nearest ones are those that name the font directory.
make_outcome make_with_outline(const make_request& request, const font_dot_shape& dots,
                               const map_entry& entry, const scratch_directory& scratch, int seconds) {
  const std::optional<std::string> outline = kpsewhich(scratch, entry.outline_file, seconds);
  if (!outline) return failed("the font map names " + entry.outline_file + ", which kpsewhich does not find");
  const auto across = static_cast<int>(std::lround(static_cast<double>(request.mag) / mag_per_dpi));
  std::vector<std::string> arguments = {"ps2pk", "-X" + std::to_string(across),
                                        "-Y" + std::to_string(vertical_resolution(dots, across))};
  if (!entry.encoding_file.empty()) {
    const std::optional<std::string> encoding = kpsewhich(scratch, entry.encoding_file, seconds);
    if (!encoding) return failed("kpsewhich does not find the encoding " + entry.encoding_file);
    arguments.push_back("-e" + *encoding);
  }
  // ps2pk looks for the metrics beside the outline, where TeX Live does not keep them.
  const std::string stem = fs::path(entry.outline_file).stem().string();
  if (const std::optional<std::string> metrics = kpsewhich(scratch, stem + ".afm", seconds))
    arguments.push_back("-a" + *metrics);
  if (entry.slant) arguments.push_back("-S" + std::to_string(*entry.slant));
  if (entry.extend) arguments.push_back("-E" + std::to_string(*entry.extend));
  if (request.design_points > 0) arguments.push_back("-P" + std::to_string(request.design_points));
  const fs::path pk = scratch.path() / (request.name + ".pk");
  arguments.push_back(*outline);
  arguments.push_back(pk.string());
  const process_result ps2pk =
      run_program(scratch.places(), arguments, scratch.path(), scratch.log(), seconds);
  std::vector<std::uint8_t> made = read_file(pk);
  if (ps2pk.status != 0 || !pk_file_complete(made))
    return failed(program_failure("ps2pk", ps2pk, scratch, seconds));
  // ps2pk takes its checksum from the AFM file; TeX wrote the TFM file's into the DVI file, and a reader that
  // compares them must find the same.
  const std::size_t checksum_at = 3 + made[2] + pointer_bytes;
  for (std::size_t i = 0; i < pointer_bytes; ++i)
    made[checksum_at + i] = static_cast<std::uint8_t>(request.checksum >> (8 * (pointer_bytes - 1 - i)));
  if (const std::optional<std::string> metrics = kpsewhich(scratch, request.name + ".tfm", seconds))
    give_tfm_widths(made, read_file(*metrics));
  std::ofstream(pk, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(made.data()), static_cast<std::streamsize>(made.size()));
  return place(pk, request);
}

make_outcome make_from_font_map(const make_request& request, const font_dot_shape& dots,
                                const scratch_directory& scratch, int seconds) {
  const std::optional<std::string> map = kpsewhich(scratch, "psfonts.map", seconds);
  const std::optional<map_entry> entry = map ? map_line(read_text(*map), request.name) : std::nullopt;
  if (entry) {
    if (request.format == made_format::gf) return failed("an outline font can be made as PK only");
    return make_with_outline(request, dots, *entry, scratch, seconds);
  }
  if (kpsewhich(scratch, request.name + ".vf", seconds))
    return make_outcome{false, true, "a virtual font: expand it with dvicopy (--expand-virtual)"};
  return failed("neither a METAFONT source nor an outline in the font map");
}

// The parameters of a mode written for the dots: blacker, fill-in and overshoot as METAFONT's epson mode has
// them for a 9-pin head.
std::string written_mode_parameters(const make_settings& settings) {
  return "mode_param(pixels_per_inch, " + settings.mode_dpi +
         "); mode_param(blacker, 0); mode_param(fillin, 0); mode_param(o_correction, .2); "
         "mode_common_setup_; ";
}

// Defines the mode that mf runs in where the dots need one of their own. mode_param keeps the first value a
// parameter is given, so the dots' aspect ratio comes first and the named mode's own cannot replace it.
std::string dots_mode_definition(const make_settings& settings) {
  const std::string parameters = settings.mode.empty() ? written_mode_parameters(settings)
                                                       : "scantokens mode_name[" + settings.mode + "]; ";
  return format_text("\\mode_def %s = mode_param(aspect_ratio, %d/%d); %senddef; mode:=%s", dots_mode_name,
                     settings.dots.down, settings.dots.across, parameters.c_str(), dots_mode_name);
}

}  // namespace

make_settings settings_for_dots(make_settings given, bool mode_named, const font_dot_shape& dots) {
  given.dots = dots;
  if (!dots.aspect_checked) return given;
  if (mode_named) {
    given.aspect_replaced = true;
    return given;
  }
  for (const dots_mode& known : metafont_dots_modes) {
    if (known.across != dots.across || known.down != dots.down) continue;
    given.mode = known.mode;
    given.mode_dpi = known.dpi;
    return given;
  }
  if (dots.square()) return given;
  given.mode.clear();
  given.mode_dpi = std::to_string(dots.across);
  return given;
}

bool gf_file_complete(const std::vector<std::uint8_t>& bytes) {
  std::size_t end = bytes.size();
  std::size_t trailer = 0;
  while (end > 0 && bytes[end - 1] == gf_trailer_byte) --end, ++trailer;
  if (trailer < min_gf_trailer || end < pointer_bytes + 2 || bytes[end - 1] != gf_id) return false;
  const std::size_t post_post = end - 1 - pointer_bytes - 1;
  if (bytes[post_post] != gf_post_post) return false;
  const std::size_t post = big_endian(bytes, post_post + 1, pointer_bytes);
  if (post >= post_post || bytes[post] != gf_post) return false;
  // The character locators fill the postamble exactly up to post_post.
  std::size_t at = post + gf_post_bytes;
  while (at < post_post) {
    if (bytes[at] == gf_char_loc)
      at += gf_char_loc_bytes;
    else if (bytes[at] == gf_char_loc0)
      at += gf_char_loc0_bytes;
    else
      return false;
  }
  return at == post_post;
}

bool pk_file_complete(const std::vector<std::uint8_t>& bytes) {
  return character_packets(bytes).has_value();
}

std::string mf_command(const make_settings& settings, const std::string& name, std::int32_t mag) {
  const std::string mode = settings.mode.empty() || settings.aspect_replaced ? dots_mode_definition(settings)
                                                                             : "\\mode:=" + settings.mode;
  return mode + "; mag:=" + resolution_text(mag) + "/" + settings.mode_dpi + "; batchmode; input " + name;
}

std::vector<std::string> missing_programs(const program_places& places) {
  std::vector<std::string> missing;
  for (const char* program : {"mf", "gftopk", "kpsewhich"})
    if (!program_installed(places, program)) missing.emplace_back(program);
  return missing;
}

make_outcome make_font(const make_request& request, const make_settings& settings) {
  if (std::string reason = refused_name_reason(request.name); !reason.empty())
    return failed("refused: " + reason);
  const scratch_directory scratch(settings.places);
  if (scratch.path().empty()) return failed("no temporary directory could be made");
  if (kpsewhich(scratch, request.name + ".mf", settings.program_seconds))
    return make_with_metafont(request, settings, scratch);
  return make_from_font_map(request, settings.dots, scratch, settings.program_seconds);
}

}  // namespace ninepin::fontmaker
