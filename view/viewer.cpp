/*
 * Turns a command line into page images or a text report. run parses the arguments, opens the
 * input and wraps it in a byte source, from which a stream_decoder takes what it needs for one
 * page at a time; show_pages hands the selected pages to show_page, which writes a PNG or prints
 * the report. Messages about the stream itself follow once decoding has stopped. Faults with
 * single pages are gathered in one run_faults, so that later pages still get their turn, and run
 * turns them into the exit status at the end.
 */
#include "view/viewer.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

#include "view/page_raster.h"
#include "view/paper_view.h"
#include "view/png_writer.h"

namespace ninepin_view {

namespace {

constexpr const char* program = "ninepin-view";

// std::from_chars takes neither blanks nor a plus sign and reports overflow; requiring `end` at
// the end of the text also refuses `1b`. It does read a minus sign, so the tail `-3` of `1--3`
// parses and is then refused by `value < 1`. Zero has to be refused too, as page_span uses it for
// an open end.
std::optional<int> parse_page_number(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 1)
    return std::nullopt;
  return value;
}

std::string inches(int64_t pixels, int dpi) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f", static_cast<double>(pixels) / dpi);
  return buffer;
}

// The papers ninepin prints on, told apart by the form's length and whether the ink needs a wide carriage.
struct known_paper {
  const char* name;
  double length_inches;
  bool wide;
};
constexpr known_paper known_papers[] = {{"letter", 11.0, false},      {"a4", 297 / 25.4, false},
                                        {"legal", 14.0, false},       {"fanfold", 12.0, false},
                                        {"fanfold-wide", 11.0, true}, {"edp", 14.0, true}};
// A form length in lines of a 216th of an inch comes within this of the paper's.
constexpr double same_length_inches = 0.02;
// Ink beyond the 512 dots of a letter page at 60 dots per inch needs a wide carriage.
constexpr double normal_line_inches = 8.54;

constexpr const char* standard_input = "-";

std::string display_name(const std::string& input) {
  return input == standard_input ? "stdin" : input;
}

// Hands the decoder what has arrived on a stream: a pipe's bytes are decoded as they come.
class istream_source : public byte_source {
 public:
  // Keeps a reference, so the stream must outlive this source.
  explicit istream_source(std::istream& in) : in_(in) {}
  // Returns 0 at the end of the stream or when reading fails; failed() tells the two apart. `into`
  // must have room for at least one byte, as the fallback writes into[0].
  std::size_t read(std::span<uint8_t> into) override {
    if (in_.peek() == std::char_traits<char>::eof()) return 0;  // waits for one byte, or the end
    // readsome takes what is already buffered and does not wait for `into` to fill, so pages from
    // a slow pipe can be decoded before the pipe closes.
    std::streamsize n =
        in_.readsome(reinterpret_cast<char*>(into.data()), static_cast<std::streamsize>(into.size()));
    if (n > 0) return static_cast<std::size_t>(n);
    // A stream that cannot tell what it holds still has the byte peeked at.
    into[0] = static_cast<uint8_t>(in_.get());
    return 1;
  }
  // Looks at bad() and not fail(), since peeking again after the end sets the fail bit too, and a
  // plain end of input is no fault.
  bool failed() const { return in_.bad(); }

 private:
  std::istream& in_;
};

// The highest page a finite selection names, 0 when a range is open to the end.
int highest_page_asked(const std::vector<page_span>& pages) {
  // Stays 0 for an empty selection too, so that in both cases show_pages reads to the end. For
  // `1,3-5` it is 5.
  int highest = 0;
  for (const page_span& s : pages) {
    if (s.last == 0) return 0;
    highest = std::max(highest, s.last);
  }
  return highest;
}

}  // namespace

// Cuts the list at its commas and each item at its first dash: `1,3-5,8-` gives {1, 1}, {3, 5} and
// {8, 0}. Spans keep the order of the list and may overlap.
std::optional<std::vector<page_span>> parse_page_list(const std::string& list) {
  std::vector<page_span> spans;
  std::string_view rest = list;
  while (true) {
    std::size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    std::size_t dash = item.find('-');
    auto first = parse_page_number(item.substr(0, dash));
    if (!first) return std::nullopt;
    page_span span{*first, *first};
    if (dash != std::string_view::npos) {
      std::string_view tail = item.substr(dash + 1);
      if (tail.empty()) {
        span.last = 0;
      } else {
        auto last = parse_page_number(tail);
        if (!last || *last < *first) return std::nullopt;
        span.last = *last;
      }
    }
    spans.push_back(span);
    // The end is tested after an item has been parsed, so the empty item after a trailing comma,
    // or in an empty list, is refused.
    if (comma == std::string_view::npos) return spans;
    rest = rest.substr(comma + 1);
  }
}

