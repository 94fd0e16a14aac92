/*
 * Turns command-line switches into run settings and builds the banner, usage and help texts.
 * select_device goes over all the words first, because a switch_reading is made from the chosen
 * device, whose magnification is the base that -m counts from. apply_switch then takes one
 * argument at a time, picks a helper by its letter or long name, and the result lands in the
 * reading's settings. A switch that cannot be read leaves by a thrown switch_refusal, while a
 * magnification that had to be moved is only noted in the reading's warnings.
 */
#include "switches/options.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/magnification.h"
#include "core/messages.h"
#include "printer/device.h"
#include "switches/dimensions.h"
#include "switches/paper.h"

namespace ninepin {

namespace {

// Changes ASCII letters alone, whatever the locale. The unsigned parameter keeps bytes above 127
// from turning negative.
int upper(unsigned char c) {
  return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

// Reads a decimal integer as the C library's atoi does on the machines ninepin grew up on: leading blanks, an
// optional sign, digits up to the first other character; no digits give 0. Overflow wraps.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::int32_t read_integer(std::string_view text, std::size_t* end = nullptr) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Unsigned arithmetic wraps modulo 2^32 where signed overflow would be undefined: 4294967297
  // reads as 1. The negation below is written as 0u - value for the same reason.
  std::uint32_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9')
    value = value * 10u + static_cast<unsigned>(text[i++] - '0');
  if (end != nullptr) *end = i;
  return static_cast<std::int32_t>(negative ? 0u - value : value);
}

// Like read_integer, but saturating, for magnifications whose size matters.
long long read_wide_integer(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  // Far beyond 32 bits, so a number held here still ends at the limit in clamp_to_int32, yet small
  // enough that ten times it plus a digit fits a long long.
  constexpr long long limit = 1LL << 40;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i++] - '0');
    if (value > limit) value = limit;
  }
  return negative ? -value : value;
}

// Converting a double outside the integer's range is undefined, so both ends are tested before the
// cast. The cast cuts towards zero, which is why set_magnification adds 0.5 before calling.
std::int32_t clamp_to_int32(double x) {
  if (!(x > -2147483648.0)) return INT32_MIN;  // also NaN
  if (x >= 2147483647.0) return INT32_MAX;
  return static_cast<std::int32_t>(x);
}

// Leaves after_usage at its default of true, so the usage text comes before the reason. Being
// noreturn, it lets callers go on as if the bad case were gone.
[[noreturn]] void refuse(std::string reason) {
  throw switch_refusal{"option():  ", std::move(reason)};
}

// Expects the whole switch, "-e" included: as the first two characters are never "=", the position
// found is at least 2 and the length of the name cannot wrap.
void set_environment_setting(run_settings& settings, std::string_view argument) {
  std::size_t equals = argument.rfind('=');
  std::string whole(argument);
  if (equals == std::string_view::npos)
    refuse(format_text("Bad switch [%s]--expected -eENVNAME=value", whole.c_str()));
  std::string_view name = argument.substr(2, equals - 2);
  std::string value(argument.substr(equals + 1));
  struct setting_name {
    const char* name;
    std::string* setting;
  };
  // Each name is paired with the address of the field it sets, so a further name needs a row here
  // and a mention in the refusal below. Names match in either case; the value is stored as given,
  // even when empty.
  const setting_name names[] = {{"DVIHELP", &settings.help_command},
                                {"FONTLIST", &settings.font_formats},
                                {"TEXFONTS", &settings.font_directory},
                                {"TEXINPUTS", &settings.input_directory}};
  for (const auto& candidate : names) {
    if (compare_ignoring_case(name, candidate.name) == 0) {
      *candidate.setting = value;
      return;
    }
  }
  std::string cut(argument.substr(0, equals));
  refuse(format_text("Bad switch [%s]--expected one of: DVIHELP FONTLIST TEXFONTS TEXINPUTS", cut.c_str()));
}

