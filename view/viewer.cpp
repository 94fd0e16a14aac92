#include "view/viewer.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>

#include "view/page_raster.h"
#include "view/png_writer.h"

namespace ninepin_view {

namespace {

constexpr const char* program = "ninepin-view";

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

std::optional<std::vector<uint8_t>> read_file(const std::string& path, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  return bytes;
}

// The highest page a finite selection names, 0 when a range is open to the end.
int highest_page_asked(const std::vector<page_span>& pages) {
  int highest = 0;
  for (const page_span& s : pages) {
    if (s.last == 0) return 0;
    highest = std::max(highest, s.last);
  }
  return highest;
}

}  // namespace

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
  std::size_t slash = input.find_last_of('/');
  std::string base = slash == std::string::npos ? input : input.substr(slash + 1);
  std::size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) base.erase(dot);
  std::string pattern;
  for (char c : base) pattern += c == '%' ? "%%" : std::string(1, c);
  return pattern + "-%d.png";
}

bool valid_pattern(const std::string& pattern) {
  int numbers = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    if (i + 1 == pattern.size()) return false;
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
         "Draw each page of a 9-pin ESC/P printer stream (such as a .e72 file) as a PNG image.\n"
         "\n"
         "  -o PATTERN      name the images after PATTERN, whose one %d becomes the page number\n"
         "                  (default: FILE's base name without extension, then -%d.png, in the\n"
         "                  current directory; write %% for a percent sign)\n"
         "  --pages LIST    only these pages, counted from 1: numbers and ranges such as 1,3-5,8-\n"
         "  --square        resample to square pixels, so that the image has the paper's proportions\n"
         "  --info          write no images; print each page's ink, bounding box and commands\n"
         "  -h, --help      print this help and exit\n"
         "\n"
         "One pixel per printer dot; the resolution is recorded in the image. Printable characters\n"
         "are drawn as the outlines of their cells.\n"
         "Exit status: 0 success, 1 malformed stream (the pages before the fault are still written),\n"
         "2 usage or file error.\n";
}

parsed_arguments parse_arguments(std::span<const std::string> arguments) {
  options o;
  bool have_input = false;
  bool only_files = false;
  bool have_pattern = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= arguments.size()) return std::nullopt;
      return arguments[++i];
    };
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
    } else if (a == "--info") {
      o.info = true;
    } else if (a == "-o") {
      auto v = value();
      if (!v) return {std::nullopt, "option '-o' needs a name pattern"};
      o.pattern = *v;
      have_pattern = true;
    } else if (a.rfind("-o", 0) == 0 && a.rfind("--", 0) != 0) {
      o.pattern = a.substr(2);
      have_pattern = true;
    } else if (a == "--pages" || a.rfind("--pages=", 0) == 0) {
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
  if (o.help) return {o, ""};
  if (!have_input) return {std::nullopt, "no input file given"};
  if (have_pattern && !valid_pattern(o.pattern))
    return {std::nullopt,
            "output pattern '" + o.pattern + "' must hold exactly one %d (and %% for a percent sign)"};
  if (!have_pattern) o.pattern = default_pattern(o.input);
  return {o, ""};
}

std::string page_report(const view_page& page, bool square) {
  std::ostringstream s;
  raster_size size = square ? square_size(page) : page_size(page);
  int dpi_x = square ? std::max(page.grid_x, page.grid_y) : page.grid_x;
  int dpi_y = square ? dpi_x : page.grid_y;
  std::size_t ink = page.ink_count();
  s << "page " << page.number << " (bytes " << page.first_offset << ".." << page.end_offset << ")\n";
  s << "  grid: " << page.grid_x << " x " << page.grid_y << " dots per inch\n";
  s << "  image: " << size.width << " x " << size.height << " pixels at " << dpi_x << " x " << dpi_y
    << " dots per inch\n";
  s << "  ink: " << ink << (ink == 1 ? " dot\n" : " dots\n");
  if (auto box = ink_box(page)) {
    s << "  bounding box: columns " << box->left << ".." << box->right << ", rows " << box->top << ".."
      << box->bottom << " (dots); " << inches(box->left, page.grid_x) << ".."
      << inches(box->right + 1, page.grid_x) << " in across, " << inches(box->top, page.grid_y) << ".."
      << inches(box->bottom + 1, page.grid_y) << " in down\n";
  } else {
    s << "  bounding box: none\n";
  }
  s << "  text cells: " << page.text.size() << "\n";
  s << "  commands:\n";
  for (const auto& [name, count] : page.commands) {
    std::string padded = name;
    padded.resize(std::max<std::size_t>(padded.size(), 10), ' ');
    s << "    " << padded << " " << count << "\n";
  }
  return s.str();
}

int run(std::span<const std::string> arguments, std::ostream& out, std::ostream& err) {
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
  std::string read_error;
  auto bytes = read_file(o.input, read_error);
  if (!bytes) {
    err << program << ": " << read_error << "\n";
    return exit_usage_or_io;
  }
  decode_result decoded = decode(*bytes);
  const std::string where = std::string(program) + ": " + o.input + ": ";
  bool bad_input = false;
  bool io_error = false;
  if (decoded.text_characters > 0) {
    err << where << decoded.text_characters
        << (decoded.text_characters == 1 ? " printable character" : " printable characters")
        << " drawn as outlined 10 cpi cells (the first at byte " << decoded.first_text_offset << ")\n";
  }
  if (decoded.error) {
    bad_input = true;
    err << where << "byte " << decoded.error->offset << ": " << decoded.error->message << "\n";
    if (decoded.unfinished_page)
      err << where << "page " << decoded.pages.size() + 1 << " is unfinished and is not drawn\n";
  } else if (decoded.pages.empty()) {
    err << where << "no pages\n";
  }
  for (const view_page& page : decoded.pages) {
    if (!page_selected(o.pages, page.number)) continue;
    if (o.info) {
      out << page_report(page, o.square);
      continue;
    }
    raster_size size = o.square ? square_size(page) : page_size(page);
    if (size.width * size.height > max_raster_pixels) {
      err << where << "page " << page.number << " would be an image of " << size.width << " x " << size.height
          << " pixels, more than " << max_raster_pixels << ": not drawn\n";
      bad_input = true;
      continue;
    }
    raster image = render(page);
    if (o.square) image = make_square(image);
    std::string failure = write_png(output_name(o.pattern, page.number), image);
    if (!failure.empty()) {
      err << program << ": " << failure << "\n";
      io_error = true;
    }
  }
  bool missing = false;
  int highest = highest_page_asked(o.pages);
  if (!decoded.error && highest > static_cast<int>(decoded.pages.size())) {
    err << where << "the stream has " << decoded.pages.size()
        << (decoded.pages.size() == 1 ? " page" : " pages") << "; --pages asks for pages up to " << highest
        << "\n";
    missing = true;
  }
  if (io_error) return exit_usage_or_io;
  if (bad_input) return exit_bad_input;
  return missing ? exit_usage_or_io : exit_ok;
}

}  // namespace ninepin_view
