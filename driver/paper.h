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

// The value of -s: one of the named papers, or WIDTHxLENGTH in TeX's units (240mmx12in). The measures of a
// named paper give that paper, name and all.
paper_reading read_paper_switch(std::string_view value);
// The value of \special{papersize=WIDTH,LENGTH}, as dvips reads it (8.5in,11in; 597.50787pt,845.04684pt;
// 21cm,29.7truecm). Nothing when the special is not a papersize special.
std::optional<paper_reading> read_papersize_special(std::string_view special);

}  // namespace ninepin
