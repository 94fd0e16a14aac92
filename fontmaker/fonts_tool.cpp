/*
 * Reads a command line that mixes the tool's own options with ninepin's switches, lists the fonts
 * of each DVI file and, with --make, makes the missing ones. run_fonts_tool turns the words into a
 * tool_command, builds the run context from the resulting settings and reports any refusal before
 * run_tool starts. run_tool then takes one document at a time through optional dvicopy expansion,
 * loading, listing and making. One tally runs through all documents, so a file tried for the first
 * is not tried again for the second. Listings go out through output_text, progress and failures
 * through error_text.
 */
#include "fontmaker/fonts_tool.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

#include "core/messages.h"
#include "core/run_context.h"
#include "dvi/document.h"
#include "fontmaker/dvi_fonts.h"
#include "fontmaker/font_listing.h"
#include "fontmaker/font_making.h"
#include "fontmaker/process_runner.h"
#include "fontmaker/scratch_directory.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/stream.h"
#include "printer/device.h"
#include "switches/options.h"

namespace ninepin::fontmaker {

namespace {

// Divides a font definition's design size to give points: 655360 becomes 10.0.
constexpr double dvi_units_per_point = 65536.0;

struct tool_options {
  bool make = false;
  bool expand_virtual = false;
  bool help = false;
  bool version = false;
  font_dot_shape dots;  // of the printer that -g chooses
  make_settings making;
  std::vector<std::string> dvi_files;
};

// Kept across all documents of a run. Any entry in failures makes the exit status 1, even when
// other fonts were made.
struct tally {
  int made = 0;
  int present = 0;
  std::vector<std::string> failures;
  std::set<std::string> targets;  // the files made or tried in this run: virtual fonts share their fonts
};

std::string usage_text(const std::string& program) {
  return "Usage: " + program +
         " [--make] [--mode NAME] [--mode-dpi DPI] [--program-seconds N] [--expand-virtual] [ninepin's "
         "switches] "
         "dvifile(s)\n"
         "Lists the font files that ninepin reads for the DVI files, with the magnification and\n"
         "resolution of each font, the names ninepin tries first, the files it refuses as made for other\n"
         "dots and the file it would take, or \"missing\".\n"
         "  --make            make every missing file in the font directory (TEXFONTS) with METAFONT and\n"
         "                    gftopk, or ps2pk for the outline fonts of the TeX font map\n"
         "  --mode NAME       the METAFONT mode (ljfour), scaled to the resolution and, but for -g60x72,\n"
         "                    given the aspect ratio of the printer's dots\n"
         "  --mode-dpi DPI    the resolution of that mode (600)\n"
         "  --program-seconds N  the longest mf, gftopk, ps2pk, kpsewhich or dvicopy may run (300); one "
         "that\n"
         "                    runs longer is stopped, and its font is not made\n"
         "  --expand-virtual  run dvicopy to replace virtual fonts by real ones in <name>-real.dvi\n"
         "  --help, --version\n"
         "ninepin's switches -g, -m, -e, -f, -p and -d8/-d16 count as they do for ninepin.\n"
         "Without --mode, fonts for -g240x216 are made in METAFONT's epson mode, for -g120x216 in epsonlo,\n"
         "for -g120x72 and -g240x72 in a mode written for their dots, for -g180x180 in lqlores, for\n"
         "-g360x180 in lqmed and for -g360x360 in nechi.\n"
         "See man ninepin-fonts.\n";
}

// ninepin's switches, read as ninepin reads them; one that it refuses is refused here, in the tool's words.
void read_options(const std::vector<std::string>& words, switch_reading& switches, tool_options& options) {
  // The device was chosen from all the words before this call, so the dots are right even when -g
  // comes last on the command line.
  options.dots = painted_dot_shape(switches.device);
  bool mode_named = false;
  // Held as text until the loop is over, so that the default and a typed value pass through the
  // same check.
  std::string program_seconds = std::to_string(default_program_seconds);
  // Word 0 is the program's name.
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Takes both "--mode=NAME" and "--mode NAME"; the second form moves i past the value. A
    // missing last value becomes an empty string. The name must match whole or be followed by "=",
    // so "--mode-dpi=600" is not mistaken for "--mode".
    auto value = [&](const std::string& name, std::string& setting) {
      if (word.starts_with(name + "=")) {
        setting = word.substr(name.size() + 1);
        return true;
      }
      if (word != name) return false;
      setting = i + 1 < words.size() ? words[++i] : std::string();
      return true;
    };
    // The order of the tests matters: the tool's own options come first, then any other word with
    // two dashes is refused, and only then does a word with one dash go to ninepin's switches.
    // What is left is a DVI file.
    if (word == "--make")
      options.make = true;
    else if (word == "--expand-virtual")
      options.expand_virtual = true;
    else if (word == "--help")
      options.help = true;
    else if (word == "--version")
      options.version = true;
    else if (value("--mode", options.making.mode))
      mode_named = true;
    else if (value("--mode-dpi", options.making.mode_dpi))
      continue;
    else if (value("--program-seconds", program_seconds))
      continue;
    else if (word.starts_with("--"))
      throw switch_refusal{{}, format_text("%s is not a legal switch", word.c_str())};
    else if (word.starts_with("-"))
      apply_switch(switches, word);
    else
      options.dvi_files.push_back(word);
  }
  // Only digits and points pass: "300.5" is taken, while "-300", "1e3" and an empty value are
  // refused.
  const std::string& dpi = options.making.mode_dpi;
  if (dpi.empty() || dpi.find_first_not_of("0123456789.") != std::string::npos)
    throw switch_refusal{{}, format_text("--mode-dpi wants a resolution, not [%s]", dpi.c_str())};
  // The tests run from left to right, and std::stoi is reached only with one to six digits, so it
  // can neither throw nor overflow. The range is 1 to 999999; "0" is refused by the last test.
  if (program_seconds.empty() || program_seconds.size() > 6 ||
      program_seconds.find_first_not_of("0123456789") != std::string::npos || std::stoi(program_seconds) < 1)
    throw switch_refusal{
        {},
        format_text("--program-seconds wants a whole number of seconds, not [%s]", program_seconds.c_str())};
  options.making.program_seconds = std::stoi(program_seconds);
  // Taken after the loop, so that the places are those the settings hold once every switch has
  // been applied.
  options.making.places = switches.settings.programs;
  options.making = settings_for_dots(options.making, mode_named, options.dots);
  // Only a name the user typed is checked. Without --mode the mode may rightly be empty, which
  // stands for a mode written for the dots.
  if (mode_named && !refused_name_reason(options.making.mode).empty())
    throw switch_refusal{{}, format_text("--mode wants a mode name, not [%s]", options.making.mode.c_str())};
}

// The command line: the tool's options and the settings that ninepin's switches make of those it starts from;
// reading ends at the first switch that cannot be read.
struct tool_command {
  // Filled through a reference while reading, so after a refusal it still holds what the earlier
  // words set.
  tool_options options;
  std::optional<switch_reading> switches;  // none when -g is refused
  std::optional<switch_refusal> refusal;
};

// Turns a refusal into a value, because no run context exists yet to report it. When select_device
// throws, switches stays empty; when read_options throws, switches keeps what was applied up to
// that word.
tool_command read_command(const std::vector<std::string>& words, const run_settings& start) {
  tool_command command;
  try {
    command.switches.emplace(start, select_device(words));
    read_options(words, *command.switches, command.options);
  } catch (const switch_refusal& refusal) {
    command.refusal = refusal;
  }
  return command;
}

std::string stem_of(const std::string& dvi_file) {
  return split_dvi_argument(dvi_file).stem();
}

// Only a regular file is read, as ninepin reads it: a named pipe with no writer would hold the tool for ever.
std::optional<dvi_fonts> load_dvi(const std::string& file, bool with_pages) {
  // The cause of a failed opening is not passed on: a file that cannot be opened, one that cannot
  // be read and one that is no DVI file can all end as an empty result, for which run_tool has one
  // message.
  open_failure failure;
  const stream_ptr in = open_regular_file(file, "rb", failure);
  std::vector<std::uint8_t> bytes;
  if (in == nullptr || !read_whole_file(*in, bytes)) return std::nullopt;
  return read_dvi_fonts(bytes, with_pages);
}

// The file that making gives: the first of PK and GF in FONTLIST order; PXL cannot be made.
std::optional<std::pair<std::string, made_format>> make_target(const font_status& status) {
  // The name found here serves as the key in the tally, as the place checked for writing and as
  // the target of making, so the three agree.
  for (const std::string& name : status.first_names) {
    if (name.ends_with(".pk")) return std::make_pair(system_file_name(name), made_format::pk);
    if (name.ends_with(".gf")) return std::make_pair(system_file_name(name), made_format::gf);
  }
  return std::nullopt;
}

// Gives the words that finish the progress line make_fonts has begun, and keeps the tally as it
// goes.
std::string make_one(const font_status& status, const font_definition& def, const make_settings& settings,
                     tally& counts) {
  if (status.state == font_state::present) {
    ++counts.present;
    return "already there";
  }
  const auto target = make_target(status);
  // insert reports false for a target already in the set. It is entered before making, so a font
  // that failed is not run again either, and its failure is listed once.
  if (target && !counts.targets.insert(target->first).second) return "made above";
  make_outcome outcome;
  // With no target nothing is run: outcome.made stays false, and the reason takes the same way out
  // as a failure of make_font.
  if (!target)
    outcome.reason = "PXL files cannot be made this way: put PK or GF in FONTLIST";
  else
    outcome = make_font({status.name, status.wanted_mag, target->first, target->second,
                         static_cast<double>(def.design_size) / dvi_units_per_point, def.checksum},
                        settings);
  if (outcome.made) {
    ++counts.made;
    return "made";
  }
  counts.failures.push_back(shown_name(status.name) + " at " +
                            resolution_text(status.wanted_mag, settings.dots) +
                            " dpi: " + shown_name(outcome.reason));
  return "failed: " + shown_name(outcome.reason);
}

void list_document(run_context& run, const std::vector<font_status>& statuses, const font_dot_shape& dots) {
  for (const font_status& status : statuses) run.console.output_text(listing_text(status, dots));
}

// Where ninepin looks for a font's VF file first: the font directory's "vf" directory.
std::string cached_vf_name(const run_context& run, const font_status& status) {
  // Nothing is put between the font directory and "vf", so font_directory must end with its
  // separator. The name is written with a backslash and must pass through system_file_name before
  // the file system sees it.
  return system_file_name(run.settings.font_directory + "vf\\" + status.name + ".vf");
}

// A VF file found elsewhere (through kpsewhich) is copied where ninepin looks first, so that printing needs
// no TeX Live.
std::string copy_virtual_font(const run_context& run, const font_status& status) {
  const std::string target = cached_vf_name(run, status);
  // The file is already in its place; without this test it would be copied onto itself.
  if (system_file_name(status.found_name) == target) return "virtual, already there";
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(target).parent_path(), error);
  // Both file system calls report through the error code instead of throwing, so a failed copy
  // becomes part of the progress line and the run goes on.
  if (!error)
    std::filesystem::copy_file(status.found_name, target, std::filesystem::copy_options::overwrite_existing,
                               error);
  return error ? "virtual, not copied to " + target + ": " + error.message() : "virtual, copied to " + target;
}