bool page_selected(const std::vector<page_span>& pages, int number) {
  if (pages.empty()) return true;
  for (const page_span& s : pages)
    if (number >= s.first && (s.last == 0 || number <= s.last)) return true;
  return false;
}

std::string default_pattern(const std::string& input) {
  const std::string name = display_name(input);
  std::size_t slash = name.find_last_of('/');
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  std::size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) base.erase(dot);
  std::string pattern;
  // Doubling keeps a percent sign of the file name from being read as the start of a %d, so the
  // result satisfies valid_pattern by its construction.
  for (char c : base) pattern += c == '%' ? "%%" : std::string(1, c);
  return pattern + "-%d.png";
}

bool valid_pattern(const std::string& pattern) {
  int numbers = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    if (i + 1 == pattern.size()) return false;
    // Steps over the character after the percent sign, so `%%d` is a literal percent sign and a
    // `d`, not a page number.
    char next = pattern[++i];
    if (next == 'd') {
      ++numbers;
    } else if (next != '%') {
      return false;
    }
  }
  return numbers == 1;
}

std::string output_name(const std::string& pattern, int page) {
  std::string name;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size()) {
      ++i;
      name += pattern[i] == 'd' ? std::to_string(page) : std::string(1, pattern[i]);
    } else {
      name += pattern[i];
    }
  }
  return name;
}

std::string usage_text() {
  return "Usage: ninepin-view [OPTION]... FILE\n"
         "Draw each page of a 9-pin or 24-pin ESC/P printer stream (such as a .e72 file) as a PNG image.\n"
         "FILE - is standard input; its images are named stdin-%d.png.\n"
         "\n"
         "  -o PATTERN      name the images after PATTERN, whose one %d becomes the page number\n"
         "                  (default: FILE's base name without extension, then -%d.png, in the\n"
         "                  current directory; write %% for a percent sign)\n"
         "  --pages LIST    only these pages, counted from 1: numbers and ranges such as 1,3-5,8-;\n"
         "                  the stream is read no further than the highest of them\n"
         "  --square        resample to square pixels, so that the image has the paper's proportions\n"
         "  --paper         draw the page as the paper shows it, in grey at 300 dots per inch: each dot\n"
         "                  a disc as wide as the head's (1/72 in for 9 pins, 0.2 mm for 24)\n"
         "  --info          write no images; print each page's ink, bounding box and commands, the\n"
         "                  time it takes at the printer and the bytes (by a model of an Epson 9-pin\n"
         "                  or 24-pin head in draft), and the least its dots need\n"
         "  --one-way       with --info, time a printer that prints one way whatever the stream asks\n"
         "  --pins N        read the stream for a printer of 9 or 24 pins (default: the one the stream\n"
         "                  shows: ninepin's 24-pin printouts open with ESC ( C, and a 24-dot bit\n"
         "                  image or an ESC/P2 command before any other says so too; otherwise 9)\n"
         "  -h, --help      print this help and exit\n"
         "\n"
         "One pixel per printer dot; the resolution is recorded in the image. Printable characters\n"
         "are drawn as the outlines of their cells.\n"
         "Exit status: 0 success, 1 malformed stream (the pages before the fault are still written),\n"
         "2 usage or file error.\n";
}

