// What the page interpreter does with a \special: it reads it, keeps the colour and the turns it sets, and
// hands it to the page sink with its position; kinds it cannot carry out are warned about once a DVI file.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "page/colour.h"
#include "page/page_sink.h"

namespace ninepin {

struct page_interpreter;
struct run_context;

// A kind of \special warned about in this DVI file, and how often it came.
struct warned_special {
  std::string word;    // its first word
  std::string reason;  // why it cannot be read; empty for a kind that is not carried out
  long count = 0;
};

// What the specials of one DVI file have said, kept for the whole file.
struct special_record {
  std::vector<warned_special> warned;  // in the order they were first met
  // Where each kind stands in `warned`, by its word and reason: a file of many kinds finds each at once.
  std::unordered_map<std::string, std::size_t> warned_at;
  bool landscape = false;  // \special{landscape} met: this page and those after it are turned onto the paper
  bool landscape_refused = false;  // ... or not, the file naming its paper
  // The first page's prologues handed on: a file printed from a later page has them from there too.
  bool first_page_prologues_handed = false;
};

// The graphics state the specials set, as dvips keeps it: the colour stack lasts from page to page, the turns
// end with their page.
struct graphics_state {
  std::vector<grey_level> colours;  // pushed colours, the colour in force last; black when empty
  std::vector<page_turn> turns;
  grey_level colour() const { return colours.empty() ? black : colours.back(); }
};

// Carries out the text of one \special at the current position.
void carry_out_special(page_interpreter& interpreter, const std::string& text);
// At the end of a DVI file: how often each kind warned about came, where it came more than once.
void report_special_counts(run_context& run, const special_record& record);

}  // namespace ninepin