// Calls itself for the fonts a virtual font is made of, with the margin two spaces deeper. The
// [1/3] counter starts afresh at each level, since it counts the fonts of that level's list.
void make_fonts(run_context& run, const std::vector<font_status>& statuses, const make_settings& settings,
                tally& counts, const std::string& margin) {
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    const font_status& status = statuses[i];
    // Left without a line end: the result of the font completes the line.
    run.console.error_text(format_text("%s[%zu/%zu] %s at %s dpi ... ", margin.c_str(), i + 1,
                                       statuses.size(), shown_name(status.name).c_str(),
                                       resolution_text(status.wanted_mag, settings.dots).c_str()));
    if (status.state != font_state::virtual_font) {
      run.console.error_text(make_one(status, status.definition, settings, counts) + "\n");
      // Checked after the result is shown, so that a signal ends the run between two fonts and the
      // finished font has been reported.
      check_interruption();
      continue;
    }
    run.console.error_text(copy_virtual_font(run, status) + "\n");
    // A virtual font with a reason counts as a failure, but the fonts it is made of are still
    // attempted below.
    if (!status.reason.empty()) counts.failures.push_back(shown_name(status.name) + ": " + status.reason);
    make_fonts(run, status.made_of, settings, counts, margin + "  ");
  }
}