// Gives null for a value no device answers to; select_device turns that into a refusal.
const device_description* named_device(std::string_view value) {
  for (const device_description* device : epson_devices)
    if (compare_ignoring_case(value, device->switch_value) == 0) return device;
  return nullptr;
}

// The list of values is built from the device table, so it follows the table when a device is
// added.
[[noreturn]] void refuse_device(std::string_view argument) {
  std::string expected;
  for (const device_description* device : epson_devices)
    expected += " -g" + std::string(device->switch_value);
  std::string whole(argument);
  refuse(format_text("Bad switch [%s]--expected one of:%s", whole.c_str(), expected.c_str()));
}

// Takes a small number as a magstep and a larger one as the magnification itself, then moves the
// result to the nearest member of the family. The settings end up holding a legal value either
// way.
void set_magnification(switch_reading& reading, std::string_view value) {
  const magnification_family family;
  const double base = reading.device.magnification;
  std::int32_t& magnification = reading.settings.run_magnification;
  std::string text(value);
  double x;
  // Doubling makes half magsteps whole: -m0.5 gives x = 1 and -m1 gives x = 2. Only text with a
  // point goes through atof; the rest is read as an integer that saturates.
  if (text.find('.') != std::string::npos)
    x = 2.0 * std::atof(text.c_str());
  else
    x = 2.0 * static_cast<double>(read_wide_integer(text));
  // Magsteps reach from -15 to 15, hence 30 after doubling. Zero is not taken as a magstep, and
  // -m16 is past the end, so it asks for a magnification of 16.
  if (x != 0.0 && x >= -30.0 && x <= 30.0) {
    // One unit of x is a factor of the square root of 1.2. On a base of 1000, -m1 gives 1000 * 1.2
    // = 1200 and -m-1 gives 1000 / 1.2, rounded to 833.
    double q = std::pow(std::sqrt(1.2), std::fabs(x));
    magnification = clamp_to_int32(x > 0 ? base * q + 0.5 : base / q + 0.5);
  } else {
    // Undoes the doubling: -m1200 has x = 2400 and comes back as 1200.
    magnification = clamp_to_int32(x / 2.0 + 0.5);
  }
  const magstep_choice chosen = nearest_magstep(family, magnification);
  auto legal = static_cast<std::int32_t>(rounded_thousandths(chosen.factor));
  // An exact hit needs no warning and is already stored.
  if (legal == magnification) return;
  // Has to be said before the value is replaced, since it quotes the magnification asked for.
  reading.warnings.push_back(
      format_text("option():  Requested magnification %d not available.", magnification));
  magnification = legal;
  // The chosen member and its two neighbours, kept within the family at its ends.
  int i = std::clamp<int>(chosen.index, 1, magnification_members - 2);
  reading.warnings.push_back(
      format_text("  Magnification reset to nearest legal value %d in family ..%d..%d..%d..", legal,
                  legal_magnification(family, i), legal_magnification(family, i + 1),
                  legal_magnification(family, i + 2)));
}

// The offset of -x or -y. A dimension that cannot be read is refused without the usage text.
double offset_inches(std::string_view value) {
  if (const std::optional<double> inches = parse_dimension(value)) return *inches;
  std::string whole(value);
  // Thrown directly rather than through refuse, which would name option() as the reporter and ask
  // for the usage text.
  throw switch_refusal{
      "inch():  ",
      format_text("Unrecognized dimension string [%s];\nexpected one of bp, cc, cm, dd, in, mm, "
                  "pc, pt or sp\n",
                  whole.c_str()),
      false};
}

// A queue is named as CUPS names one: printable characters but for blanks, "/" and "#", and not a switch.
void set_print_queue(run_settings& settings, std::string_view argument) {
  // The start is held to the argument's end because substr throws when it begins beyond it: a bare
  // --print has no "=" to step over and gives an empty queue.
  const std::string_view queue = argument.substr(std::min(argument.size(), print_switch.size() + 1));
  // Tells "--print=" from "--print": both give an empty queue, but only the first promised a name
  // and is refused.
  const bool named = argument.size() > print_switch.size();
  const bool fit = std::all_of(queue.begin(), queue.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > ' ' && byte < 0x7f && c != '/' && c != '#';
  });
  if (named && (queue.empty() || queue.front() == '-' || !fit)) {
    std::string whole(shown_name(argument));
    refuse(format_text("Bad switch [%s]--expected --print or --print=QUEUE, a queue's name", whole.c_str()));
  }
  // A bare --print stores the empty name, which the help text describes as the default
  // destination.
  settings.print_queue = std::string(queue);
}

