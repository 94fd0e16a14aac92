#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "view/viewer.h"

int main(int argc, char** argv) {
  // Unsynchronised with C stdio, standard input hands over whole buffers of what has arrived rather than
  // one byte at a time.
  std::ios::sync_with_stdio(false);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  const auto files_only = std::find(arguments.begin(), arguments.end(), "--");
  if (std::find(arguments.begin(), files_only, "--version") != files_only) {
    std::cout << "ninepin-view " << NINEPIN_VERSION << "\n";
    return 0;
  }
  return ninepin_view::run(arguments, std::cin, std::cout, std::cerr);
}
