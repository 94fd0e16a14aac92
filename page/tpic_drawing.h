// tpic graphics, as groff's pic and LaTeX's eepic write them, drawn at the page's own pixels: paths, dashed
// and dotted, splines, arcs and ellipses with a pen that is a disc of its width on paper (an ellipse of
// pixels where they are not square), and fills in a shade that the halftone prints. A page's drawing is one
// grey picture of the page, painted once the page is read.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "page/page_sink.h"
#include "page/shading.h"
#include "page/specials.h"

namespace ninepin {

// A path of more points than this is taken for a mistake: the points after them are left out.
inline constexpr std::size_t most_tpic_path_points = 100000;

class tpic_drawing {
 public:
  // A page of columns x rows pixels, at the page's pixels per inch.
  void begin_page(int columns, int rows);

  enum class outcome { carried_out, points_left_out };
  // Carries out the command where it stands; `across` and `down` are the page's pixels per inch.
  outcome carry_out(const tpic_command& command, const special_position& at, double across, double down);

  // The page's drawing, grey where the fills are, black where the pen went; none when nothing was drawn.
  std::shared_ptr<const grey_picture> drawing() const { return picture_; }

 private:
  struct point {
    double x, y;  // in pixels, x right and y down, the corner of pixel (0, 0) at (0, 0)
  };
  struct pixels_per_inch {
    double across, down;
  };
  void draw_path(const std::vector<point>& path, bool outline, bool closed, double dash_inches,
                 double dot_inches, pixels_per_inch ppi);
  void stroke(const std::vector<point>& path, double dash_inches, double dot_inches, pixels_per_inch ppi);
  void fill(const std::vector<point>& path, std::uint8_t level);
  void stamp(point centre, pixels_per_inch ppi);
  void set(int x, int y, std::uint8_t level);
  grey_picture& canvas();
  std::vector<point> path_at(const special_position& at, pixels_per_inch ppi) const;
  std::vector<point> spline_through(const std::vector<point>& points) const;
  std::vector<point> arc(const tpic_command& command, const special_position& at, pixels_per_inch ppi) const;

  int columns_ = 0, rows_ = 0;
  double pen_inches_ = 0.001;
  std::vector<point> path_;  // in thousandths of an inch from where the path is drawn
  bool shaded_ = false;      // the next path or arc is filled ...
  double shade_ = 0.5;       // ... in this shade
  std::shared_ptr<grey_picture> picture_;
};

}  // namespace ninepin