void set_paper(run_settings& settings, std::string_view argument) {
  paper_reading reading = read_paper_switch(argument.substr(2));
  std::string whole(argument);
  // Checked before the assignment, so a refused switch leaves the paper set earlier in place.
  if (!reading.paper) refuse(format_text("Bad switch [%s]--%s", whole.c_str(), reading.fault.c_str()));
  settings.paper = reading.paper;
}

// Signs pass wherever they stand; this only finds the first character that cannot belong to a
// single page number.
bool is_page_number_character(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+';
}

// The largest value of the 16-bit fields in page_range; the smallest is one further from zero.
constexpr long long page_number_limit = 32767;

// One number of a page range as the scanner of "%d:%d:%d" takes it: blanks, an optional sign and at least one
// digit. A page number cannot be beyond the 16 bits of a range field, so a longer one is held at the nearest
// end of that range instead of wrapping into a small or negative number that would select pages.
bool scan_page_number(std::string_view text, std::size_t& at, long long& number) {
  // Works on a copy of the position, so that at and number stay untouched when no number is found.
  std::size_t i = at;
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
  long long value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i++] - '0');
    // Capped at 32768 after every digit, which prevents overflow and still lets a negative number
    // reach the lowest end: 99999 becomes 32767 and -99999 becomes -32768.
    if (value > page_number_limit + 1) value = page_number_limit + 1;
  }
  value = negative ? -value : value;
  number = std::clamp(value, -page_number_limit - 1, page_number_limit);
  at = i;
  return true;
}

// Up to three numbers separated by ":"; gives how many were read.
int scan_page_range(std::string_view text, long long (&numbers)[3]) {
  // A field counts only once its number is read, so "3:" gives 1 although its colon was passed.
  // Fields not reached keep what the caller put in them.
  std::size_t at = 0;
  int fields = 0;
  while (fields < 3) {
    if (fields > 0) {
      if (at >= text.size() || text[at] != ':') break;
      ++at;
    }
    if (!scan_page_number(text, at, numbers[fields])) break;
    ++fields;
  }
  return fields;
}

// Adds one range for each -o, in the order given. The number of fields read decides how the
// missing ones are filled in.
void add_page_range(run_settings& settings, std::string_view argument) {
  std::string whole(argument);
  std::string_view value = argument.substr(2);
  // Tested before the value is read, so a switch too many is refused for that even when its
  // numbers are bad as well.
  if (static_cast<int>(settings.page_ranges.size()) >= max_page_ranges) {
    refuse(format_text("%s is one page range too many: at most %d -o switches are allowed", whole.c_str(),
                       max_page_ranges));
  }
  long long numbers[3] = {0, 0, 0};
  int fields = scan_page_range(value, numbers);
  long long first = numbers[0], last = numbers[1], step = numbers[2];
  if (fields == 3) {
    // The magnitude of the most negative number does not fit the field: the largest step does as well.
    step = std::min(std::llabs(step), page_number_limit);
    // A step of 0 would never move on to another page. With the sign dropped above, the stored
    // step runs from 1 to 32767: -o1:9:-2 is kept as 1, 9, 2.
    if (step == 0) step = 1;
  } else if (fields == 2) {
    step = 1;
  } else if (fields == 1) {
    // A lone number must fill the whole value: -o5x is refused with "x" quoted, and -o5: with ":"
    // quoted.
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (!is_page_number_character(value[i])) {
        std::string rest(value.substr(i));
        refuse(format_text("%s is not a legal page number switch", rest.c_str()));
      }
    }
    // A single page is a range that ends where it starts.
    last = first;
    step = 1;
  } else {
    refuse(format_text("%s is not a legal page number switch", whole.c_str()));
  }
  // The casts lose nothing: scan_page_number holds first and last within 16 bits, and the step was
  // limited above.
  settings.page_ranges.push_back(page_range{static_cast<std::int16_t>(first), static_cast<std::int16_t>(last),
                                            static_cast<std::int16_t>(step)});
}

}  // namespace