// Making a font only to find that it cannot be stored would run METAFONT for nothing: the place where each
// missing font goes is checked first, at the nearest directory on the way to it that exists.
std::optional<std::string> unwritable_font_directory(const std::vector<font_status>& statuses) {
  namespace fs = std::filesystem;
  for (const font_status& status : statuses) {
    if (status.state == font_state::present) continue;
    const auto target = make_target(status);
    if (!target) continue;
    fs::path directory = fs::path(target->first).parent_path();
    std::error_code error;
    // Climbs towards the root: for /home/u/fonts/300/cmr10.pk with only /home/u there, it tries
    // /home/u/fonts/300, then /home/u/fonts, and stops at /home/u.
    while (!fs::exists(directory, error)) {
      const fs::path up = directory.parent_path();
      // The root is its own parent; without this the loop would not end there.
      if (up == directory) break;
      // A relative name such as "fonts" has an empty parent, which stands for the current
      // directory.
      directory = up.empty() ? fs::path(".") : up;
    }
    // Something that exists but is no directory gives ENOTDIR. Otherwise both write and search
    // permission are needed to create an entry, and errno is read straight after access has set
    // it.
    const int refusal = !fs::is_directory(directory, error)           ? ENOTDIR
                        : access(directory.c_str(), W_OK | X_OK) != 0 ? errno
                                                                      : 0;
    if (refusal != 0) return format_text("[%s]: %s", directory.c_str(), std::strerror(refusal));
  }
  return std::nullopt;
}

