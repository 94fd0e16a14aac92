#include "figures/figures.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <numbers>

#include "core/messages.h"
#include "core/run_context.h"
#include "core/tex_units.h"
#include "platform/stream.h"

namespace ninepin {

namespace {

// A figure bigger than this many pages across or down is taken for a mistake in its size.
constexpr int largest_figure_in_pages = 4;
// The address space Ghostscript may take: the largest figure taken, four pages square at 240 x 216, renders
// in half of it; a figure that asks for more is ended there.
constexpr std::size_t ghostscript_memory_bytes = std::size_t{512} << 20;
// The header lines of an EPS file that are looked through for its bounding box, in as many bytes as that many
// lines take at the longest that DSC allows (255 characters); a bounding box given "(atend)" is looked for in
// as many bytes at the file's end. No more of a file of any length is read.
constexpr std::size_t header_lines_read = 200;
constexpr std::size_t eps_part_bytes = 64 * 1024;
// A prologue is read whole, up to this size; pstricks.pro, the largest TeX Live has, is a tenth of it.
constexpr std::size_t largest_prologue_bytes = std::size_t{4} << 20;
// What a page's program may say: a report of a hundred bytes for each of forty thousand stretches.
constexpr std::size_t largest_report_bytes = std::size_t{4} << 20;

figure_matrix translation(double x, double y) {
  return {1, 0, 0, 1, x, y};
}

figure_matrix scaling(double x, double y) {
  return {x, 0, 0, y, 0, 0};
}

figure_matrix rotation(double degrees) {
  const double r = degrees * std::numbers::pi / 180.0;
  return {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
}

// A pixel position as points, y up, from the page's top left corner. The point is the lower left corner of
// its pixel: what stands on it covers its row, as a rule does.
std::array<double, 2> in_points(std::int16_t hh, std::int16_t vv, const special_event& event) {
  return {hh * big_points_per_inch / event.pixels_per_inch_across,
          -(vv + 1) * big_points_per_inch / event.pixels_per_inch_down};
}

// The figure's own scale: the size graphicx asks for, else the percentages of epsf.
std::array<double, 2> figure_scale(const figure_request& figure, const std::array<double, 4>& box) {
  const double width = box[2] - box[0], height = box[3] - box[1];
  if (figure.rwi > 0 || figure.rhi > 0) {
    const double across = figure.rwi > 0 ? figure.rwi / 10 / width : figure.rhi / 10 / height;
    const double down = figure.rhi > 0 ? figure.rhi / 10 / height : across;
    return {across, down};
  }
  return {figure.hscale / 100, figure.vscale / 100};
}

struct extent {
  double min_x, min_y, max_x, max_y;
};

extent corners_extent(const figure_matrix& m, const std::array<double, 4>& box) {
  extent e{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (double x : {box[0], box[2]})
    for (double y : {box[1], box[3]}) {
      const double px = m.a * x + m.c * y, py = m.b * x + m.d * y;
      e = {std::min(e.min_x, px), std::min(e.min_y, py), std::max(e.max_x, px), std::max(e.max_y, py)};
    }
  return e;
}

std::string number_text(double x) {
  return format_text("%.6f", x);
}

// PostScript that keeps a figure to its own page: what it does to the page device is undone, and its
// showpage waits for ours.
std::string prologue(const figure_matrix& m, const figure_request& figure, const std::array<double, 4>& box) {
  std::string ps =
      "/NinepinShowpage /showpage load def /showpage {} def /setpagedevice {pop} def /copypage {} def "
      "/erasepage {} def [";
  for (double x : {m.a, m.b, m.c, m.d, m.e, m.f}) ps.append(number_text(x)).append(" ");
  ps.append("] concat");
  if (figure.clip)
    for (double x : {box[0], box[1], box[2] - box[0], box[3] - box[1]}) ps.append(" ").append(number_text(x));
  if (figure.clip) ps.append(" rectclip");
  return ps;
}

// A path that Ghostscript cannot take for one of its options, whatever the name.
std::string as_file_argument(const std::string& path) {
  const std::string mapped = system_file_name(path);
  if (mapped.front() == '/') return mapped;
  std::string relative("./");
  relative.append(mapped);
  return relative;
}

// Whether a figure's name leads out of the directory it is looked for in: an absolute name, or one with a
// ".." among its parts (the separators as the file is opened).
bool reaches_out(const std::string& name) {
  const std::string mapped = system_file_name(name);
  if (mapped.empty() || mapped.front() == '/') return true;
  for (std::size_t start = 0; start <= mapped.size();) {
    const std::size_t end = std::min(mapped.find('/', start), mapped.size());
    if (mapped.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

std::optional<std::string> kpsewhich_finds(const program_places& places, const std::string& name,
                                           const capture_limits& limits) {
  std::optional<std::string> path = kpsewhich_path(places, name, limits);
  if (!path || !is_readable_file(*path)) return std::nullopt;
  return path;
}

bool skip_pgm_space(const std::vector<std::uint8_t>& bytes, std::size_t& at) {
  while (at < bytes.size()) {
    if (bytes[at] == '#') {
      while (at < bytes.size() && bytes[at] != '\n') ++at;
    } else if (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\n' || bytes[at] == '\r') {
      ++at;
    } else {
      return true;
    }
  }
  return false;
}

std::optional<int> pgm_number(const std::vector<std::uint8_t>& bytes, std::size_t& at) {
  if (!skip_pgm_space(bytes, at)) return std::nullopt;
  int value = 0;
  const char* begin = reinterpret_cast<const char*>(bytes.data()) + at;
  const auto [end, error] =
      std::from_chars(begin, reinterpret_cast<const char*>(bytes.data()) + bytes.size(), value);
  if (error != std::errc() || end == begin) return std::nullopt;
  at += static_cast<std::size_t>(end - begin);
  return value;
}

}  // namespace

figure_matrix followed_by(const figure_matrix& first, const figure_matrix& second) {
  const figure_matrix& s = second;
  return {s.a * first.a + s.c * first.b,       s.b * first.a + s.d * first.b,
          s.a * first.c + s.c * first.d,       s.b * first.c + s.d * first.d,
          s.a * first.e + s.c * first.f + s.e, s.b * first.e + s.d * first.f + s.f};
}

figure_matrix figure_placement(const figure_request& figure, const std::array<double, 4>& bounding_box,
                               const special_event& event, int paper_columns) {
  const auto [sx, sy] = figure_scale(figure, bounding_box);
  figure_matrix m = figure.bounding_box ? translation(-bounding_box[0], -bounding_box[1]) : figure_matrix{};
  m = followed_by(m, scaling(sx, sy));
  m = followed_by(m, rotation(figure.angle));
  const auto [x, y] = in_points(event.at.hh, event.at.vv, event);
  m = followed_by(m, translation(x + figure.hoffset, y + figure.voffset));
  // dvips turns in the printer's dots, as its coordinates count them: where the dots are not square, a turned
  // figure is drawn out along one axis as dvips draws it.
  const double dots_across = event.pixels_per_inch_across / big_points_per_inch;
  const double dots_down = event.pixels_per_inch_down / big_points_per_inch;
  for (auto turn = event.turns.rbegin(); turn != event.turns.rend(); ++turn) {
    const auto [ox, oy] = in_points(turn->about.hh, turn->about.vv, event);
    m = followed_by(m, translation(-ox, -oy));
    m = followed_by(m, scaling(dots_across, dots_down));
    m = followed_by(m, rotation(turn->angle));
    m = followed_by(m, scaling(1 / dots_across, 1 / dots_down));
    m = followed_by(m, translation(ox, oy));
  }
  // In landscape the page then turns a quarter clockwise onto the paper, in points: (x, y) goes to
  // (width + y, -x), y counted up.
  if (event.landscape)
    m = followed_by(m, {0, -1, 1, 0, paper_columns * big_points_per_inch / event.pixels_per_inch_across, 0});
  return m;
}

namespace {

// The bytes of the file from `from` (negative: from its end), at most `most` of them.
std::string read_part(std::ifstream& file, std::streamoff from, std::size_t most) {
  file.clear();
  file.seekg(from, from < 0 ? std::ios::end : std::ios::beg);
  if (!file) {
    file.clear();
    file.seekg(0, std::ios::beg);
  }
  std::string bytes(most, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(most));
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  return bytes;
}

// The four numbers after "%%BoundingBox:" on a line, when they make a box.
std::optional<std::array<double, 4>> box_on_line(std::string_view line) {
  const std::size_t at = line.find("%%BoundingBox:");
  if (at == std::string_view::npos) return std::nullopt;
  const std::vector<std::string_view> words = split_words(line.substr(at + 14));
  if (words.size() < 4) return std::nullopt;  // "(atend)" and the like
  std::array<double, 4> box{};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto [end, error] = std::from_chars(words[i].data(), words[i].data() + words[i].size(), box[i]);
    if (error != std::errc() || end != words[i].data() + words[i].size()) return std::nullopt;
  }
  if (!(box[2] > box[0] && box[3] > box[1])) return std::nullopt;
  return box;
}

// The lines of the text; some files end their lines with a carriage return alone, and the first line then
// holds them all.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::optional<std::array<double, 4>> eps_bounding_box(const std::string& file_name) {
  std::ifstream file(system_file_name(file_name), std::ios::binary);
  const std::string header = read_part(file, 0, eps_part_bytes);
  const std::vector<std::string_view> lines = lines_of(header);
  bool at_end = false;
  for (std::size_t n = 0; n < lines.size() && n < header_lines_read; ++n) {
    if (std::optional<std::array<double, 4>> box = box_on_line(lines[n])) return box;
    at_end = at_end || lines[n].find("%%BoundingBox: (atend)") != std::string_view::npos;
  }
  if (!at_end) return std::nullopt;
  const std::string trailer = read_part(file, -static_cast<std::streamoff>(eps_part_bytes), eps_part_bytes);
  const std::vector<std::string_view> trailer_lines = lines_of(trailer);
  for (auto line = trailer_lines.rbegin(); line != trailer_lines.rend(); ++line)
    if (std::optional<std::array<double, 4>> box = box_on_line(*line)) return box;
  return std::nullopt;
}

std::optional<grey_picture> read_pgm(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '5') return std::nullopt;
  std::size_t at = 2;
  const std::optional<int> width = pgm_number(bytes, at), height = pgm_number(bytes, at),
                           top = pgm_number(bytes, at);
  if (!width || !height || !top || *width <= 0 || *height <= 0 || *top != 255 || at >= bytes.size())
    return std::nullopt;
  ++at;  // the one white space character before the levels
  const std::size_t levels = static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height);
  if (bytes.size() - at < levels) return std::nullopt;
  grey_picture picture{*width, *height, {}};
  picture.levels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + levels));
  return picture;
}

void figure_renderer::warn(const figure_request& figure, const std::string& reason) {
  if (!warned_.insert(figure.file + "\n" + reason).second) return;
  report_warning(run_, format_text("special():  Figure [%s] left blank: %s", shown_name(figure.file).c_str(),
                                   reason.c_str()));
}

std::optional<std::string> figure_renderer::find_file(const std::string& name,
                                                      std::string_view dvi_directory) {
  if (name.front() != '/' && !dvi_directory.empty() && is_readable_file(std::string(dvi_directory) + name))
    return std::string(dvi_directory) + name;
  if (is_readable_file(name)) return name;
  if (name.front() != '/' && run_.settings.outside_programs)
    return kpsewhich_finds(run_.settings.programs, name, limits_);
  return std::nullopt;
}

std::optional<rendered_figure> figure_renderer::render(const special_event& event, int page_rows,
                                                       int page_columns, int paper_columns) {
  const figure_request& figure = event.special.figure;
  if (run_.settings.confine_figures && reaches_out(figure.file)) {
    warn(figure, "its name reaches outside the DVI file's directory, which this run does not follow");
    return std::nullopt;
  }
  const std::optional<std::string> path = find_file(figure.file, event.dvi_directory);
  if (!path) {
    warn(figure,
         "it is found neither beside the DVI file, nor here, nor by kpsewhich, as a file that can be read");
    return std::nullopt;
  }
  const std::optional<std::array<double, 4>> box =
      figure.bounding_box ? figure.bounding_box : eps_bounding_box(*path);
  if (!box) {
    warn(figure, "it gives no %%BoundingBox");
    return std::nullopt;
  }
  const double across = event.pixels_per_inch_across, down = event.pixels_per_inch_down;
  const figure_matrix placed = figure_placement(figure, *box, event, paper_columns);
  const extent e = corners_extent(placed, *box);
  const double width = std::ceil((e.max_x - e.min_x) * across / big_points_per_inch);
  const double height = std::ceil((e.max_y - e.min_y) * down / big_points_per_inch);
  if (!(width <= largest_figure_in_pages * page_columns && height <= largest_figure_in_pages * page_rows)) {
    warn(figure, format_text("it would be %.0f x %.0f dots", width, height));
    return std::nullopt;
  }
  rendered_figure result;
  result.left = static_cast<int>(std::lround((e.min_x + placed.e) * across / big_points_per_inch));
  result.top = static_cast<int>(std::lround(-(e.max_y + placed.f) * down / big_points_per_inch));
  // The rendering keeps only the turn and the scale: the same figure elsewhere on a page is the same picture.
  const figure_matrix rendered{placed.a, placed.b, placed.c, placed.d, -e.min_x, -e.min_y};
  const int w = std::max(1, static_cast<int>(width)), h = std::max(1, static_cast<int>(height));
  const std::string resolution = format_text("-r%.4fx%.4f", across, down);
  const std::string ps = prologue(rendered, figure, *box);
  const std::string key = *path + "\n" + ps + "\n" + resolution + format_text(" %dx%d", w, h);
  const auto known = pictures_.find(key);
  kept_rendering& kept = known != pictures_.end()
                             ? known->second
                             : keep(key, run_ghostscript(figure, *path, ps, resolution, w, h));
  kept.last_use = ++uses_;
  if (!kept.picture) return std::nullopt;
  result.picture = kept.picture;
  return result;
}

// Keeps the rendering; past the budget of bytes, the renderings used longest ago go (the pages that show them
// keep them until they are printed).
figure_renderer::kept_rendering& figure_renderer::keep(const std::string& key,
                                                       std::optional<grey_picture> picture) {
  kept_rendering& kept = pictures_[key];
  if (!picture) return kept;
  kept_bytes_ += picture->levels.size();
  kept.picture = std::make_shared<const grey_picture>(std::move(*picture));
  kept.last_use = ++uses_;
  while (kept_bytes_ > budget_.kept_bytes) {
    auto oldest = pictures_.end();
    for (auto at = pictures_.begin(); at != pictures_.end(); ++at)
      if (at->second.picture && at->first != key &&
          (oldest == pictures_.end() || at->second.last_use < oldest->second.last_use))
        oldest = at;
    if (oldest == pictures_.end()) break;
    kept_bytes_ -= oldest->second.picture->levels.size();
    pictures_.erase(oldest);
  }
  return kept;
}

std::optional<int> figure_renderer::seconds_for_next_start() {
  if (renderings_ >= budget_.ghostscript_starts) {
    report_budget_spent(format_text("the run has started Ghostscript %d times, the most a run may",
                                    budget_.ghostscript_starts));
    return std::nullopt;
  }
  const double left = budget_.ghostscript_seconds - ghostscript_seconds_;
  if (left < 1) {
    report_seconds_spent();
    return std::nullopt;
  }
  return std::min(limits_.seconds, static_cast<int>(left));
}

void figure_renderer::report_seconds_spent() {
  report_budget_spent(format_text("the run has spent %d seconds in Ghostscript, the most a run may",
                                  budget_.ghostscript_seconds));
}

void figure_renderer::report_budget_spent(const std::string& what) {
  if (budget_reported_) return;
  budget_reported_ = true;
  report_warning(run_, "special():  Figures are left blank from here on: " + what);
}

bool figure_renderer::ghostscript_may_run(std::string_view left_out) {
  std::string reason;
  if (!run_.settings.outside_programs)
    reason = "this run starts no outside program (Ghostscript)";
  else if (!program_installed(run_.settings.programs, "gs"))
    reason = "Ghostscript (gs) is not installed (on Debian: apt-get install ghostscript)";
  if (reason.empty()) return true;
  if (!ghostscript_missing_reported_)
    report_warning(run_, format_text("special():  %s: %s", std::string(left_out).c_str(), reason.c_str()));
  ghostscript_missing_reported_ = true;
  return false;
}

figure_renderer::ghostscript_result figure_renderer::start_ghostscript(const std::string& resolution,
                                                                       std::vector<std::string> arguments,
                                                                       std::string_view input, int width,
                                                                       int height, std::size_t said_bytes) {
  ghostscript_result result;
  const std::optional<int> seconds = seconds_for_next_start();
  if (!seconds) return result;
  ++renderings_;
  const auto started = std::chrono::steady_clock::now();
  const std::vector<std::string> start{"gs",
                                       "-q",
                                       "-dSAFER",
                                       "-dBATCH",
                                       "-dNOPAUSE",
                                       "-sDEVICE=pgmraw",
                                       "-sstdout=%stderr",
                                       resolution,
                                       format_text("-g%dx%d", width, height),
                                       "-sOutputFile=-"};
  arguments.insert(arguments.begin(), start.begin(), start.end());
  const captured_output run = run_captured(run_.settings.programs, arguments,
                                           {*seconds, static_cast<std::size_t>(width) * height + 4096,
                                            ghostscript_memory_bytes, false, said_bytes},
                                           input);
  ghostscript_seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  result.said = run.errors;
  if (run.timed_out && *seconds < limits_.seconds) {
    report_seconds_spent();
    return result;
  }
  if (run.timed_out)
    result.failure = format_text("Ghostscript took longer than %d seconds over it", limits_.seconds);
  else if (run.too_large)
    result.failure = "Ghostscript made more than one page of it";
  else if (run.status != 0)
    result.failure = format_text("Ghostscript could not render it (exit status %d)", run.status);
  if (!result.failure.empty()) return result;
  result.picture = read_pgm(run.output);
  if (!result.picture || result.picture->width != width || result.picture->height != height) {
    result.picture.reset();
    result.failure = "Ghostscript gave no picture of it";
  }
  return result;
}

std::optional<grey_picture> figure_renderer::run_ghostscript(const figure_request& figure,
                                                             const std::string& path,
                                                             const std::string& prologue,
                                                             const std::string& resolution, int width,
                                                             int height) {
  if (!ghostscript_may_run("Figures are left blank")) return std::nullopt;
  // What the figure's PostScript prints goes to standard error, apart from the picture.
  ghostscript_result result =
      start_ghostscript(resolution, {"-c", prologue, "-f", as_file_argument(path), "-c", "NinepinShowpage"},
                        {}, width, height, 0);
  if (!result.failure.empty()) warn(figure, result.failure);
  return std::move(result.picture);
}

const std::optional<std::string>& figure_renderer::prologue_text(const std::string& name,
                                                                 std::string_view dvi_directory) {
  const auto known = prologues_.find(name);
  if (known != prologues_.end()) return known->second;
  std::optional<std::string> text;
  if (!reaches_out(name) || !run_.settings.confine_figures)
    if (const std::optional<std::string> path = find_file(name, dvi_directory)) {
      std::ifstream file(system_file_name(*path), std::ios::binary);
      std::string bytes = read_part(file, 0, largest_prologue_bytes + 1);
      if (bytes.size() <= largest_prologue_bytes) text = std::move(bytes);
    }
  return prologues_.emplace(name, std::move(text)).first->second;
}

std::optional<drawn_page> figure_renderer::draw_page(const std::string& program, int columns, int rows,
                                                     double across, double down) {
  const std::string resolution = format_text("-r%.4fx%.4f", across, down);
  const std::string key = program + "\n" + resolution + format_text(" %dx%d", columns, rows);
  const auto known = pictures_.find(key);
  kept_rendering* kept = known != pictures_.end() ? &known->second : nullptr;
  if (kept == nullptr) {
    if (!ghostscript_may_run("PostScript drawings are left out")) return std::nullopt;
    ghostscript_result result =
        start_ghostscript(resolution, {"-"}, program, columns, rows, largest_report_bytes);
    if (!result.failure.empty())
      report_warning(run_, "special():  PostScript of this page left out: " + result.failure);
    kept = &keep(key, std::move(result.picture));
    kept->said = std::move(result.said);
  }
  kept->last_use = ++uses_;
  if (!kept->picture) return std::nullopt;
  return drawn_page{kept->picture, kept->said};
}

std::optional<rendered_figure> figure_renderer::place(const special_event& event, std::int16_t page_rows,
                                                      std::int16_t page_columns, int paper_columns) {
  if (event.pixels_per_inch_across <= 0 || event.pixels_per_inch_down <= 0) return std::nullopt;
  return render(event, page_rows, page_columns, paper_columns);
}

}  // namespace ninepin