std::string version_line() {
  return format_text("[TeX82 DVI Translator Version %s]\r\n", version_text);
}

std::string banner_text(const device_description& device) {
  return version_line() + "[" + std::string(device.name_text) + "]\r\n";
}

// The device's magnification replaces the one in the given settings, so it holds unless -m
// follows. The device is kept by reference and must outlive the reading.
switch_reading::switch_reading(run_settings start, const device_description& chosen)
    : settings(std::move(start)), device(chosen) {
  settings.run_magnification = chosen.magnification;
}

std::string usage_text(const run_settings& settings, const device_description& device) {
  std::string text = banner_text(device);
  text +=
      "Usage: " + settings.program_name +
      " {-a} {-b} {-c#} {-d#} {-eENVNAME=value} {-ffontsubfile} {-l} {-m#} {-o#:#:#} {-o#:#} {-o#} {-p} {-r} "
      "{-t} {-x#{units}} {-y#{units}} {-z} dvifile(s)\r\n";
  text += "For documentation on this program, try the operating command(s):\r\n";
  // Shows the command as the settings have it now, so an -eDVIHELP applied earlier changes this
  // line.
  text += settings.help_command + "\r\n";
  text += "\r\n";
  return text;
}

std::string help_text(const run_settings& settings, const device_description& device) {
  std::string devices, papers;
  // The separator goes before every device but the first, whereas each paper below is followed by
  // one, since its line goes on with "or WIDTHxLENGTH".
  for (const device_description* d : epson_devices)
    devices += std::string(devices.empty() ? "" : ", ") + std::string(d->switch_value);
  for (const paper_description& paper : named_papers) papers += std::string(paper.name) + ", ";
  // A null marks a line made at run time from the tables, the first for -g and the second for -s.
  // Their order matters, as the loop below tells them apart by counting.
  const char* const lines[] = {
      "Translates TeX DVI files into Epson 9-pin and 24-pin printer files, NAME.e72 beside NAME.dvi.",
      "Switches (upper or lower case alike; a value follows its letter without a blank):",
      "-a             Read font files whole into memory",
      "-b             Print the pages backwards, the last first",
      "-c#            Accepted; every page is printed once",
      "-d#            Traces: 2 placement, 8 and 16 opens, 32 off the page, 64 font buffers, 128 characters",
      "-eNAME=value   Set DVIHELP, FONTLIST, TEXFONTS or TEXINPUTS",
      "-ffile         Font substitution file (default NAME.sub, then texfonts.sub)",
      nullptr,  // -g
      "-l             Write no log file (NAME.err)",
      "-m#            Magnification: a magstep from -15 to 15, or a number (1000 is 200 dots per inch)",
      "-o#:#:#        Print pages first:last:step; -o#:# and -o# too; negative numbers count from the end",
      "-p             Read font definitions where the pages meet them, not all at once",
      "-q             Quiet: no banner, progress or notices",
      "-r             Send runs of blank columns as spaces",
      nullptr,  // -s
      "-t             Accepted; no effect",
      "-xDIMENSION    Where the TeX page's left edge lands on the paper (default 1in)",
      "-yDIMENSION    Where the TeX page's top edge lands on the paper (default 1in)",
      "               A DIMENSION is a number and one of bp, cc, cm, dd, in, mm, pc, pt or sp",
      "--bidirectional Print both ways at every density (at 240 across the head prints one way by default)",
      "--confine-figures Take figures only by names within the DVI file's directory (no /name, no ..)",
      "--print[=QUEUE] Send each printout to the print queue (default: the default destination) with lp",
      "--help         Show this text",
      "--version      Show the version",
  };
  std::string text = banner_text(device);
  text += "Usage: " + settings.program_name + " [SWITCH]... DVIFILE...\r\n";
  std::size_t switch_line = 0;
  for (const char* line : lines) {
    if (line != nullptr) {
      text += std::string(line) + "\r\n";
    } else if (switch_line++ == 0) {
      text += "-gDENSITY      Dots per inch across x down: " + devices + " (default " +
              std::string(epson_9pin_60x72.switch_value) + ")\r\n";
    } else {
      text += "-sPAPER        Paper: " + papers + "or WIDTHxLENGTH in DIMENSIONs (default letter)\r\n";
    }
  }
  text += "For documentation on this program, try the operating command(s):\r\n";
  text += settings.help_command + "\r\n";
  return text;
}

