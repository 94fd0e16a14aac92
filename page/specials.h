// The \special texts that LaTeX and its packages write for dvips, read into what they ask of a printer:
// figures, colours, turns, the paper's size, and the many kinds a dot-matrix printer has no use for.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "page/colour.h"

namespace ninepin {

// An EPS figure as graphicx (PSfile="name" llx= .. rwi= ..) or epsf/epsfig (psfile=name hoffset= ..) asks
// for it. Sizes in PostScript points (bp) unless said otherwise.
struct figure_request {
  std::string file;
  std::optional<std::array<double, 4>> bounding_box;  // llx, lly, urx, ury as the special gives them
  double rwi = 0;                                     // width wanted, tenths of a point; 0 when not given
  double rhi = 0;                                     // height wanted, tenths of a point; 0 when not given
  double hoffset = 0, voffset = 0;                    // where the figure's origin is, from the current point
  double hscale = 100, vscale = 100;                  // percent
  double angle = 0;                                   // degrees, counter-clockwise about the figure's origin
  bool clip = false;                                  // nothing outside the bounding box is painted
};

// How a piece of PostScript stands among the page's marks, as dvips places it: "ps:" at the current point, in
// the printer's dots with y down from the page's origin; "ps::" where the last PostScript left things, with
// "ps::[begin]" moved to the current point first; "\"" at the current point in PostScript points, y up, in a
// drawing of its own.
enum class postscript_form { at_point, raw, raw_at_point, drawing };

// The tpic graphics that groff's pic and LaTeX's eepic write, as one command of a path being built or drawn.
enum class tpic_operation {
  pen_size,        // pn: the pen's width, in thousandths of an inch
  path_point,      // pa: a point of the path, in thousandths of an inch from the current point, y down
  flush_path,      // fp: the path drawn, and filled when a shade was given
  invisible_path,  // ip: the path only filled
  dashed_path,     // da: drawn in dashes of the given inches
  dotted_path,     // dt: drawn in dots the given inches apart
  spline,          // sp: a spline through the path's points, dashed or dotted as its number says
  arc,             // ar: an arc of an ellipse: centre, radii, start and end in radians, clockwise as seen
  invisible_arc,   // ia: the same, only filled
  shade,           // sh, wh, bk, tx: the shade the next path or arc is filled in, 0 white to 1 black
};

struct tpic_command {
  tpic_operation operation = tpic_operation::flush_path;
  std::array<double, 6> numbers{};  // as many as the operation takes
};

enum class special_kind {
  figure,
  postscript,              // drawn by Ghostscript with the page's other PostScript
  postscript_header,       // header=: a prologue file, read before any of the document's PostScript
  postscript_definitions,  // !: PostScript read before any of the document's pages
  tpic,
  colour_push,
  colour_pop,
  colour_set,
  background,
  paper_size,
  landscape,
  rotation_begin,  // the start of \rotatebox and of angle=: turns what follows about the current point
  rotation_end,
  accepted,  // means nothing for a dot-matrix printer and is passed over silently
  unknown,   // a kind this driver does not carry out
  broken,    // a kind it knows, written in a form it cannot read
};

struct parsed_special {
  special_kind kind = special_kind::unknown;
  std::string word;         // the kind, as a warning names it: the text's first word
  std::string reason;       // why a broken one cannot be read
  figure_request figure;    // figure
  grey_level grey = black;  // colour_push, colour_set, background
  double angle = 0;         // rotation_begin: degrees, counter-clockwise as the page is looked at
  double paper_width = 0, paper_height = 0;          // paper_size: inches
  postscript_form form = postscript_form::at_point;  // postscript
  std::string code;   // postscript and postscript_definitions: the PostScript; postscript_header: the file
  tpic_command tpic;  // tpic
};

// Reads the text of one \special.
parsed_special parse_special(std::string_view text);

// A tpic command (its first word is `word`), or none when the word is not one of tpic's.
std::optional<parsed_special> parse_tpic(std::string_view text, std::string_view word);

// Whether a \special that begins so is PostScript or a prologue, and so kept whole however long it is.
bool kept_whole(std::string_view start);

// The words of a text, split at white space.
std::vector<std::string_view> split_words(std::string_view text);

}  // namespace ninepin