// Goes through the arguments once and returns at the first one that is wrong; what depends on the
// whole line, such as a missing input or a bad pattern, is checked after the loop. A repeated
// option overrides the earlier one: `--pages 1 --pages 3` selects page 3.
parsed_arguments parse_arguments(std::span<const std::string> arguments) {
  options o;
  bool have_input = false;
  bool only_files = false;
  bool have_pattern = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // Captures `i` by reference and moves it on, so the loop does not see the value again. The
    // next argument is taken even if it begins with a dash: `-o --info` makes `--info` the
    // pattern.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= arguments.size()) return std::nullopt;
      return arguments[++i];
    };
    // The test for an empty argument must come before a[0]; such an argument counts as a file
    // name.
    if (only_files || a.empty() || a[0] != '-' || a == "-") {
      if (have_input)
        return {std::nullopt, "only one input file can be given ('" + o.input + "' and '" + a + "')"};
      o.input = a;
      have_input = true;
    } else if (a == "--") {
      only_files = true;
    } else if (a == "-h" || a == "--help") {
      o.help = true;
    } else if (a == "--square") {
      o.square = true;
    } else if (a == "--paper") {
      o.paper = true;
    } else if (a == "--info") {
      o.info = true;
    } else if (a == "--one-way") {
      o.one_way = true;
    } else if (a == "--pins") {
      auto v = value();
      if (v == "9")
        o.head = head_choice::nine_pin;
      else if (v == "24")
        o.head = head_choice::twenty_four_pin;
      else
        return {std::nullopt, "option '--pins' needs 9 or 24"};
    } else if (a == "-o") {
      auto v = value();
      if (!v) return {std::nullopt, "option '-o' needs a name pattern"};
      o.pattern = *v;
      have_pattern = true;
    } else if (a.rfind("-o", 0) == 0 && a.rfind("--", 0) != 0) {
      o.pattern = a.substr(2);
      have_pattern = true;
    } else if (a == "--pages" || a.rfind("--pages=", 0) == 0) {
      // 8 is the length of `--pages=`. An empty list after the equals sign goes to parse_page_list
      // and is reported as a bad list, not a missing one.
      std::optional<std::string> list = a == "--pages" ? value() : a.substr(8);
      if (!list) return {std::nullopt, "option '--pages' needs a page list"};
      auto spans = parse_page_list(*list);
      if (!spans)
        return {std::nullopt,
                "bad page list '" + *list + "': expected page numbers from 1 and ranges, as in 1,3-5,8-"};
      o.pages = *spans;
    } else {
      return {std::nullopt, "unknown option '" + a + "'"};
    }
  }
  // Help outranks a missing input or a bad pattern, but not an error found inside the loop:
  // `--help -q` is still refused.
  if (o.help) return {o, ""};
  if (!have_input) return {std::nullopt, "no input file given"};
  if (have_pattern && !valid_pattern(o.pattern))
    return {std::nullopt,
            "output pattern '" + o.pattern + "' must hold exactly one %d (and %% for a percent sign)"};
  if (!have_pattern) o.pattern = default_pattern(o.input);
  return {o, ""};
}

std::string paper_name(const view_page& page) {
  const double length = static_cast<double>(page.form_length) / static_cast<double>(page.head.units_down);
  const std::optional<pixel_box> box = ink_box(page);
  // `right` is the last inked column, so its far edge is one further on. At 60 dots per inch
  // column 511 ends at 8.533 inches, which is normal, and column 512 at 8.55, which is wide. A
  // page without ink counts as not wide.
  const bool wide = box && static_cast<double>(box->right + 1) / page.grid_x > normal_line_inches;
  for (const known_paper& paper : known_papers)
    if (paper.wide == wide && std::fabs(paper.length_inches - length) < same_length_inches) return paper.name;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.3f in long", length);
  return buffer;
}

namespace {

// "41.3 s (sweeps 20.2 s, slews 6.1 s, paper 15.0 s), 182 print lines (all one way), 220 paper moves, 71491
// bytes"
std::string time_text(const print_time& t) {
  // Zero is tested first, so a page without print lines reads `both ways` although its two counts
  // are equal.
  const char* direction = t.one_way_passes == 0          ? "both ways"
                          : t.one_way_passes == t.passes ? "one way"
                                                         : "some one way";
  char buffer[256];
  std::snprintf(buffer, sizeof buffer,
                "%.1f s (sweeps %.1f s, slews %.1f s, paper %.1f s), %ld print %s (%s), %ld paper %s, %zu %s",
                t.seconds(), t.sweep_seconds, t.slew_seconds, t.feed_seconds, t.passes,
                t.passes == 1 ? "line" : "lines", direction, t.feeds, t.feeds == 1 ? "move" : "moves",
                t.bytes, t.bytes == 1 ? "byte" : "bytes");
  return buffer;
}

}  // namespace

print_time least_time_of(const view_page& page) {
  return least_time(page, draft_figures(page.head), page.time.one_way_passes > 0);
}