const device_description& select_device(const std::vector<std::string>& words) {
  const device_description* chosen = &epson_9pin_60x72;
  // Starts at 1 to pass over the program's name.
  for (std::size_t i = 1; i < words.size(); ++i) {
    std::string_view word = words[i];
    if (word.size() < 2 || word[0] != '-' || upper(static_cast<unsigned char>(word[1])) != 'G') continue;
    chosen = named_device(word.substr(2));
    // Each -g is checked as it is met, so a bad value is refused even when a good one follows it.
    if (chosen == nullptr) refuse_device(word);
  }
  return *chosen;
}

// Arguments that are empty or lack a leading "-" are passed over without complaint. Long switches
// are compared first and in exact case; one that matches none has "-" as its letter and falls
// through to the refusal at the end.
void apply_switch(switch_reading& reading, std::string_view argument) {
  run_settings& settings = reading.settings;
  if (argument.empty() || argument[0] != '-') return;
  if (argument == bidirectional_switch) {
    settings.bidirectional = true;
    return;
  }
  if (argument == confine_figures_switch) {
    settings.confine_figures = true;
    return;
  }
  // The "=" is part of the prefix, so that a longer word such as --printer is not taken for
  // --print with a queue.
  if (argument == print_switch || argument.starts_with(std::string(print_switch) + "=")) {
    set_print_queue(settings, argument);
    return;
  }
  // A lone "-" has no letter; the zero stands in for it and matches no case, so it is refused.
  char letter =
      argument.size() > 1 ? static_cast<char>(upper(static_cast<unsigned char>(argument[1]))) : '\0';
  std::string_view value = argument.size() > 2 ? argument.substr(2) : std::string_view{};
  switch (letter) {
    case 'A':
      settings.buffer_font_files = true;
      return;
    case 'B':
      settings.backwards = true;
      return;
    case 'C':
      return;  // every page is written once
    case 'D':
      // Flags from several -d switches add up: -d2 and -d8 together give 10. Only the low eight
      // bits count, so -d256 sets none.
      settings.debug_flags |= static_cast<std::uint16_t>(read_integer(value) & 255);
      return;
    case 'E':
      set_environment_setting(settings, argument);
      return;
    case 'F':
      settings.substitution_file_name = std::string(value);
      return;
    case 'G':
      return;  // chosen before the other switches
    case 'L':
      settings.log_enabled = false;
      return;
    case 'M':
      set_magnification(reading, value);
      return;
    case 'O':
      add_page_range(settings, argument);
      return;
    case 'P':
      settings.preload_fonts = false;
      return;
    case 'Q':
      settings.quiet = true;
      return;
    case 'R':
      settings.run_length_encoding = true;
      return;
    case 'S':
      set_paper(settings, argument);
      return;
    case 'T':
      return;
    case 'X':
      // offset_inches throws before the assignment, so an unreadable dimension leaves the former
      // offset.
      settings.x_offset_inches = offset_inches(value);
      return;
    case 'Y':
      settings.y_offset_inches = offset_inches(value);
      return;
    default:
      break;
  }
  std::string whole(argument);
  refuse(format_text("%s is not a legal switch", whole.c_str()));
}

}  // namespace ninepin
