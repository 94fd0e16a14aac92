// Characters and rules that \rotatebox and angle= turn: each mark turned about the turn's point by its angle,
// and drawn anew at the page's pixels. dvips turns in the printer's dots as its coordinates count them, so
// where the dots are not square a turned mark is drawn out along one axis as dvips draws it, as turned
// figures are. Quarter and half turns land each pixel on a pixel: the mark is moved, not resampled; at other
// angles each pixel takes the mark's pixel under its centre.
#pragma once

#include <cstdint>
#include <vector>

#include "page/page_image.h"
#include "page/page_sink.h"
#include "page/shading.h"

namespace ninepin {

// The turns in force composed, innermost first: where a point of the page, in pixels, lands.
class pixel_turn {
 public:
  explicit pixel_turn(const std::vector<page_turn>& turns);
  static pixel_turn of_matrix(const page_matrix& matrix);
  // Followed by \special{landscape}'s turn onto a paper `paper_columns` pixels wide, in inches where the
  // page's pixels are `pixels_per_inch_across` by `pixels_per_inch_down`: (x, y) lands at (width - y, x).
  void then_landscape(double paper_columns, double pixels_per_inch_across, double pixels_per_inch_down);
  void apply(double x, double y, double& to_x, double& to_y) const;
  void undo(double x, double y, double& from_x, double& from_y) const;
  page_matrix matrix() const { return {xx_, yx_, xy_, yy_, tx_, ty_}; }
  // Whether it moves points by whole pixels, turning nothing: then by how many, across and down.
  bool moves_only(int& across, int& down) const;
  // Whether it flattens the page onto a line or less: it leaves nothing to draw.
  bool flattens() const;

 private:
  double xx_ = 1, xy_ = 0, yx_ = 0, yy_ = 1;  // the linear part, in pixels
  double tx_ = 0, ty_ = 0;
  pixel_turn() = default;
};

// A turned mark: its pixels on the page, with their grey (0 where the mark's dots are, 255 around them), and
// where its top left pixel lands (left, and top counted down from the page's top); and how far right and down
// the whole turned mark reaches, the part off the page included.
struct turned_mark {
  grey_picture picture;
  int left = 0;
  int top = 0;
  int rightmost = -1;
  int lowest = -1;
};

// The page the marks are turned onto: only its pixels are drawn, however large the mark.
struct page_bounds {
  int columns;
  int rows;
};

// The raster whose top left pixel is at (left, top), turned; its dots in the grey `level`.
turned_mark turn_raster(const raster_view& raster, int left, int top, const pixel_turn& turn,
                        std::uint8_t level, page_bounds page);
// A rule of width x height pixels whose top left pixel is at (left, top), turned.
turned_mark turn_rectangle(int width, int height, int left, int top, const pixel_turn& turn,
                           std::uint8_t level, page_bounds page);

}  // namespace ninepin
