// The command line of ninepin-view: options, page selection, output names, the --info report and the run.
#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "view/escp_decoder.h"

namespace ninepin_view {

// Exit statuses.
inline constexpr int exit_ok = 0;
inline constexpr int exit_bad_input = 1;    // the stream is malformed, or a page is too large to draw
inline constexpr int exit_usage_or_io = 2;  // bad command line, unreadable input, unwritable image

// Pages first..last; last is 0 for a range open to the end ("3-").
struct page_span {
  int first;
  int last;
  friend bool operator==(const page_span&, const page_span&) = default;
};

struct options {
  std::string input;
  std::string pattern;           // output names, one %d for the page number
  std::vector<page_span> pages;  // empty: every page
  bool square = false;
  bool paper = false;  // --paper: the paper's greys, discs of the head's dot
  bool info = false;
  bool one_way = false;  // --one-way: timed as a printer that prints one way whatever the stream asks
  head_choice head = head_choice::from_stream;  // --pins
  bool help = false;
};

// Either options, or the message of a usage error.
struct parsed_arguments {
  std::optional<options> result;
  std::string error;
};

parsed_arguments parse_arguments(std::span<const std::string> arguments);
// "1,3-5,8-" into spans; nothing on a malformed list.
std::optional<std::vector<page_span>> parse_page_list(const std::string& list);
bool page_selected(const std::vector<page_span>& pages, int number);
// The input's base name without its extension and without its folder, followed by "-%d.png": images land
// in the current folder. Standard input ("-") is named "stdin".
std::string default_pattern(const std::string& input);
// Whether the pattern holds exactly one %d (a literal percent sign is written %%).
bool valid_pattern(const std::string& pattern);
std::string output_name(const std::string& pattern, int page);
std::string usage_text();
// The paper a page was printed on, by the form's length and whether its ink needs a wide carriage: a name
// of ninepin's -s switch, or the form's length.
std::string paper_name(const view_page& page);
// The --info report of one page, with the least its dots need as least_time_of gives it.
std::string page_report(const view_page& page, bool square, const print_time& least);
std::string page_report(const view_page& page, bool square);
// The time and bytes of the pages reported, added up, and the least their dots need.
struct report_totals {
  int pages = 0;
  print_time time;
  print_time least;
};
// The time a page takes at the printer and the least its dots need, in the --info report's words.
print_time least_time_of(const view_page& page);
std::string totals_report(const report_totals& totals);

// The whole program: arguments without the program name; the input "-" is `in`, the report goes to `out`,
// messages to `err`.
int run(std::span<const std::string> arguments, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace ninepin_view
