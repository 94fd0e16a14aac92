#include <iostream>
#include <string>
#include <vector>

#include "view/viewer.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return ninepin_view::run(arguments, std::cout, std::cerr);
}