std::string totals_report(const report_totals& totals) {
  std::ostringstream s;
  s << "all " << totals.pages << (totals.pages == 1 ? " page" : " pages") << " shown\n";
  s << "  at the printer: " << time_text(totals.time) << "\n";
  s << "  least for the dots: " << time_text(totals.least) << "\n";
  return s.str();
}

std::string page_report(const view_page& page, bool square) {
  return page_report(page, square, least_time_of(page));
}

// The share of the paper the page's dots cover, as --paper draws them.
std::string covered_text(const view_page& page) {
  const raster_size size = paper_size(page);
  // Tested on the size --paper would draw, so a page within the limit as a plain image can still
  // get this answer.
  if (size.width * size.height > max_raster_pixels) return "not drawn, the page being too large";
  char text[160];
  std::snprintf(text, sizeof text, "%.1f%% (each dot a disc %.4f in across)", 100 * paper_covered(page),
                page.head.dot_inches);
  return text;
}

std::string page_report(const view_page& page, bool square, const print_time& least) {
  std::ostringstream s;
  raster_size size = square ? square_size(page) : page_size(page);
  // These must follow the choice of `size` above: squaring uses the finer grid both ways, so 60 x
  // 72 is reported as 72 x 72.
  int dpi_x = square ? std::max(page.grid_x, page.grid_y) : page.grid_x;
  int dpi_y = square ? dpi_x : page.grid_y;
  std::size_t ink = page.ink_count();
  s << "page " << page.number << " (bytes " << page.first_offset << ".." << page.end_offset << ")\n";
  s << "  grid: " << page.grid_x << " x " << page.grid_y << " dots per inch\n";
  s << "  image: " << size.width << " x " << size.height << " pixels at " << dpi_x << " x " << dpi_y
    << " dots per inch\n";
  s << "  paper: " << paper_name(page) << " (form of "
    << inches(page.form_length, static_cast<int>(page.head.units_down)) << " in)\n";
  s << "  ink: " << ink << (ink == 1 ? " dot\n" : " dots\n");
  // The box holds the first and last inked dots. Dot numbers are printed as they are, while the
  // far edges in inches add 1 for the dot's own width: columns 0..6 at 60 per inch span
  // 0.000..0.117.
  if (auto box = ink_box(page)) {
    s << "  bounding box: columns " << box->left << ".." << box->right << ", rows " << box->top << ".."
      << box->bottom << " (dots); " << inches(box->left, page.grid_x) << ".."
      << inches(box->right + 1, page.grid_x) << " in across, " << inches(box->top, page.grid_y) << ".."
      << inches(box->bottom + 1, page.grid_y) << " in down\n";
  } else {
    s << "  bounding box: none\n";
  }
  s << "  paper covered: " << covered_text(page) << "\n";
  s << "  text cells: " << page.text.size() << "\n";
  s << "  at the printer: " << time_text(page.time) << "\n";
  s << "  least for the dots: " << time_text(least) << "\n";
  s << "  commands:\n";
  for (const auto& [name, count] : page.commands) {
    std::string padded = name;
    padded.resize(std::max<std::size_t>(padded.size(), 10), ' ');
    s << "    " << padded << " " << count << "\n";
  }
  return s.str();
}

