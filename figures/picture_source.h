// What the printing sink asks for the pictures of a page: a figure rendered and placed, a page's PostScript
// drawn, and the prologues that drawing reads. The program's come from Ghostscript (figure_renderer); a test
// stands in for it where Ghostscript is not what it tests.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "page/page_sink.h"
#include "page/shading.h"

namespace ninepin {

// The rendering of one figure: its picture and which page pixel its top left pixel is on.
struct rendered_figure {
  std::shared_ptr<const grey_picture> picture;  // kept by the renderer while it has room for it
  int left = 0;                                 // page column
  int top = 0;                                  // page row, from the top
};

// A page's PostScript drawn: its picture, the size of the page, and what its program said.
struct drawn_page {
  std::shared_ptr<const grey_picture> picture;
  std::string said;
};

class picture_source {
 public:
  virtual ~picture_source() = default;
  // The figure of the event, rendered for a page of the given size on a paper `paper_columns` pixels wide
  // (which a page in landscape is turned onto); none where it is left blank, which is warned about.
  virtual std::optional<rendered_figure> place(const special_event& event, std::int16_t page_rows,
                                               std::int16_t page_columns, int paper_columns) = 0;
  // The picture of a page's PostScript program (page_program), with what it said; none where it could not be
  // drawn, which is warned about.
  virtual std::optional<drawn_page> draw_page(const std::string& program, int columns, int rows,
                                              double across, double down) = 0;
  // The text of a prologue file, found as a figure is; none where it cannot be found or read.
  virtual const std::optional<std::string>& prologue_text(const std::string& name,
                                                          std::string_view dvi_directory) = 0;
};

}  // namespace ninepin
