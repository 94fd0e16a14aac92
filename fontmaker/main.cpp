/*
 * Hands the command line and a console to the fonts tool.
 */
#include "fontmaker/fonts_tool.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  ninepin::console_sink console;
  return ninepin::fontmaker::run_fonts_tool(std::vector<std::string>(argv, argv + argc), console);
}
