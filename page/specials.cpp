/*
 * Turns the text of one \special into a parsed_special by trying its prefixes in a fixed order and
 * handing the text to the reader of the kind that matches. Each reader cuts off its own prefix,
 * splits or converts the rest, and fills the fields that belong to its kind. A text of a known
 * kind that cannot be read comes back as broken with a reason, and one that matches nothing as
 * unknown, so the caller gets a result either way. The results hold their own copies of the
 * strings, while the helpers in between pass views into the text.
 */
#include "page/specials.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/tex_units.h"

namespace ninepin {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

bool starts_with_word(std::string_view text, std::string_view word) {
  // The word must end at white space or at the end of the text, so "color push" starts with
  // "color" but "colors" does not. A text shorter than the word already fails the first
  // comparison, which keeps the index that follows in range.
  return text.substr(0, word.size()) == word && (text.size() == word.size() || is_space(text[word.size()]));
}

std::optional<double> number(std::string_view word) {
  double value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The whole word has to be used up, so "12pt" is no number, and neither is an empty word or one
  // with a leading plus sign, which from_chars does not take. It does read "inf" and "nan", which
  // is why finiteness is tested separately.
  if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

parsed_special of_kind(special_kind kind, std::string_view word) {
  parsed_special s;
  s.kind = kind;
  s.word = std::string(word);
  return s;
}

parsed_special broken(std::string_view word, std::string reason) {
  parsed_special s = of_kind(special_kind::broken, word);
  s.reason = std::move(reason);
  return s;
}

// The size of a TeX dimension ("614.295pt", "8.5in", "21truecm") in inches.
std::optional<double> tex_inches(std::string_view text) {
  text = trimmed(text);
  if (text.size() < 2) return std::nullopt;
  // The unit is the last two characters, and the length test above keeps the subtraction from
  // wrapping. For "21truecm" the name is "cm" and the amount "21true", which loses its "true" to
  // leave "21".
  std::string_view amount = text.substr(0, text.size() - 2), name = text.substr(text.size() - 2);
  if (amount.size() >= 4 && amount.substr(amount.size() - 4) == "true") amount.remove_suffix(4);
  const std::optional<double> value = number(trimmed(amount));
  const tex_unit* unit = tex_unit_named(name);
  if (!value || *value <= 0 || unit == nullptr) return std::nullopt;
  return inches_of(*value, *unit);
}

parsed_special paper_size(std::string_view text) {
  // "papersize=8.5in,11in" is cut after the equals sign and then at the comma into "8.5in" and
  // "11in". Without a comma the width takes the whole rest and the height stays empty, so the
  // special is broken.
  const std::string_view sizes = text.substr(text.find('=') + 1);
  const std::size_t comma = sizes.find(',');
  const std::optional<double> width = tex_inches(sizes.substr(0, comma));
  const std::optional<double> height =
      comma == std::string_view::npos ? std::nullopt : tex_inches(sizes.substr(comma + 1));
  if (!width || !height) return broken("papersize=", "the paper size is not two positive dimensions");
  parsed_special s = of_kind(special_kind::paper_size, "papersize=");
  s.paper_width = *width;
  s.paper_height = *height;
  return s;
}

// Sets what one keyword of a figure gives; keywords that ask nothing of a printer (hsize, vsize) are passed
// over.
void set_keyword(figure_request& figure, std::string_view key, double value, int& box_values_given) {
  struct keyword {
    std::string_view name;
    double figure_request::*field;
  };
  constexpr std::array<keyword, 7> keywords{{{"rwi", &figure_request::rwi},
                                             {"rhi", &figure_request::rhi},
                                             {"hoffset", &figure_request::hoffset},
                                             {"voffset", &figure_request::voffset},
                                             {"hscale", &figure_request::hscale},
                                             {"vscale", &figure_request::vscale},
                                             {"angle", &figure_request::angle}}};
  // The order here is the order of the bounding box array: the index found is the index written.
  constexpr std::array<std::string_view, 4> box_names{"llx", "lly", "urx", "ury"};
  for (std::size_t i = 0; i < box_names.size(); ++i)
    if (key == box_names[i]) {
      // The box comes into being with the first of its values, the others being zero until they
      // are given. The count kept beside it lets the caller tell a partly given box from a whole
      // one.
      if (!figure.bounding_box) figure.bounding_box = std::array<double, 4>{};
      (*figure.bounding_box)[i] = value;
      ++box_values_given;
      return;
    }
  for (const keyword& k : keywords)
    if (key == k.name) {
      // A keyword given twice keeps its last value.
      figure.*k.field = value;
      return;
    }
}

std::optional<std::string> figure_sizes_fault(const figure_request& figure, std::string_view rest) {
  // A size of 0 in the request also stands for one not given, so the text itself is searched to
  // tell the two apart: "rwi=0" is refused, while a figure without rwi passes.
  const auto given = [rest](std::string_view key) { return rest.find(key) != std::string_view::npos; };
  if ((given("rwi=") && !(figure.rwi > 0)) || (given("rhi=") && !(figure.rhi > 0)))
    return "a zero or negative size";
  // These start at 100, so a figure that gives no scale passes.
  if (figure.hscale <= 0 || figure.vscale <= 0) return "a zero or negative scale";
  if (figure.bounding_box) {
    const auto& [llx, lly, urx, ury] = *figure.bounding_box;
    if (!(urx > llx && ury > lly)) return "an empty bounding box";
  }
  return std::nullopt;
}

parsed_special figure(std::string_view text, std::string_view word) {
  std::string_view rest = text.substr(word.size());
  parsed_special s = of_kind(special_kind::figure, word);
  figure_request& f = s.figure;
  // A quoted name may hold spaces. In "a b.eps" with its quotes, the closing one is at index 8 and
  // the name is the 7 characters from index 1. Without quotes the name ends at the first white
  // space.
  if (!rest.empty() && rest.front() == '"') {
    const std::size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) return broken(word, "its file name has no closing quote");
    f.file = std::string(rest.substr(1, close - 1));
    rest.remove_prefix(close + 1);
  } else {
    std::size_t end = 0;
    while (end < rest.size() && !is_space(rest[end])) ++end;
    f.file = std::string(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  if (f.file.empty()) return broken(word, "it names no file");
  int box_values_given = 0;
  for (std::string_view w : split_words(rest)) {
    if (w == "clip") {
      f.clip = true;
      continue;
    }
    const std::size_t equals = w.find('=');
    // Words without an equals sign, other than clip, are passed over. A word that has one must
    // carry a number even when its keyword is unknown, because the value is read before the
    // keyword is looked up.
    if (equals == std::string_view::npos) continue;
    const std::optional<double> value = number(w.substr(equals + 1));
    if (!value) return broken(word, "the value of " + std::string(w.substr(0, equals)) + " is not a number");
    set_keyword(f, w.substr(0, equals), *value, box_values_given);
  }
  if (box_values_given != 0 && box_values_given != 4)
    return broken(word, "its bounding box is not llx, lly, urx and ury");
  // Sizes are judged after the last keyword, since the box can be tested only when its four values
  // are in.
  if (const std::optional<std::string> fault = figure_sizes_fault(f, rest)) return broken(word, *fault);
  return s;
}

parsed_special colour(std::string_view text) {
  std::string_view rest = trimmed(text.substr(5));
  // The pop must be the whole of what follows "color", and it carries no grey. Anything else is a
  // colour to set, or to push when the word "push" comes before it: "color push rgb 1 0 0" hands "
  // rgb 1 0 0" to parse_colour.
  if (rest == "pop") return of_kind(special_kind::colour_pop, "color");
  special_kind kind = special_kind::colour_set;
  if (starts_with_word(rest, "push")) {
    kind = special_kind::colour_push;
    rest = rest.substr(4);
  }
  const std::optional<grey_level> grey = parse_colour(rest);
  if (!grey) return broken("color", "the colour is of no model this driver knows");
  parsed_special s = of_kind(kind, "color");
  s.grey = *grey;
  return s;
}

// xcolor's \nopagecolor writes "background" with dvips's PostScript that draws no background: the paper's own
// white.
constexpr std::string_view no_background = "\"newpath clip";

parsed_special background(std::string_view text) {
  // This text is PostScript rather than a colour, so it is matched before parse_colour sees it.
  // The match is exact apart from white space at the ends.
  if (trimmed(text.substr(10)) == no_background) {
    parsed_special s = of_kind(special_kind::background, "background");
    s.grey = white;
    return s;
  }
  const std::optional<grey_level> grey = parse_colour(text.substr(10));
  if (!grey) return broken("background", "the colour is of no model this driver knows");
  parsed_special s = of_kind(special_kind::background, "background");
  s.grey = *grey;
  return s;
}

parsed_special postscript_code(postscript_form form, std::string_view word, std::string_view code) {
  parsed_special s = of_kind(special_kind::postscript, word);
  s.form = form;
  s.code = std::string(code);
  return s;
}

// "ps:" PostScript: the turns that \rotatebox and angle= write around what they turn are known for what they
// are, so that a page with no other PostScript is turned without Ghostscript.
parsed_special point_postscript(std::string_view text) {
  constexpr std::string_view word = "ps:";
  const std::string_view code = text.substr(word.size());
  const std::vector<std::string_view> w = split_words(code);
  constexpr std::array<std::string_view, 4> before{"gsave", "currentpoint", "currentpoint", "translate"};
  constexpr std::array<std::string_view, 7> after{"neg", "rotate", "neg", "exch", "neg", "exch", "translate"};
  // A turn is exactly 4 + 1 + 7 = 12 words, with the angle fifth: "gsave currentpoint currentpoint
  // translate 90 neg rotate neg exch neg exch translate" gives 90. The size is tested first, so
  // the comparisons stay within the words.
  if (w.size() == before.size() + 1 + after.size() && std::equal(before.begin(), before.end(), w.begin()) &&
      std::equal(after.begin(), after.end(), w.begin() + before.size() + 1)) {
    const std::optional<double> angle = number(w[before.size()]);
    if (!angle) return broken(word, "the angle of the turn is not a number");
    parsed_special s = postscript_code(postscript_form::at_point, word, code);
    // Just the kind changes: form and code stay filled in, so the turn can still be run as
    // PostScript beside the page's other pieces.
    s.kind = special_kind::rotation_begin;
    s.angle = *angle;
    return s;
  }
  if (w.size() == 3 && w[0] == "currentpoint" && w[1] == "grestore" && w[2] == "moveto") {
    parsed_special s = postscript_code(postscript_form::at_point, word, code);
    s.kind = special_kind::rotation_end;
    return s;
  }
  // A file to be read in as the page is printed: no PostScript of the page may read files.
  if (!w.empty() && w[0] == "plotfile") return of_kind(special_kind::unknown, "ps: plotfile");
  return postscript_code(postscript_form::at_point, word, code);
}

parsed_special raw_postscript(std::string_view text) {
  constexpr std::string_view word = "ps::", begin = "[begin]", end = "[end]";
  std::string_view code = text.substr(word.size());
  // The "[begin]" tag selects the form that moves to the current point first, while "[end]" is
  // merely dropped. Neither tag is PostScript, so neither may stay in the code.
  if (code.starts_with(begin))
    return postscript_code(postscript_form::raw_at_point, word, code.substr(begin.size()));
  if (code.starts_with(end)) code.remove_prefix(end.size());
  return postscript_code(postscript_form::raw, word, code);
}

// The source and link marks, and the document information, that a dot-matrix printer does without.
bool accepted_silently(std::string_view text) {
  constexpr std::array<std::string_view, 4> prefixes{"src:", "html:", "ps:SDict begin", "pdf:"};
  for (std::string_view prefix : prefixes)
    if (text.substr(0, prefix.size()) == prefix) return true;
  return false;
}

// The numbers after a tpic command's word: each must be one, and there must be as many as it takes, or as
// few as `fewest` with the rest as given.
std::optional<parsed_special> tpic_numbers(std::string_view word, tpic_operation operation,
                                           std::string_view rest, std::size_t fewest, std::size_t most,
                                           std::array<double, 6> defaults = {}) {
  // A count outside the range is refused before any number is stored, and no command takes more
  // than six, so the writes below stay inside the array.
  const std::vector<std::string_view> words = split_words(rest);
  if (words.size() < fewest || words.size() > most)
    return broken(word, std::string(most == fewest ? "it takes " : "it takes at most ") +
                            std::to_string(most) + (most == 1 ? " number" : " numbers"));
  parsed_special s = of_kind(special_kind::tpic, word);
  s.tpic.operation = operation;
  // Defaults go in first and the given numbers replace them from the front: "sh" alone keeps 0.5,
  // and "sh 0.3" becomes 0.3.
  s.tpic.numbers = defaults;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::optional<double> value = number(words[i]);
    if (!value) return broken(word, "its numbers are not all numbers");
    s.tpic.numbers[i] = *value;
  }
  return s;
}

}  // namespace

std::optional<parsed_special> parse_tpic(std::string_view text, std::string_view word) {
  // The word must be the start of the text, as its length is what gets cut off.
  const std::string_view rest = text.substr(word.size());
  struct command {
    std::string_view word;
    tpic_operation operation;
    std::size_t fewest, most;
    std::array<double, 6> defaults;
  };
  // Each row holds the word, its operation, the fewest and most numbers it takes, and the
  // defaults. White and black take no numbers, so their defaults of 0 and 1 are the shade itself,
  // and three words can share one operation.
  constexpr std::array<command, 12> commands{{{"pn", tpic_operation::pen_size, 1, 1, {}},
                                              {"pa", tpic_operation::path_point, 2, 2, {}},
                                              {"fp", tpic_operation::flush_path, 0, 0, {}},
                                              {"ip", tpic_operation::invisible_path, 0, 0, {}},
                                              {"da", tpic_operation::dashed_path, 1, 1, {}},
                                              {"dt", tpic_operation::dotted_path, 1, 1, {}},
                                              {"sp", tpic_operation::spline, 0, 1, {}},
                                              {"ar", tpic_operation::arc, 6, 6, {}},
                                              {"ia", tpic_operation::invisible_arc, 6, 6, {}},
                                              {"sh", tpic_operation::shade, 0, 1, {0.5}},
                                              {"wh", tpic_operation::shade, 0, 0, {0}},
                                              {"bk", tpic_operation::shade, 0, 0, {1}}}};
  for (const command& c : commands)
    if (word == c.word) return tpic_numbers(word, c.operation, rest, c.fewest, c.most, c.defaults);
  // A texture is a pattern of dots no printer of these keeps: it is filled in middle grey.
  if (word == "tx") {
    parsed_special s = of_kind(special_kind::tpic, word);
    s.tpic.operation = tpic_operation::shade;
    s.tpic.numbers[0] = 0.5;
    return s;
  }
  return std::nullopt;
}

bool kept_whole(std::string_view start) {
  while (!start.empty() && is_space(start.front())) start.remove_prefix(1);
  // White space in front is skipped because parse_special trims it too, and these prefixes must
  // agree with the ones tested there. "ps:" covers "ps::" as well. The start handed in has to
  // reach seven characters past the white space for "header=" to be recognised.
  return start.starts_with("ps:") || start.starts_with("\"") || start.starts_with("!") ||
         start.starts_with("header=");
}

// The words are views into the text and hold no longer than it does. Runs of white space give no
// empty words, and an empty or blank text gives an empty list.
std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    // White space at the end of the text leaves i at start, and no word is added.
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

parsed_special parse_special(std::string_view text) {
  text = trimmed(text);
  std::size_t word_end = 0;
  while (word_end < text.size() && !is_space(text[word_end])) ++word_end;
  const std::string_view first_word = text.substr(0, word_end);
  // This comes before the PostScript tests because "ps:SDict begin" would otherwise be taken for
  // code to run at the current point.
  if (accepted_silently(text)) return of_kind(special_kind::accepted, first_word);
  // Both spellings are seven characters long, and the one written is kept as the word for
  // warnings.
  if (text.substr(0, 7) == "PSfile=" || text.substr(0, 7) == "psfile=")
    return figure(text, text.substr(0, 7));
  if (text.substr(0, 10) == "papersize=") return paper_size(text);
  if (text == "landscape") return of_kind(special_kind::landscape, "landscape");
  if (starts_with_word(text, "color")) return colour(text);
  if (starts_with_word(text, "background")) return background(text);
  // "ps::" must be tested before "ps:", which it also begins with; the other way round, raw code
  // would be placed at the current point with a stray colon in front.
  if (text.starts_with("ps::")) return raw_postscript(text);
  if (text.starts_with("ps:")) return point_postscript(text);
  if (text.starts_with("\"")) return postscript_code(postscript_form::drawing, "\"", text.substr(1));
  if (text.starts_with("!")) {
    parsed_special s = of_kind(special_kind::postscript_definitions, "!");
    s.code = std::string(text.substr(1));
    return s;
  }
  if (text.starts_with("header=")) {
    parsed_special s = of_kind(special_kind::postscript_header, "header=");
    // The file name is trimmed, so "header=" followed by blanks alone is broken instead of naming
    // an empty file.
    s.code = std::string(trimmed(text.substr(7)));
    if (s.code.empty()) return broken("header=", "it names no file");
    return s;
  }
  // The tpic words are matched whole against the first word, so "pn 8" is a command and "pnx 8"
  // falls through to unknown. An empty special ends up there too, with an empty word.
  if (std::optional<parsed_special> tpic = parse_tpic(text, first_word)) return *tpic;
  return of_kind(special_kind::unknown, first_word);
}

}  // namespace ninepin