namespace {

// What a run has met so far that decides its exit status.
struct run_faults {
  bool bad_input = false;
  bool io_error = false;
};

// Writes or reports one selected page, and lets it go.
void show_page(const view_page& page, const options& o, const std::string& where, std::ostream& out,
               std::ostream& err, run_faults& faults, report_totals& totals) {
  ++totals.pages;
  totals.time += page.time;
  // The report writes no image, so it is done before the size limit, and a page too large to draw
  // can still be reported.
  if (o.info) {
    const print_time least = least_time_of(page);
    totals.least += least;
    out << page_report(page, o.square, least);
    return;
  }
  // --paper takes precedence over --square. The order must match the drawing below, as this size
  // is what the limit is tested on.
  raster_size size = o.paper ? paper_size(page) : o.square ? square_size(page) : page_size(page);
  // Tested before render or paper_view builds the image. The fault is noted and the run goes on
  // with the next page.
  if (size.width * size.height > max_raster_pixels) {
    err << where << "page " << page.number << " would be an image of " << size.width << " x " << size.height
        << " pixels, more than " << max_raster_pixels << ": not drawn\n";
    faults.bad_input = true;
    return;
  }
  std::string failure;
  if (o.paper) {
    failure = write_png(output_name(o.pattern, page.number), paper_view(page));
  } else {
    raster image = render(page);
    if (o.square) image = make_square(image);
    failure = write_png(output_name(o.pattern, page.number), image);
  }
  if (!failure.empty()) {
    err << program << ": " << failure << "\n";
    faults.io_error = true;
  }
}

// Decodes page by page, up to the highest page asked for; the pages not asked for keep no dots.
void show_pages(stream_decoder& decoder, const istream_source& source, const options& o,
                const std::string& where, std::ostream& out, std::ostream& err, run_faults& faults) {
  const int last = highest_page_asked(o.pages);
  report_totals totals;
  while (last == 0 || decoder.finished_pages() < last) {
    // The decoder has to know beforehand whether to keep the dots, so the number of the coming
    // page is worked out as one more than those finished. With `--pages 2,4` pages 1 and 3 are
    // still decoded, for their range alone, and the loop ends after page 4.
    bool wanted = page_selected(o.pages, decoder.finished_pages() + 1);
    auto page = decoder.next_page(wanted ? page_content::everything : page_content::range_only);
    // A page that ends where reading failed may be cut short: it is not drawn.
    if (!page || source.failed()) break;
    if (!wanted) continue;
    show_page(*page, o, where, out, err, faults, totals);
  }
  if (o.info && totals.pages > 0) out << totals_report(totals);
}

// Runs after show_pages, as it reads the counts and the error the decoder has gathered by then.
void report_stream(const stream_decoder& decoder, const std::string& where, std::ostream& err) {
  if (decoder.text_characters() > 0) {
    err << where << decoder.text_characters()
        << (decoder.text_characters() == 1 ? " printable character" : " printable characters")
        << " drawn as outlined 10 cpi cells (the first at byte " << decoder.first_text_offset() << ")\n";
  }
  if (decoder.error()) {
    err << where << "byte " << decoder.error()->offset << ": " << decoder.error()->message << "\n";
    if (decoder.unfinished_page())
      err << where << "page " << decoder.finished_pages() + 1 << " is unfinished and is not drawn\n";
  } else if (decoder.finished_pages() == 0) {
    err << where << "no pages\n";
  }
}

}  // namespace

int run(std::span<const std::string> arguments, std::istream& in, std::ostream& out, std::ostream& err) {
  parsed_arguments parsed = parse_arguments(arguments);
  if (!parsed.result) {
    err << program << ": " << parsed.error << "\n"
        << "Try '" << program << " --help' for more information.\n";
    return exit_usage_or_io;
  }
  const options& o = *parsed.result;
  if (o.help) {
    out << usage_text();
    return exit_ok;
  }
  // Declared out here because `source` refers to it until the run ends; it stays closed when the
  // input is standard input.
  std::ifstream file;
  if (o.input != standard_input) {
    file.open(o.input, std::ios::binary);
    if (!file) {
      err << program << ": cannot open " << o.input << ": " << std::strerror(errno) << "\n";
      return exit_usage_or_io;
    }
  }
  istream_source source(o.input == standard_input ? in : file);
  stream_decoder decoder(source, o.one_way, o.head);
  const std::string where = std::string(program) + ": " + display_name(o.input) + ": ";
  run_faults faults;
  show_pages(decoder, source, o, where, out, err, faults);
  // Comes before report_stream, since input cut off by a failed read could otherwise be reported
  // as a malformed stream.
  if (source.failed()) {
    err << program << ": cannot read " << display_name(o.input) << ": " << std::strerror(errno) << "\n";
    return exit_usage_or_io;
  }
  report_stream(decoder, where, err);
  int highest = highest_page_asked(o.pages);
  // `highest` is 0 for an empty or open selection, so `3-` on a stream of 2 pages is not missing
  // anything, while `3` is. After a decoder error this message is left out, as report_stream has
  // already told why the pages stop.
  bool missing = !decoder.error() && highest > decoder.finished_pages();
  if (missing) {
    err << where << "the stream has " << decoder.finished_pages()
        << (decoder.finished_pages() == 1 ? " page" : " pages") << "; --pages asks for pages up to "
        << highest << "\n";
  }
  // The order ranks the faults: a failed write hides a malformed stream, which in turn hides
  // missing pages.
  if (faults.io_error) return exit_usage_or_io;
  if (faults.bad_input || decoder.error()) return exit_bad_input;
  return missing ? exit_usage_or_io : exit_ok;
}

}  // namespace ninepin_view
