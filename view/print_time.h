// How long a 9-pin or 24-pin printer takes over a stream, by a stated model of its head and its paper: the
// head sweeps every column of bit-image data it is sent, blank columns included, at the speed its pins allow;
// it slews over the places reached by positioning, spaces and tabs, and travels to where each print line
// begins (a head printing one way goes back to the line's left end first; one printing both ways starts at
// the end nearer to it); every paper move costs a fixed time and its length at the feed speed. The printer is
// thought of as doing one thing at a time, with no time to speed up or slow down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ninepin_view {

struct view_page;

// What the model knows of a printer, from the figures its maker publishes.
struct printer_figures {
  std::string_view name;
  double draft_inches_per_second;  // the head printing text in draft, and slewing
  double pin_firings_per_second;   // the most often one pin fires
  int finest_adjacent_dpi;         // the finest density at which a pin fires in adjacent columns; finer
                                   // densities fire every other column, and move as this one does
  double feed_seconds;             // the fixed cost of each paper move
  double feed_inches_per_second;   // ... and its speed
};

// Epson's 9-pin family in draft: 150 characters a second at 10 to the inch (15 in/s; a pin fires at most 900
// times a second, which at 60 dots per inch is the same speed), 240 dots across moving at the speed of 120;
// the paper about 100 ms a line of 1/6 inch and 2.2 in/s when it moves on (as Epson's manuals give it, the
// LQ-800's among them): 24 ms a move and 2.2 in/s. No figure is published for slewing over white: the head is
// taken to slew at its draft speed.
inline constexpr printer_figures epson_9pin_draft{"Epson 9-pin, draft", 15.0, 900.0, 120, 0.024, 2.2};
// Epson's 24-pin LQ family in draft, by the LQ-800's manual: 180 characters a second in draft pica (18 in/s),
// the paper about 100 ms a line of 1/6 inch and 2.2 in/s when it moves on, as for the 9-pin family. No rate
// of the pins is published: they are taken to fire at 2,160 Hz, the draft speed at 120 dots per inch, so that
// bit images of 180 dots (adjacent dots, ESC * 39) and of 360 (every other column) move at 12 in/s.
inline constexpr printer_figures epson_24pin_draft{"Epson 24-pin, draft", 18.0, 2160.0, 180, 0.024, 2.2};

// The time and bytes of one page, or of a stream.
struct print_time {
  double sweep_seconds = 0;  // printing: the head over the columns and text cells it was sent
  double slew_seconds = 0;   // moving the head without printing, to and within the print lines
  double feed_seconds = 0;   // moving the paper
  long passes = 0;           // print lines with something printed
  long one_way_passes = 0;   // ... of them printed with the head going one way only
  long feeds = 0;            // paper moves
  std::size_t bytes = 0;

  double seconds() const { return sweep_seconds + slew_seconds + feed_seconds; }
  print_time& operator+=(const print_time& other);
};

// How far a form feed moves the paper from y to the top of the next form: a whole form from the top of one;
// nothing on a form of no length.
int64_t rest_of_form(int64_t y, int64_t form_length);

// The head speed, in inches a second, printing bit images of a density.
double print_speed(const printer_figures& printer, int dpi);

// Follows a stream command by command, as the decoder carries them out, and gives the time of each page.
// Positions are in the decoder's units: 1/720 inch across, the head's paper units down.
class print_timer {
 public:
  // A printer that prints one way whatever the stream asks, or one that does as the stream says.
  print_timer(const printer_figures& printer, bool always_one_way)
      : printer_(&printer), always_one_way_(always_one_way), one_way_(always_one_way) {}
  // The printer and its paper unit, once the stream shows its head.
  void set_printer(const printer_figures& printer, int64_t units_down) {
    printer_ = &printer;
    units_down_ = units_down;
  }

  // Bit-image columns from x to x_end at a density, or a text cell: added to the line being sent.
  void graphics(int64_t x, int64_t x_end, int dpi);
  void text(int64_t x, int64_t x_end);
  // CR, LF, ESC J and FF print the line sent since the last of them.
  void end_line();
  // The paper moved on by this much (a line feed, ESC J; the rest of the form at a form feed).
  void feed(int64_t units);
  // ESC U: one way, or both ways (also after ESC @).
  void set_one_way(bool one_way) { one_way_ = one_way || always_one_way_; }
  // The time of the page since the last call; the head stays where it is.
  print_time take_page();

 private:
  struct piece {
    int64_t x;
    int64_t x_end;
    double speed;  // inches a second
  };
  void add(int64_t x, int64_t x_end, double speed);

  const printer_figures* printer_;
  int64_t units_down_ = 216;
  bool always_one_way_;
  std::vector<piece> line_;
  int64_t head_x_ = 0;
  bool one_way_ = false;
  print_time page_;
};

// The least time the page's dots need on that printer, and the bytes: the fewest passes of the head's pins
// that strike them (interleaved a paper unit apart; two passes of alternate columns where the
// density is too fine for adjacent columns and the pass has adjacent dots), each put at its first dot and
// swept to its last, blank runs of a 60th of an inch or more slewed, each paper move once; and of bytes, each
// pass put with ESC $ and sent as bit images, started again after each blank run that costs more bytes than
// starting again, and a CR; each paper move as ESC J, and the form feed where the page has one.
print_time least_time(const view_page& page, const printer_figures& printer, bool one_way);

}  // namespace ninepin_view
