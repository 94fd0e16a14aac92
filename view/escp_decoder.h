// Decoder of ESC/P printer streams for 9-pin and 24-pin heads: turns the bytes a printer would receive into
// pages of dots at the
// places the print head would put them. It reads through a byte_source and hands over each page as soon as it
// is complete, so that a stream of any length costs one page of memory. No files and no output of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "view/print_time.h"

namespace ninepin_view {

// Head positions are kept in 1/720 inch, the least common multiple of every 9-pin density (60, 72, 80, 90,
// 120, 240 dots per inch), so that every dot of every density has an exact position.
inline constexpr int64_t units_per_inch_across = 720;
// Paper positions of a 9-pin printer are kept in 1/216 inch, the finest paper step (ESC J and ESC 3 count in
// 1/216 inch).
inline constexpr int64_t units_per_inch_down = 216;
// Its graphics pins are 1/72 inch apart: 3 paper units.
inline constexpr int64_t pin_pitch = 3;

// A head, as the decoder keeps its pages: the pins a bit-image column fires, the paper unit and the pins'
// distance in it. A 24-pin printer moves the paper in 1/180 inch (ESC J, ESC 3) and 1/360 inch (ESC +, ESC (
// C), and its pins are 1/180 inch apart.
struct head_geometry {
  int pins;
  int64_t units_down;  // paper units an inch
  int64_t pitch;       // paper units from one pin to the next
  double dot_inches;   // the dot a pin leaves on paper, taken as a disc this wide
  friend bool operator==(const head_geometry&, const head_geometry&) = default;
};
// A 9-pin head's dot is about its pin pitch, 1/72 inch (wires of about a third of a millimetre, the ribbon
// spreading the ink a little); a 24-pin head's wires are 0.2 mm across (the LQ-800's manual).
inline constexpr head_geometry nine_pin_head{8, units_per_inch_down, pin_pitch, 1.0 / 72};
inline constexpr head_geometry twenty_four_pin_head{24, 360, 2, 0.2 / 25.4};

// The bit of a column's pins that the head's top pin fires.
constexpr uint32_t top_pin_bit(const head_geometry& head) {
  return uint32_t{1} << (head.pins - 1);
}
// The figures of the Epson head of that many pins, in draft.
constexpr const printer_figures& draft_figures(const head_geometry& head) {
  return head.pins == 8 ? epson_9pin_draft : epson_24pin_draft;
}

// Which head a stream is read for: the one the stream shows (a 24-pin one by its first command that only a
// 24-pin printer has, ESC ( or ESC + or a 24-dot bit image, met before any command whose meaning depends on
// the head), or the one the user names.
enum class head_choice { from_stream, nine_pin, twenty_four_pin };
// A character cell and a space are 1/10 inch wide (pica, 10 characters per inch).
inline constexpr int64_t character_width = 72;
// A character cell is 9 pins tall, the height of the 9-pin character matrix.
inline constexpr int64_t character_height = 9 * pin_pitch;
// Line spacing at power-on and after ESC @: 1/6 inch.
inline constexpr int64_t default_line_spacing = 36;
// The form at power-on: 11 inches, until ESC C sets another.
inline constexpr int64_t default_form_length = 11 * units_per_inch_down;
// The most dot columns and text cells one page may hold, so that a stream without form feeds costs a page's
// memory and not its own length's. A letter page black all over at 240 by 216 dots per inch holds about
// 606,000 columns; no paper holds more than 2^21 of them.
inline constexpr std::size_t max_page_marks = std::size_t{1} << 21;

// One fired pin.
struct dot {
  int64_t x;  // 1/720 inch from the left edge of the paper to the left edge of the dot's cell
  int64_t y;  // paper units of the page's head from the top of the page to the pin's row
  int dpi;    // density across at which it was printed: its cell is 720/dpi units wide
  friend bool operator==(const dot&, const dot&) = default;
};

// A printable character: the viewer does not render fonts, it marks the cell the character fills.
struct text_cell {
  int64_t x;           // 1/720 inch, left edge of the cell
  int64_t y;           // 1/216 inch, top of the cell (the top pin's row)
  uint8_t code;        // the byte received
  std::size_t offset;  // its byte offset in the stream
};

// The pins fired at one head position by one bit-image column: kept per column rather than per dot, since a
// page holds thousands of them and each is drawn as one column of up to 24 dots.
struct dot_column {
  int64_t x;      // 1/720 inch, left edge of the column's cells
  int64_t y;      // paper units of the page's head, row of the top pin
  int dpi;        // density across: each cell is 720/dpi units wide
  uint32_t pins;  // bit head.pins - 1 the top pin, bit 0 the lowest; never 0
  friend bool operator==(const dot_column&, const dot_column&) = default;
};

struct view_page {
  int number = 0;                        // 1 for the first page of the stream
  std::vector<dot_column> columns;       // in stream order
  std::vector<text_cell> text;           // in stream order
  std::map<std::string, long> commands;  // command name ("CR", "ESC * 0", "text", ...) -> times seen
  int grid_x = 60;  // dots per inch across of the page's grid: fine enough for every dot and cell edge
  int grid_y = 72;  // dots per inch down: the pins' rows (72, 180), or the paper's units when a pin row falls
                    // between them
  head_geometry head = nine_pin_head;         // y and form_length are in its paper units
  int64_t form_length = default_form_length;  // the paper's length, as ESC C last set it
  std::size_t first_offset = 0;               // byte offset of the page's first command
  std::size_t end_offset = 0;  // byte offset just past the page's last command (its FF, if any)
  bool form_fed = false;       // ended by a form feed, not by the end of the stream
  print_time time;             // at the printer, by the model of an Epson head in draft

