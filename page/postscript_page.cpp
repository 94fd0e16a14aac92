#include "page/postscript_page.h"

#include <charconv>
#include <cstdio>

#include "core/tex_units.h"

namespace ninepin {

namespace {

// A warning shows this much of a piece's code.
constexpr std::size_t shown_code = 40;

// What the program says starts so, each on a line of its own.
constexpr std::string_view matrix_line = "%%ninepin-matrix ";
constexpr std::string_view failure_line = "%%ninepin-failed ";

// Sixteen figures: a matrix read back and a position written out come to the same pixel.
std::string number_text(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.16g", x);
  return text;
}

// The code as a PostScript string, to be run when it is reached: a piece that cannot be read or fails is
// ended there, and the page goes on.
std::string as_string(std::string_view code) {
  std::string s = "(";
  for (char c : code) {
    if (c == '\\' || c == '(' || c == ')') s.push_back('\\');
    s.push_back(c);
  }
  s.push_back(')');
  return s;
}

// Kept in userdict, where the page's own PostScript finds them whatever dictionaries it has begun. The page
// device stays the one Ghostscript was started with, and the page is put out once, at the end.
constexpr std::string_view program_start = R"(%!PS
/NinepinShowpage /showpage load def
userdict begin
/showpage {} def /setpagedevice {pop} def /copypage {} def /erasepage {} def
/NinepinText 256 string def
/NinepinFailed {
  (%%ninepin-failed ) print userdict /NinepinPiece get NinepinText cvs print ( ) print
  $error /errorname get NinepinText cvs print (\n) print flush
} bind def
/NinepinRun { exch userdict exch /NinepinPiece exch put cvx stopped { NinepinFailed } if } bind def
/NinepinRunDrawing {
  exch userdict exch /NinepinPiece exch put cvx stopped { NinepinFailed { @endspecial } stopped pop } if
} bind def
/NinepinAt { userdict /NinepinBase get itransform moveto } bind def
/NinepinReport {
  (%%ninepin-matrix ) print NinepinText cvs print
  userdict /NinepinInverse get matrix currentmatrix matrix concatmatrix
  { ( ) print NinepinText cvs print } forall (\n) print flush
} bind def
end
)";

void append_prologues(std::string& program, const postscript_setup& setup) {
  for (std::string_view prologue : setup.prologues) program.append(prologue).append("\n");
  if (setup.definitions.empty()) return;
  program.append("TeXDict begin @defspecial\n");
  for (std::string_view definitions : setup.definitions) program.append(definitions).append("\n");
  program.append("@fedspecial end\n");
}

// dvips's page set-up for a page of the picture's size at the page's pixels per inch, its magnification in
// them, and the base matrix the pieces' positions are given in.
void append_page_start(std::string& program, const postscript_setup& setup, grey_level colour) {
  // @start takes the page's size in dvips's units of 1/65781.76 of a point.
  constexpr double start_units_per_point = 65781.76;
  const double width =
      setup.columns * big_points_per_inch / setup.pixels_per_inch_across * start_units_per_point;
  const double height = setup.rows * big_points_per_inch / setup.pixels_per_inch_down * start_units_per_point;
  program.append("TeXDict begin ")
      .append(number_text(width))
      .append(" ")
      .append(number_text(height))
      .append(" 1000 ")
      .append(number_text(setup.pixels_per_inch_across))
      .append(" ")
      .append(number_text(setup.pixels_per_inch_down))
      .append(" (ninepin) @start end\nTeXDict begin 1 0 bop\n")
      .append("userdict /NinepinBase matrix currentmatrix put\n")
      .append("userdict /NinepinInverse NinepinBase matrix invertmatrix put\n");
  if (setup.onto_paper) {
    const page_matrix& m = *setup.onto_paper;
    program.append("NinepinBase [");
    for (double x : {m.a, m.b, m.c, m.d, m.e, m.f}) program.append(number_text(x)).append(" ");
    program.append("] matrix concatmatrix setmatrix\n");
  }
  program.append(number_text(colour)).append(" setgray\n");
}

void append_piece(std::string& program, const postscript_page::piece& p, std::size_t index) {
  if (p.what == postscript_page::piece::kind::colour) {
    program.append(number_text(p.colour)).append(" setgray\n");
    return;
  }
  if (p.form != postscript_form::raw)
    program.append(std::to_string(p.at.hh)).append(" ").append(std::to_string(p.at.vv)).append(" NinepinAt ");
  program.append(std::to_string(index)).append(" ");
  if (p.form == postscript_form::drawing) {
    std::string code = "@beginspecial @setspecial\n";
    code.append(p.code).append("\n@endspecial");
    program.append(as_string(code)).append(" NinepinRunDrawing\n");
  } else {
    program.append(as_string(p.code)).append(" NinepinRun\n");
  }
}

bool wanted(const std::vector<bool>& report_stretch, std::size_t stretch) {
  return stretch < report_stretch.size() && report_stretch[stretch];
}

std::optional<double> number_at(std::string_view& text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

void read_matrix_line(std::string_view line, program_report& report) {
  const std::optional<double> stretch = number_at(line);
  std::array<double, 6> m{};
  for (double& x : m) {
    const std::optional<double> value = number_at(line);
    if (!value) return;
    x = *value;
  }
  if (!stretch || *stretch < 0 || *stretch >= static_cast<double>(report.stretches.size())) return;
  report.stretches[static_cast<std::size_t>(*stretch)] = page_matrix{m[0], m[1], m[2], m[3], m[4], m[5]};
}

void read_failure_line(std::string_view line, program_report& report) {
  const std::optional<double> piece = number_at(line);
  if (!piece || *piece < 0) return;
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  report.failures.push_back({static_cast<std::size_t>(*piece), std::string(line)});
}

}  // namespace

void postscript_page::begin(grey_level colour) {
  pieces_.clear();
  first_colour_ = colour;
  draws_ = false;
}

void postscript_page::add(const parsed_special& special, const special_position& at) {
  pieces_.push_back({piece::kind::code, special.form, special.word, special.code, at, black});
  draws_ = draws_ || special.kind == special_kind::postscript;
}

void postscript_page::add_colour(grey_level colour) {
  pieces_.push_back({piece::kind::colour, postscript_form::at_point, {}, {}, {}, colour});
}

std::string postscript_page::shown(std::size_t index) const {
  if (index >= pieces_.size()) return {};
  const piece& p = pieces_[index];
  std::string shown = p.word;
  shown.append(p.code.substr(0, shown_code));
  if (p.code.size() > shown_code) shown.append(" ...");
  return shown;
}

std::string page_program(const postscript_page& page, const postscript_setup& setup,
                         const std::vector<bool>& report_stretch) {
  std::string program(program_start);
  append_prologues(program, setup);
  append_page_start(program, setup, page.first_colour());
  if (wanted(report_stretch, 0)) program.append("0 NinepinReport\n");
  for (std::size_t i = 0; i < page.pieces(); ++i) {
    append_piece(program, page.all()[i], i);
    if (wanted(report_stretch, i + 1)) program.append(std::to_string(i + 1)).append(" NinepinReport\n");
  }
  // What the pieces left may keep the page's end from being run: the page is put out all the same.
  program.append("{ eop } stopped pop end\nNinepinShowpage\n");
  return program;
}

program_report read_program_report(std::string_view said, std::size_t stretches) {
  program_report report;
  report.stretches.resize(stretches);
  while (!said.empty()) {
    const std::size_t end = std::min(said.find('\n'), said.size());
    const std::string_view line = said.substr(0, end);
    said.remove_prefix(std::min(end + 1, said.size()));
    if (line.starts_with(matrix_line))
      read_matrix_line(line.substr(matrix_line.size()), report);
    else if (line.starts_with(failure_line))
      read_failure_line(line.substr(failure_line.size()), report);
  }
  return report;
}

}  // namespace ninepin
