/*
 * Turns the text of a paper switch or a papersize special into a paper, or into a fault that says
 * why there is none. Both readers split their text into a width and a length, have each parsed as
 * a dimension in inches, and pass the pair to measured_paper, which alone applies the size limits.
 * Faults are returned and not reported, so the caller decides whether they end the run.
 */
#include "driver/paper.h"

#include <cmath>

#include "core/messages.h"
#include "driver/dimensions.h"
#include "printer/device.h"

namespace ninepin {

namespace {

// TeX rounds a size to scaled points and writes it to five places: a named paper is recognised within this.
constexpr double same_measure_inches = 0.01;
// A size given in millimetres is not the exact inches it is compared with.
constexpr double measure_slack_inches = 1e-9;

// Each name brings its own blank after it, so the closing words follow directly.
std::string named_paper_list() {
  std::string names;
  for (const paper_description& paper : named_papers) names += std::string(paper.name) + " ";
  return names + "or WIDTHxLENGTH";
}

paper_reading measured_paper(double width, double length) {
  // Written as a negated test so that a measure that is not a number is refused too.
  if (!(width > 0 && length > 0)) return {std::nullopt, "the paper's width and length must be more than 0"};
  // Named papers are tried before the limits, and the listed measures are returned in place of the
  // given ones. Width is compared with width and length with length, so a sheet turned sideways is
  // not matched to its upright entry.
  for (const paper_description& paper : named_papers)
    if (std::fabs(paper.width_inches - width) < same_measure_inches &&
        std::fabs(paper.length_inches - length) < same_measure_inches)
      return {paper, {}};
  if (width > wide_carriage_inches + measure_slack_inches)
    return {std::nullopt,
            format_text("the paper is wider than the %.1f in line of a wide carriage", wide_carriage_inches)};
  if (length > longest_form_inches + measure_slack_inches)
    return {std::nullopt, format_text("the paper is longer than the %.0f in form a printer can be set to",
                                      longest_form_inches)};
  // The name stays empty, which marks a size known by its measures alone.
  return {paper_description{{}, width, length}, {}};
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A true size is one that magnification does not change; a paper's size never changes, so "true" says
// nothing.
std::optional<double> special_measure(std::string_view text) {
  std::string measure(trimmed(text));
  // "true" and a two-letter unit take six characters, so a longer text has something before them.
  // "29.7truecm" has ten: at is 4, and erasing four characters there leaves "29.7cm".
  if (measure.size() > 6) {
    const std::size_t at = measure.size() - 6;
    if (compare_ignoring_case(std::string_view(measure).substr(at, 4), "true") == 0) measure.erase(at, 4);
  }
  return parse_dimension(measure);
}

}  // namespace

paper_reading read_paper_switch(std::string_view value) {
  // Names go first, so that one with an x in it is not split as a pair of measures.
  for (const paper_description& paper : named_papers)
    if (compare_ignoring_case(value, paper.name) == 0) return {paper, {}};
  // None of TeX's units contains an x, so the first one separates the measures: "240mmx12in" gives
  // "240mm", about 9.45 inches, and "12in".
  const std::size_t by = value.find_first_of("xX");
  const std::string expected = "expected one of: " + named_paper_list();
  if (by == std::string_view::npos) return {std::nullopt, expected};
  const std::optional<double> width = parse_dimension(value.substr(0, by));
  const std::optional<double> length = parse_dimension(value.substr(by + 1));
  if (!width || !length) return {std::nullopt, expected};
  return measured_paper(*width, *length);
}

std::optional<paper_reading> read_papersize_special(std::string_view special) {
  constexpr std::string_view keyword = "papersize=";
  special = trimmed(special);
  // Without the keyword the result is empty, which tells the caller that this is some other
  // special; after the keyword, every failure is a reading with a fault.
  if (special.size() < keyword.size() ||
      compare_ignoring_case(special.substr(0, keyword.size()), keyword) != 0)
    return std::nullopt;
  const std::string_view measures = special.substr(keyword.size());
  const std::size_t comma = measures.find(',');
  if (comma == std::string_view::npos) return paper_reading{std::nullopt, "expected WIDTH,LENGTH"};
  const std::optional<double> width = special_measure(measures.substr(0, comma));
  const std::optional<double> length = special_measure(measures.substr(comma + 1));
  if (!width || !length) return paper_reading{std::nullopt, "expected WIDTH,LENGTH in TeX's units"};
  return measured_paper(*width, *length);
}

}  // namespace ninepin
