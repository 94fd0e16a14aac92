#include "driver/run.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/run_context.h"
#include "driver/printout.h"
#include "driver/translate.h"
#include "dvi/document.h"
#include "dvi/first_page_specials.h"
#include "dvi/page_interpreter.h"
#include "dvi/postamble.h"
#include "figures/figures.h"
#include "fonts/font_library.h"
#include "page/specials.h"
#include "platform/console.h"
#include "platform/stream.h"
#include "platform/subprocess.h"
#include "printer/device.h"
#include "printer/epson.h"
#include "printer/printing_sink.h"
#include "switches/options.h"
#include "switches/paper.h"

namespace ninepin {

namespace {

bool asks_for(const std::vector<std::string>& words, std::string_view request) {
  return words.size() > 1 && std::find(words.begin() + 1, words.end(), request) != words.end();
}

bool is_switch(std::string_view argument) {
  return !argument.empty() && argument[0] == '-';
}

// A page range of one file: page numbers of the file itself, which may have more pages than 16 bits count.
struct file_page_range {
  std::int32_t first = 0;
  std::int32_t last = 0;
  std::int32_t step = 0;
};

// This file's copy of the page ranges, with negative page numbers counted from its own end. Without any
// every page prints: from the first to the last, whatever the file's length.
std::vector<file_page_range> ranges_for_file(const run_settings& settings, std::int32_t page_total) {
  if (settings.page_ranges.empty()) return {file_page_range{1, page_total, 1}};
  std::vector<file_page_range> ranges;
  for (const page_range& switch_range : settings.page_ranges) {
    file_page_range r{switch_range.first, switch_range.last, switch_range.step};
    if (r.first < 0) r.first += page_total + 1;
    if (r.last < 0) r.last += page_total + 1;
    if (r.first > r.last) std::swap(r.first, r.last);
    ranges.push_back(r);
  }
  return ranges;
}

bool page_selected(const std::vector<file_page_range>& ranges, std::int32_t page) {
  for (const file_page_range& r : ranges)
    if (r.first <= page && page <= r.last && (page - r.first) % r.step == 0) return true;
  return false;
}

// The switches that choose which font files a run reads: ninepin-fonts makes them with the same ones.
bool shapes_font_files(std::string_view argument) {
  return argument.starts_with("-m") || argument.starts_with("-g") || argument.starts_with("-e");
}

// A run that met fonts it found nowhere says, once its DVI file is done, which command makes them.
void report_missing_fonts(run_context& run, const font_library& fonts, std::string_view name) {
  const std::size_t missing = fonts.missing_fonts.size();
  if (missing == 0) return;
  const std::string command =
      "ninepin-fonts --make" + run.settings.font_making_switches + " " + std::string(name) + " makes them";
  report_warning(run, missing == 1 ? "1 font is missing: " + command
                                   : format_text("%zu fonts are missing: ", missing) + command);
}

// How many pages print_pages prints, when their file holds them all, counted up to `enough`.
std::int32_t selected_page_count(const run_settings& settings, std::int32_t total, std::int32_t enough) {
  const std::vector<file_page_range> ranges = ranges_for_file(settings, total);
  std::int32_t selected = 0;
  for (std::int32_t page = 1; page <= total && selected < enough; ++page)
    selected += page_selected(ranges, page) ? 1 : 0;
  return selected;
}

page_outcome print_pages(page_interpreter& interpreter) {
  run_context& run = interpreter.run;
  const postamble_state& post = interpreter.doc.postamble;
  std::int32_t total = post.page_count;
  if (total <= 0) return page_outcome::done;
  std::vector<file_page_range> ranges = ranges_for_file(run.settings, total);
  std::int32_t page = run.settings.backwards ? total : 1;
  std::int32_t end = run.settings.backwards ? 1 : total;
  std::int32_t increment = run.settings.backwards ? -1 : 1;
  for (;;) {
    if (page_selected(ranges, page)) {
      if (!run.settings.quiet) run.console.error_text(format_text("[%d", page));
      if (interpret_page(interpreter, post.page_table[static_cast<std::size_t>(page - 1)]) ==
          page_outcome::postamble_reached)
        return page_outcome::postamble_reached;
      if (!run.settings.quiet) run.console.error_text("] ");
    }
    if (page == end) return page_outcome::done;
    page += increment;
  }
}

// The paper -s names; else, at a density that prints the TeX page at its true size, the one the document's
// first page asks for, the last papersize special that can be read counting; else letter. One that cannot be
// read is warned about where the page interpreter meets it; a paper the printer cannot be set up for is said
// here, once, and leaves letter.
paper_description document_paper(run_context& run, document& doc, const device_description& device) {
  if (run.settings.paper) return *run.settings.paper;
  if (device.painted_at_one_scale) return letter_paper;
  std::optional<parsed_special> chosen;
  std::string chosen_text;
  for (const std::string& text : first_page_specials(doc)) {
    parsed_special special = parse_special(text);
    if (special.kind != special_kind::paper_size) continue;
    chosen = std::move(special);
    chosen_text = text;
  }
  if (!chosen) return letter_paper;
  const paper_reading reading = paper_of_size(chosen->paper_width, chosen->paper_height);
  if (reading.paper) return *reading.paper;
  report_warning(run,
                 format_text("special():  TeX \\special{%s} not carried out: %s; printing on letter paper",
                             shown_name(chosen_text).c_str(), reading.fault.c_str()));
  return letter_paper;
}

// What the specials came to is said before the printout is closed, and the DVI file let go after it.
void finish_document(run_context& run, document& doc, printout& out, font_library& fonts) {
  end_document(run, doc);
  out.close(run);
  close_document(run, doc, fonts);
}

// The messages must not be told of a document that is gone.
class document_in_messages {
 public:
  explicit document_in_messages(message_state& messages) : messages_(messages) {}
  document_in_messages(const document_in_messages&) = delete;
  document_in_messages& operator=(const document_in_messages&) = delete;
  ~document_in_messages() { messages_.document = nullptr; }

