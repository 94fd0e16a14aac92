#include "switches/paper.h"

#include <cmath>

#include "core/messages.h"
#include "printer/device.h"
#include "switches/dimensions.h"

namespace ninepin {

namespace {

// TeX rounds a size to scaled points and writes it to five places: a named paper is recognised within this.
constexpr double same_measure_inches = 0.01;
// A size given in millimetres is not the exact inches it is compared with.
constexpr double measure_slack_inches = 1e-9;
// The least paper a page can be printed on: a dot of the coarsest density across, and the least step of the
// paper down (a form of less has no line and is set as one of 0 inches).
constexpr double narrowest_inches = 1.0 / 60;
constexpr double shortest_inches = 1.0 / 216;

std::string named_paper_list() {
  std::string names;
  for (const paper_description& paper : named_papers) names += std::string(paper.name) + " ";
  return names + "or WIDTHxLENGTH";
}

}  // namespace

paper_reading read_paper_switch(std::string_view value) {
  for (const paper_description& paper : named_papers)
    if (compare_ignoring_case(value, paper.name) == 0) return {paper, {}};
  const std::size_t by = value.find_first_of("xX");
  const std::string expected = "expected one of: " + named_paper_list();
  if (by == std::string_view::npos) return {std::nullopt, expected};
  const std::optional<double> width = parse_dimension(value.substr(0, by));
  const std::optional<double> length = parse_dimension(value.substr(by + 1));
  if (!width || !length) return {std::nullopt, expected};
  return paper_of_size(*width, *length);
}

paper_reading paper_of_size(double width, double length) {
  if (!(width > 0 && length > 0)) return {std::nullopt, "the paper's width and length must be more than 0"};
  if (width < narrowest_inches - measure_slack_inches || length < shortest_inches - measure_slack_inches)
    return {std::nullopt, "the paper is narrower than a dot (1/60 in) or shorter than a line (1/216 in)"};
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
  return {paper_description{{}, width, length}, {}};
}

}  // namespace ninepin
