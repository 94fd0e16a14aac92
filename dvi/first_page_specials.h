// The \special texts of a DVI file's first page, read ahead of its printing: some of them (the paper size)
// tell how the whole document is to be printed.
#pragma once

#include <string>
#include <vector>

namespace ninepin {

struct document;

// The specials of the first page in the file, in the order they come, each cut to the characters a special
// keeps; none when the file has no pages. Reading stops early at a command that cannot be in a page or at the
// end of the file. The file's position is kept.
std::vector<std::string> first_page_specials(document& doc);

}  // namespace ninepin
