// ninepin-fonts: lists the font files that the DVI files of a command line need and, with --make, makes those
// that are missing.
#pragma once

#include <string>
#include <vector>

namespace ninepin {
class text_sink;
}

namespace ninepin::fontmaker {

// Runs the tool on a command line (words[0] its name) and gives the exit status: 1 when a DVI file could not
// be read, a switch was wrong or a font could not be made.
int run_fonts_tool(const std::vector<std::string>& words, text_sink& console);

}  // namespace ninepin::fontmaker
