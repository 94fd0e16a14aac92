// EPS figures on the page: found beside the DVI file, in the current directory or by kpsewhich, rendered by
// Ghostscript at the page's own pixels per inch, placed as dvips places them, and painted in by the dither.
// Each distinct rendering is made once a run, however many pages show it.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>

#include "page/page_image.h"
#include "page/page_sink.h"
#include "page/shading.h"
#include "platform/subprocess.h"

namespace ninepin {

struct run_context;

// How a figure's PostScript coordinates become the page's, in points (bp) with y upwards: x' = a x + c y +
// e, y' = b x + d y + f, as PostScript writes a matrix.
struct figure_matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// first, then second.
figure_matrix followed_by(const figure_matrix& first, const figure_matrix& second);

// Where the figure's PostScript coordinates go on the page (points, y up, from the page's top left pixel):
// as the special places it at its position, then turned by each turn in force, the innermost first.
figure_matrix figure_placement(const figure_request& figure, const std::array<double, 4>& bounding_box,
                               const special_event& event);

// The %%BoundingBox an EPS file gives in its header, if it gives one.
std::optional<std::array<double, 4>> eps_bounding_box(const std::string& file_name);

// The picture of a PGM file as Ghostscript writes it ("P5", width, height, 255, then the levels).
std::optional<grey_picture> read_pgm(const std::vector<std::uint8_t>& bytes);

// The rendering of one figure: its picture and which page pixel its top left pixel is on.
struct rendered_figure {
  const grey_picture* picture = nullptr;  // held by the renderer for the rest of the run
  int left = 0;                           // page column
  int top = 0;                            // page row, from the top
};

class figure_renderer {
 public:
  explicit figure_renderer(run_context& run, capture_limits limits = {}) : run_(run), limits_(limits) {}

  // The figure of the event, rendered for a page of the given size; a figure that cannot be rendered is
  // warned about once and left blank (none).
  std::optional<rendered_figure> place(const special_event& event, std::int16_t page_rows,
                                       std::int16_t page_columns);
  // Paints the figure of the event into the image.
  void paint(page_image& image, const special_event& event);

  // How many times Ghostscript was started this run.
  int renderings() const { return renderings_; }

 private:
  std::optional<std::string> find_file(const std::string& name, std::string_view dvi_directory);
  std::optional<rendered_figure> render(const special_event& event, int page_rows, int page_columns);
  std::optional<grey_picture> run_ghostscript(const figure_request& figure, const std::string& path,
                                              const std::string& prologue, const std::string& resolution,
                                              int width, int height);
  void warn(const figure_request& figure, const std::string& reason);

  run_context& run_;
  capture_limits limits_;
  std::map<std::string, std::optional<grey_picture>> pictures_;  // by file, matrix, size and pixels
  std::map<std::string, bool> warned_;                           // figures already warned about
  bool ghostscript_missing_reported_ = false;
  int renderings_ = 0;
};

}  // namespace ninepin