// Fonts are made in temporary directories: one that cannot be made fails every font, and is said once.
bool temporary_directory_available(run_context& run, const std::string& program) {
  const scratch_directory trial(run.settings.programs);
  // An empty path is the sign that the directory could not be made.
  if (!trial.path().empty()) return true;
  run.console.error_text(format_text("%s: no temporary directory could be made for making fonts: %s\n",
                                     program.c_str(), trial.failure().c_str()));
  return false;
}

// dvicopy writes a copy with the virtual fonts replaced by the real fonts they are made of.
std::optional<std::string> expand_virtual_fonts(run_context& run, const std::string& dvi_file, int seconds) {
  // For thesis.dvi the copy is thesis-real.dvi; the caller goes on with that name.
  const std::string expanded = stem_of(dvi_file) + "-real.dvi";
  run.console.error_text(format_text("dvicopy %s %s\n", dvi_file.c_str(), expanded.c_str()));
  const process_result result =
      run_program(run.settings.programs, {"dvicopy", system_file_name(dvi_file), system_file_name(expanded)},
                  ".", "/dev/null", seconds);
  if (result.status == 0) {
    run.console.error_text(
        format_text("print %s with ninepin, not %s\n", expanded.c_str(), dvi_file.c_str()));
    return expanded;
  }
  // started tells a dvicopy that ran and failed from one that could not be run at all.
  run.console.error_text(result.started ? "dvicopy failed\n"
                                        : "dvicopy is not installed (texlive-binaries)\n");
  return std::nullopt;
}

bool programs_for_making(run_context& run, const std::string& program) {
  const std::vector<std::string> missing = missing_programs(run.settings.programs);
  if (missing.empty()) return true;
  std::string names;
  // Joins the names with commas: mf and gftopk become "mf, gftopk".
  for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
  run.console.error_text(format_text(
      "%s: %s not found: making fonts needs METAFONT and gftopk (Debian: apt-get install texlive-binaries "
      "texlive-base)\n",
      program.c_str(), names.c_str()));
  return false;
}

// A font answered with "made above" is in none of the three numbers, so they can add up to less
// than the fonts shown.
void print_summary(run_context& run, const tally& counts) {
  run.console.error_text(format_text("%d made, %d already there, %zu failed\n", counts.made, counts.present,
                                     counts.failures.size()));
  for (const std::string& failure : counts.failures) run.console.error_text("  failed: " + failure + "\n");
}

// The settings of the run: those the switches made, with the substitution file named after the first
// document where -f names none.
run_settings run_settings_of(const tool_command& command, const run_settings& start) {
  // With -g refused there are no switches to take settings from, and the starting settings serve
  // for reporting the refusal.
  run_settings settings = command.switches ? command.switches->settings : start;
  const std::vector<std::string>& files = command.options.dvi_files;
  if (settings.substitution_file_name.empty() && !files.empty())
    settings.substitution_file_name =
        stem_of(split_dvi_argument(files.front()).dvi_file_name()) + settings.substitution_extension;
  return settings;
}

