// A page's PostScript as dvips would run it: its pieces in the page's order, each at its place, in dvips's
// coordinates, with the colours set among them, and the program that has Ghostscript draw them for the page's
// pixels. Characters and rules stay the translator's own: the program draws none, but says where the
// PostScript has moved each stretch of the page's marks between two pieces (TikZ places its text so, and
// PSTricks turns it so), by the matrix in force there.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "page/colour.h"
#include "page/page_sink.h"
#include "page/specials.h"

namespace ninepin {

class postscript_page {
 public:
  // A new page, begun in the colour in force.
  void begin(grey_level colour);
  // A piece of PostScript (postscript, rotation_begin and rotation_end) where it stands.
  void add(const parsed_special& special, const special_position& at);
  // A colour set from here on.
  void add_colour(grey_level colour);

  // The pieces so far: a mark set now is in the stretch after the last of them.
  std::size_t pieces() const { return pieces_.size(); }
  // Whether any piece draws: only then does the page need Ghostscript.
  bool draws() const { return draws_; }
  // How a warning names piece i: its kind and the first of its code.
  std::string shown(std::size_t piece) const;

  struct piece {
    enum class kind { code, colour } what = kind::code;
    postscript_form form = postscript_form::at_point;
    std::string word;
    std::string code;
    special_position at;
    grey_level colour = black;
  };
  const std::vector<piece>& all() const { return pieces_; }
  grey_level first_colour() const { return first_colour_; }

 private:
  std::vector<piece> pieces_;
  grey_level first_colour_ = black;
  bool draws_ = false;
};

// What the program is run with: the prologues in the order they are read (dvips's tex.pro first, its
// special.pro, then the document's header files), the document's definitions, and the page.
struct postscript_setup {
  std::vector<std::string_view> prologues;
  std::vector<std::string_view> definitions;
  double pixels_per_inch_across = 0;
  double pixels_per_inch_down = 0;
  int columns = 0;  // the picture's size in pixels: the page's
  int rows = 0;
  // Where the page lands on the paper, when not where it is (landscape).
  std::optional<page_matrix> onto_paper;
};

// The program for the page: its pieces, and after piece i - 1 a report of the matrix of stretch i wherever
// `report_stretch` (one for each stretch, pieces() + 1 of them, or fewer) asks for it. What the program says
// comes on standard output, which is to go to standard error, and its page on the device.
std::string page_program(const postscript_page& page, const postscript_setup& setup,
                         const std::vector<bool>& report_stretch);

// What the program reported: the matrix of each stretch it was asked about (none where it was not, or where
// it did not get that far), and the pieces that failed, with what Ghostscript called the error.
struct program_report {
  std::vector<std::optional<page_matrix>> stretches;
  struct failure {
    std::size_t piece;
    std::string error;
  };
  std::vector<failure> failures;
};
program_report read_program_report(std::string_view said, std::size_t stretches);

}  // namespace ninepin