 private:
  message_state& messages_;
};

// A switch that cannot be read ends the run, after the usage text with the device given.
[[noreturn]] void refuse_switch(run_context& run, const device_description& shown,
                                const switch_refusal& refusal) {
  if (refusal.after_usage) run.console.error_text(usage_text(run.settings, shown));
  report_fatal(run, std::string(refusal.reporter) + refusal.reason);
}

// The switches of the command line, read from the given settings; the first that cannot be read ends the
// reading.
struct command_line_reading {
  switch_reading switches;
  std::optional<switch_refusal> refusal;
};

command_line_reading read_switches(const run_settings& start, const device_description& device,
                                   const std::vector<std::string>& words) {
  command_line_reading reading{switch_reading(start, device), std::nullopt};
  try {
    for (std::size_t i = 1; i < words.size(); ++i)
      if (is_switch(words[i])) apply_switch(reading.switches, words[i]);
  } catch (const switch_refusal& refusal) {
    reading.refusal = refusal;
  }
  return reading;
}

// Says what the reading warned of, in order, then ends the run at the switch that could not be read.
void report_reading(run_context& run, const command_line_reading& reading) {
  for (const std::string& warning : reading.switches.warnings) report_warning(run, warning);
  if (reading.refusal) refuse_switch(run, reading.switches.device, *reading.refusal);
}

// Ends the run where the command line is the whole of it: --help, --version or no arguments. A bad -g is the
// first complaint wherever it stands, and its usage text shows the original device.
const device_description& device_of_command_line(run_context& run, const std::vector<std::string>& words) {
  const device_description& default_device = epson_9pin_60x72;
  // Asked for by name, the usage text and the version are the output itself.
  if (asks_for(words, "--help")) {
    run.console.output_text(help_text(run.settings, default_device));
    end_run(0);
  }
  if (asks_for(words, "--version")) {
    run.console.output_text(version_line());
    end_run(0);
  }
  if (words.size() < 2) {
    run.console.error_text(usage_text(run.settings, default_device));
    end_run(1);
  }
  try {
    return select_device(words);
  } catch (const switch_refusal& refusal) {
    refuse_switch(run, default_device, refusal);
  }
}

// The settings a run needs that follow from the switches as a whole.
run_settings completed(run_settings settings, const std::vector<std::string>& words) {
  for (std::size_t i = 1; i < words.size(); ++i)
    if (shapes_font_files(words[i])) settings.font_making_switches += " " + words[i];
  // Pages chosen with -o need every font of the file: -p does not hold with them.
  if (!settings.page_ranges.empty()) settings.preload_fonts = true;
  return settings;
}

// Runs `step` with a run that reports on the command line, made on the settings given; the status of the run
// that the step ended, if it ended one.
template <typename Step>
std::optional<int> reported_on(text_sink& console, const run_settings& settings, Step step) {
  run_context reporter(console, settings);
  try {
    step(reporter);
    return std::nullopt;
  } catch (const run_end& end) {
    close_log(reporter);
    return final_status(reporter, end.status);
  }
}

std::vector<dvi_document> named_documents(const std::vector<std::string>& words,
                                          const std::vector<std::uint8_t>* bytes) {
  std::vector<dvi_document> documents;
  for (std::size_t i = 1; i < words.size(); ++i)
    if (!is_switch(words[i])) documents.push_back({words[i], bytes});
  return documents;
}

// lp's answer, for a message: its lines run together, without the line ends.
std::string lp_answer(const captured_output& answer) {
  std::string text(answer.output.begin(), answer.output.end());
  std::replace(text.begin(), text.end(), '\n', ' ');
  text.erase(text.find_last_not_of(' ') + 1);
  return shown_name(text);
}

// Sends a printout to the queue as a raw job, through lp: its title the DVI file's name. A queue that lp does
// not take, or no lp, ends the run.
void submit_printout(run_context& run, const std::string& printout, const std::string& title) {
  constexpr int lp_seconds = 60;
  const std::string& queue = *run.settings.print_queue;
  if (!run.settings.outside_programs)
    report_fatal(run,
                 "print():  The printout cannot be sent to a print queue: this run starts no outside "
                 "program (lp)");
  if (!program_installed(run.settings.programs, "lp"))
    report_fatal(run,
                 "print():  The printout cannot be sent to a print queue: lp is not installed (on Debian: "
                 "apt-get install cups-client)");
  std::vector<std::string> arguments{"lp"};
  if (!queue.empty()) arguments.insert(arguments.end(), {"-d", queue});
  arguments.insert(arguments.end(), {"-o", "raw", "-t", title, "--", system_file_name(printout)});
  const captured_output answer = run_captured(run.settings.programs, arguments, {lp_seconds, 65536, 0, true});
  const std::string where =
      queue.empty() ? "the default print queue" : "print queue [" + shown_name(queue) + "]";
  const std::string why =
      answer.timed_out ? format_text("lp took longer than %d seconds", lp_seconds) : lp_answer(answer);
  if (!answer.started || answer.timed_out || answer.status != 0)
    report_fatal(run, format_text("print():  Printout [%s] not sent to %s: %s", shown_name(printout).c_str(),
                                  where.c_str(), why.c_str()));
  if (!run.settings.quiet)
    run.console.error_text(format_text("[Printout %s sent to %s: %s]\r\n", shown_name(printout).c_str(),
                                       where.c_str(), lp_answer(answer).c_str()));
}

void translate_documents(run_context& run, font_library& fonts, const device_description& device,
                         const std::vector<dvi_document>& documents, byte_sink* printout) {
  if (!run.settings.quiet) run.console.error_text(banner_text(device));
  figure_renderer pictures(run);
  printing_sink sink(run, device, pictures);
  std::vector<std::pair<std::string, std::string>> written;  // printout file, title
  for (const dvi_document& document : documents) {
    std::string file = translate_dvi_file(run, fonts, sink, document, printout);
    if (!file.empty()) written.emplace_back(std::move(file), document.name);
  }
  // Only a run that printed every document sends any of them.
  if (!run.settings.print_queue) return;
  for (const auto& [file, title] : written) submit_printout(run, file, title);
}

}  // namespace

print_resolution resolution_of(const device_description& device) {
  return {device.dots_per_inch_across, device.dots_per_inch_down, painted_dot_shape(device)};
}

std::string translate_dvi_file(run_context& run, font_library& fonts, printing_sink& sink,
                               const dvi_document& dvi, byte_sink* callers_printout) {
  const format_preferences p = number_font_formats(run.settings.font_formats);
  if (p.gf_preference < 0 && p.pk_preference < 0 && p.pxl_preference < 0)
    report_fatal(run, "dvifile():  FONTLIST does not define at least one of GF, PK, or PXL fonts");
  document doc;
  document_in_messages watch(run.messages);
  open_document(run, doc, fonts, dvi.name, dvi.bytes, resolution_of(sink.device()));
  printout out(run, doc.dvi_names, *doc.dvi_file, callers_printout);
  begin_document(run, doc, out.file_name());
  sink.direct_output_to(out.sink());
  read_postamble(run, doc, fonts);
  sink.begin_printout(document_paper(run, doc, sink.device()),
                      selected_page_count(run.settings, doc.postamble.page_count, fewest_pages_for_threads));
  page_interpreter interpreter{run, fonts, doc, sink, {}, {}};
  page_outcome outcome = page_outcome::done;
  try {
    outcome = print_pages(interpreter);
  } catch (...) {
    // The pages read before the end are written and what was said of them is said, as if each page had been
    // written as soon as it was read.
    sink.write_pages_on_their_way();
    throw;
  }
  sink.end_printout();
  // Pages that run into the postamble end the run as soon as their file is closed.
  if (outcome == page_outcome::postamble_reached) {
    finish_document(run, doc, out, fonts);
    end_run(run.messages.exit_status);
  }
  report_missing_fonts(run, fonts, dvi.name);
  finish_document(run, doc, out, fonts);
  return callers_printout == nullptr ? out.file_name() : std::string();
}

int translate(const translation_settings& settings, const std::vector<dvi_document>& documents,
              const translation_sinks& sinks) {
  console_sink process_console;
  run_context run(sinks.messages != nullptr ? *sinks.messages : process_console, settings.run, sinks.log);
  const device_description& device = settings.device != nullptr ? *settings.device : epson_9pin_60x72;
  font_library fonts(run, painted_dot_shape(device));
  int status = 0;
  try {
    translate_documents(run, fonts, device, documents, sinks.printout);
    status = run.messages.exit_status;
  } catch (const run_end& end) {
    status = end.status;
  }
  end_document_fonts(fonts);
  close_log(run);
  return final_status(run, status);
}

int translate(const std::vector<std::string>& words, const translation_io& io) {
  console_sink process_console;
  text_sink& console = io.console != nullptr ? *io.console : process_console;
  run_settings start = default_settings();
  start.program_name = words.empty() ? "ninepin" : words[0];
  const device_description* device = nullptr;
  if (const std::optional<int> status = reported_on(
          console, start, [&](run_context& run) { device = &device_of_command_line(run, words); }))
    return *status;
  const command_line_reading reading = read_switches(start, *device, words);
  if (const std::optional<int> status = reported_on(console, reading.switches.settings,
                                                    [&](run_context& run) { report_reading(run, reading); }))
    return *status;
  translation_settings command{completed(reading.switches.settings, words), device};
  command.run.outside_programs = io.outside_programs;
  std::optional<std::vector<std::uint8_t>> streamed;
  if (io.dvi_stream != nullptr)
    streamed.emplace(std::istreambuf_iterator<char>(*io.dvi_stream), std::istreambuf_iterator<char>());
  return translate(command, named_documents(words, streamed ? &*streamed : io.dvi_bytes),
                   translation_sinks{io.printout, nullptr, &console});
}

int run_ninepin(int argc, char** argv) {
  return translate(std::vector<std::string>(argv, argv + argc));
}

}  // namespace ninepin