  // Every dot, sorted by (y, x, dpi), each at most once.
  std::vector<dot> dots() const;
  // Number of distinct places where ink landed (two dots struck at the same place count once).
  std::size_t ink_count() const;
  // Whether a dot was struck with its left edge at grid column `column` and its pin at grid row `row` (the
  // page's grid: on a page printed in one density with 1/72 inch line steps, printer dots themselves).
  bool ink_at(int64_t column, int64_t row) const;
  // The same question in exact units (1/720 inch across, the head's paper units down).
  bool ink_at_units(int64_t x, int64_t y) const;
};

struct diagnostic {
  std::size_t
      offset;  // byte offset of the first byte that is wrong, or the end of the stream if one is missing
  std::string message;  // what was found and what was expected
};

struct decode_result {
  std::vector<view_page> pages;       // the finished pages, in stream order
  std::optional<diagnostic> error;    // set when the stream is malformed; decoding stops there
  bool unfinished_page = false;       // a page was in progress when the error was met (it is not in `pages`)
  std::size_t text_characters = 0;    // printable characters met in the stream
  std::size_t first_text_offset = 0;  // offset of the first of them, when there is one
};

// Where the decoder gets its bytes: a file, a pipe, a buffer.
class byte_source {
 public:
  virtual ~byte_source() = default;
  // Copies at most into.size() bytes into `into` and returns how many. It may return fewer than asked when no
  // more have arrived yet, and returns 0 only at the end of the stream.
  virtual std::size_t read(std::span<uint8_t> into) = 0;
};

class memory_source : public byte_source {
 public:
  explicit memory_source(std::span<const uint8_t> bytes) : rest_(bytes) {}
  std::size_t read(std::span<uint8_t> into) override;

 private:
  std::span<const uint8_t> rest_;
};

// How much of a page to keep. A page that will not be shown is still decoded, because the head position and
// the printer settings it leaves decide where the next pages' dots land, but its dots, text and command
// counts are dropped.
enum class page_content { everything, range_only };

// Decodes a stream page by page. A page ends at a form feed; the bytes after the last form feed make one more
// page when there is at least one of them that is more than a setting of the printer (ESC U, ESC C), so an
// empty stream has no pages.
class stream_decoder {
 public:
  // The pages' times are those of a printer that does as the stream says, or of one set to print one way
  // whatever the stream asks (as a switch on the printer can set it).
  explicit stream_decoder(byte_source& source, bool one_way_printer = false,
                          head_choice head = head_choice::from_stream);
  stream_decoder(const stream_decoder&) = delete;
  stream_decoder& operator=(const stream_decoder&) = delete;
  ~stream_decoder();

  // Reads on to the end of the next page and returns it, reading no byte beyond it. Nothing at the end of the
  // stream, or when the stream is malformed: error() then says where.
  std::optional<view_page> next_page(page_content content = page_content::everything);

  const std::optional<diagnostic>& error() const;
  bool unfinished_page() const;  // a page was in progress when the error was met (it is not handed over)
  int finished_pages() const;
  std::size_t text_characters() const;  // printable characters met so far
  std::size_t first_text_offset() const;

 private:
  class parser;
  std::unique_ptr<parser> parser_;
};

// Decodes a whole stream held in memory, every page kept.
decode_result decode(std::span<const uint8_t> stream);
// The same for a stream held in a string, as read from a file in binary mode.
decode_result decode(std::string_view stream);

// The horizontal density in dots per inch of ESC * m, or 0 when m is not a density of the head.
int density_of_mode(int mode, const head_geometry& head = nine_pin_head);

}  // namespace ninepin_view
