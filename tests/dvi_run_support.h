// Running ninepin end to end on a DVI file made by the test.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "driver/translate.h"
#include "dvi_builder.h"
#include "platform/console.h"
#include "platform/stream.h"
#include "test_support.h"

namespace ninepin::testing {

struct dvi_run {
  run_result result;
  bool output_exists = false;
  bool log_exists = false;
  std::string output;  // the .e72 file
  std::string log;     // the .err file
};

// Writes the DVI file as t.dvi into a fresh directory and runs ninepin on it with the given switches.
inline dvi_run run_on_dvi(const std::vector<std::uint8_t>& dvi, std::vector<std::string> switches = {"-q"},
                          const std::map<std::string, std::string>& env = {}) {
  temp_dir dir;
  write_file(dir / "t.dvi", dvi);
  switches.push_back("t.dvi");
  dvi_run run;
  run.result = run_ninepin(dir.path(), switches, env);
  run.output_exists = fs::exists(dir / "t.e72");
  run.log_exists = fs::exists(dir / "t.err");
  if (run.output_exists) run.output = read_file(dir / "t.e72");
  if (run.log_exists) run.log = read_file(dir / "t.err");
  return run;
}

// The program's command line carried out in this process on DVI bytes (every DVI file it names is read from
// them), as the program would carry it out; the printout is kept in memory.
struct in_process_run {
  run_result result;
  std::string printout;
};
inline in_process_run translate_words(const std::vector<std::string>& words,
                                      const std::vector<std::uint8_t>& dvi) {
  captured_text console;
  memory_sink printer;
  in_process_run run;
  run.result.status = translate(words, {&console, &dvi, nullptr, &printer});
  run.result.err = console.error;
  run.result.out = console.output;
  run.printout.assign(printer.bytes().begin(), printer.bytes().end());
  return run;
}

// A log entry of a warning or a fatal error, as both streams show it.
inline std::string warning_entry(const std::string& message, const std::string& counters) {
  return "\r\n" + message + "\r\nCurrent TeX page counters: [" + counters + "]\r\n";
}
inline std::string fatal_entry(const std::string& message, const std::string& counters) {
  return "\r\nninepin: FATAL--" + message + "\r\nCurrent TeX page counters: [" + counters + "]\r\n";
}

// Standard error of a -q run whose first diagnostic is this fatal error: the log is created, the entry shown,
// then the log copied.
inline std::string quiet_fatal(const std::string& message, const std::string& counters) {
  return "[Log file [t.err] created]\r\n" + fatal_entry(message, counters) + "\r\n" +
         fatal_entry(message, counters);
}

// The printer bytes of a blank page.
inline const std::string blank_page = "\x1b\x33\x18\r\n\x1b\x32\x0c";

// The warning of a font whose file is found nowhere, while no other font file is open.
inline std::string missing_font(const std::string& name, int mag = 603, int open = 0) {
  return "Font file [" + name + " [mag " + std::to_string(mag) + "]] could not be opened; " +
         std::to_string(open) + " font files are open\nProceeding with zero size characters for this font";
}

// The entry that ends the warnings of a DVI file with fonts found nowhere: how many, and the ninepin-fonts
// command (its switches and the DVI file as the run was given them) that makes them.
inline std::string missing_fonts_entry(int count, const std::string& switches_and_file,
                                       const std::string& counters) {
  const std::string head =
      count == 1 ? "1 font is missing: " : std::to_string(count) + " fonts are missing: ";
  return warning_entry(head + "ninepin-fonts --make " + switches_and_file + " makes them", counters);
}

}  // namespace ninepin::testing
