// EPS figures on the page: found beside the DVI file, in the current directory or by kpsewhich, rendered by
// Ghostscript at the page's own pixels per inch, placed as dvips places them, and painted in by the halftone.
// Each distinct rendering is made once a run, however many pages show it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "figures/picture_source.h"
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
// as the special places it at its position, then turned by each turn in force, the innermost first, and in
// landscape turned onto a paper `paper_columns` pixels wide.
figure_matrix figure_placement(const figure_request& figure, const std::array<double, 4>& bounding_box,
                               const special_event& event, int paper_columns);

// The %%BoundingBox an EPS file gives in its header, if it gives one.
std::optional<std::array<double, 4>> eps_bounding_box(const std::string& file_name);

// The picture of a PGM file as Ghostscript writes it ("P5", width, height, 255, then the levels).
std::optional<grey_picture> read_pgm(const std::vector<std::uint8_t>& bytes);

// What a run may spend on its figures, however many it has: a document of a thousand plots stays within it,
// a hundred figures that never end take five minutes rather than half an hour.
struct figure_budget {
  int ghostscript_starts = 1000;
  int ghostscript_seconds = 300;
  // The renderings kept for the pages still to come; past it the least recently used go, and are made again
  // if a later page shows them.
  std::size_t kept_bytes = std::size_t{256} << 20;
};

class figure_renderer final : public picture_source {
 public:
  explicit figure_renderer(run_context& run, capture_limits limits = {}, figure_budget budget = {})
      : run_(run), limits_(limits), budget_(budget) {}

  // A figure that cannot be rendered is warned about once.
  std::optional<rendered_figure> place(const special_event& event, std::int16_t page_rows,
                                       std::int16_t page_columns, int paper_columns) override;

  // The same program on the same page is drawn once.
  std::optional<drawn_page> draw_page(const std::string& program, int columns, int rows, double across,
                                      double down) override;
  const std::optional<std::string>& prologue_text(const std::string& name,
                                                  std::string_view dvi_directory) override;

  // How many times Ghostscript was started this run.
  int renderings() const { return renderings_; }
  // The bytes of the renderings kept.
  std::size_t kept_bytes() const { return kept_bytes_; }

 private:
  // A rendering as it is kept: its picture, or none where the figure could not be rendered.
  struct kept_rendering {
    std::shared_ptr<const grey_picture> picture;
    std::string said;  // what a page's program reported
    std::uint64_t last_use = 0;
  };
  struct ghostscript_result {
    std::optional<grey_picture> picture;
    std::string said;     // its standard error, where it is kept
    std::string failure;  // why there is no picture; empty too where the run's budget is spent
  };
  // Whether Ghostscript may be started; where not, says once why, and what is left out for it.
  bool ghostscript_may_run(std::string_view left_out);
  // Ghostscript started at the resolution with these arguments after its own, reading `input`, for a picture
  // of the size; `said_bytes` of its standard error kept.
  ghostscript_result start_ghostscript(const std::string& resolution, std::vector<std::string> arguments,
                                       std::string_view input, int width, int height, std::size_t said_bytes);
  std::optional<std::string> find_file(const std::string& name, std::string_view dvi_directory);
  std::optional<rendered_figure> render(const special_event& event, int page_rows, int page_columns,
                                        int paper_columns);
  std::optional<grey_picture> run_ghostscript(const figure_request& figure, const std::string& path,
                                              const std::string& prologue, const std::string& resolution,
                                              int width, int height);
  // The seconds the next start of Ghostscript may take; none when the run's budget is spent, which is said
  // once.
  std::optional<int> seconds_for_next_start();
  void report_budget_spent(const std::string& what);
  void report_seconds_spent();
  // The rendering kept under the key: its picture, or none for a figure that could not be rendered.
  kept_rendering& keep(const std::string& key, std::optional<grey_picture> picture);
  void warn(const figure_request& figure, const std::string& reason);

  run_context& run_;
  capture_limits limits_;
  figure_budget budget_;
  std::map<std::string, kept_rendering> pictures_;  // by file, matrix, size and pixels
  std::size_t kept_bytes_ = 0;
  std::uint64_t uses_ = 0;
  std::set<std::string> warned_;                                 // figures already warned about
  std::map<std::string, std::optional<std::string>> prologues_;  // by name, as read
  bool ghostscript_missing_reported_ = false;
  bool budget_reported_ = false;
  int renderings_ = 0;
  double ghostscript_seconds_ = 0;
};

}  // namespace ninepin