// Says what ninepin's switches warned of; gives false after the refusal and the usage text for a switch that
// cannot be read.
bool report_command(run_context& run, const tool_command& command) {
  // Warnings come first, so those gathered before a refused switch are still shown.
  if (command.switches)
    for (const std::string& warning : command.switches->warnings) report_warning(run, warning);
  if (!command.refusal) return true;
  const std::string& program = run.settings.program_name;
  const std::string& reason = command.refusal->reason;
  // Some reasons bring their own line end; a second one would leave an empty line before the usage
  // text.
  run.console.error_text(program + ": " + reason + (reason.ends_with('\n') ? "" : "\n") +
                         usage_text(program));
  return false;
}

// The result is the exit status. Help wins over version, and both work without a DVI file.
int run_tool(run_context& run, const tool_options& options) {
  const std::string& program = run.settings.program_name;
  if (options.help) return run.console.output_text(usage_text(program)), 0;
  if (options.version) return run.console.output_text(format_text("ninepin-fonts %s\n", version_text)), 0;
  if (options.dvi_files.empty()) return run.console.error_text(usage_text(program)), 1;
  // Both checks come before any document is opened, and the temporary directory is tried only when
  // the programs are there.
  if (options.make && (!programs_for_making(run, program) || !temporary_directory_available(run, program)))
    return 1;
  // Held in an optional so that it lasts until run_tool returns, through the documents and the
  // summary; a run that only lists takes no guard.
  std::optional<interruption_guard> interruptions;
  if (options.make) interruptions.emplace();
  int status = 0;
  tally counts;
  for (const std::string& argument : options.dvi_files) {
    if (options.make) check_interruption();
    std::string file = split_dvi_argument(argument).dvi_file_name();
    if (options.expand_virtual) {
      std::optional<std::string> expanded = expand_virtual_fonts(run, file, options.making.program_seconds);
      // A failed expansion ends the whole run, whereas a document that cannot be read is noted in
      // status and the next one is taken.
      if (!expanded) return 1;
      file = *expanded;
    }
    const std::optional<dvi_fonts> document = load_dvi(file, !run.settings.preload_fonts);
    if (!document) {
      run.console.error_text(
          format_text("%s: [%s] is not a DVI file that can be read\n", program.c_str(), file.c_str()));
      status = 1;
      continue;
    }
    run.console.output_text(format_text("%s: %zu fonts\n", file.c_str(), document->fonts.size()));
    // The states are taken before making starts, so the listing shows what was missing at that
    // time, and make_fonts works from the same list.
    const std::vector<font_status> statuses = list_fonts(run, *document, options.dots);
    list_document(run, statuses, options.dots);
    if (!options.make) continue;
    if (const std::optional<std::string> unwritable = unwritable_font_directory(statuses)) {
      run.console.error_text(
          format_text("%s: made fonts cannot be stored in %s\n", program.c_str(), unwritable->c_str()));
      return 1;
    }
    make_fonts(run, statuses, options.making, counts, "");
  }
  if (options.make) print_summary(run, counts);
  // An unreadable document leaves status at 1 even when no font failed.
  return counts.failures.empty() ? status : 1;
}

}  // namespace

int run_fonts_tool(const std::vector<std::string>& words, text_sink& console) {
  // These settings are the base that the switches change, so the program name and the log setting
  // must be in place before read_command.
  run_settings start = default_settings();
  start.program_name = words.empty() ? "ninepin-fonts" : words[0];
  start.log_enabled = false;
  const tool_command command = read_command(words, start);
  const run_settings settings = run_settings_of(command, start);
  run_context run(console, settings);
  // A signal or an early end deep inside making arrives here as an exception and becomes the exit
  // status.
  try {
    if (!report_command(run, command)) return 1;
    return run_tool(run, command.options);
  } catch (const interrupted& end) {
    console.error_text(format_text("interrupted by %s: the font being made is given up\n",
                                   end.signal == SIGINT ? "SIGINT" : "SIGTERM"));
    return end.status;
  } catch (const run_end& end) {
    return end.status;
  }
}

}  // namespace ninepin::fontmaker
