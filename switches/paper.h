// The paper a run prints on: named by -s, or measured by a document's papersize special.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/settings.h"

namespace ninepin {

// A paper, or why there is none.
struct paper_reading {
  std::optional<paper_description> paper;
  std::string fault;  // what is wrong, when there is no paper
};

// The value of -s: one of the named papers, or WIDTHxLENGTH in TeX's units (240mmx12in).
paper_reading read_paper_switch(std::string_view value);
// The paper of the given measures: a named paper when they are its measures (within what TeX's rounding to
// scaled points leaves), else one without a name; none when a 9-pin printer cannot be set up for it.
paper_reading paper_of_size(double width_inches, double length_inches);

}  // namespace ninepin
