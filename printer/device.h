// Everything ninepin knows of a printer, in one place: the size of its page image, its dots per inch, how a
// band of the image is sent and the commands it is driven with. The 9-pin Epson family has six graphics
// densities and the 24-pin LQ family three; each is one description.
#pragma once

#include <array>
#include <cstdint>
#include <numeric>
#include <string_view>

#include "core/settings.h"
#include "fonts/dot_shape.h"

namespace ninepin {

// The pins that one column byte of a bit image fires, bit 7 the top one.
inline constexpr int pins_per_column_byte = 8;
// The most pins a head fires in one pass: a 24-pin head's.
inline constexpr int most_pins_per_pass = 24;

inline constexpr paper_description letter_paper{"letter", 8.5, 11.0};

// The papers -s names. Continuous fan-fold comes 8.5 inches wide in 11 and 12 inch forms, and 14.875 inches
// wide, with its tractor strips, for a wide carriage.
inline constexpr std::array<paper_description, 6> named_papers{{letter_paper,
                                                                {"a4", 210 / 25.4, 297 / 25.4},
                                                                {"legal", 8.5, 14.0},
                                                                {"fanfold", 8.5, 12.0},
                                                                {"fanfold-wide", 14.875, 11.0},
                                                                {"edp", 12.0, 14.0}}};

// The line a head can print: a normal carriage takes paper up to 8.5 inches wide, a wide one the rest.
inline constexpr double normal_carriage_inches = 8.5;
inline constexpr double wide_carriage_inches = 13.6;
// The longest form the printer can be told of: ESC C 0 counts whole inches up to 22.
inline constexpr double longest_form_inches = 22.0;

constexpr double carriage_inches(const paper_description& paper) {
  return paper.width_inches > normal_carriage_inches ? wide_carriage_inches : normal_carriage_inches;
}

// Page images are held in 32-bit words of columns.
inline constexpr int page_column_multiple = 32;

constexpr int dots_covering(double inches, double dots_per_inch) {
  const double dots = inches * dots_per_inch;
  const auto whole = static_cast<int>(dots);
  return whole < dots ? whole + 1 : whole;
}

constexpr std::int16_t rounded_up(int n, int multiple) {
  return static_cast<std::int16_t>((n + multiple - 1) / multiple * multiple);
}

struct device_description {
  std::string_view switch_value;  // what -g names the device by
  std::string_view name_text;     // the banner's device line
  std::int16_t columns;           // page image columns: the paper's width in dots, a multiple of 32
  std::int16_t rows;              // page image rows: the paper's length in dots, whole bands
  double dots_per_inch_across;    // the -x offset's unit
  double dots_per_inch_down;      // the -y offset's unit
  std::int32_t magnification;     // the default magnification number
  // The original device paints its page at one scale on both axes, whatever the printer's dots, and takes
  // any font; every other device paints at its own dots and takes only fonts made for them.
  bool painted_at_one_scale;
  int pins_per_pass;              // the bitmap rows one pass of the head prints, top pin first, one for
                                  // each pin whose dot a column carries, eight to a byte
  int interleaved_passes;         // passes a band, each a dot row below the last: a band is
                                  // pins_per_pass x interleaved_passes rows
  int column_passes;              // 2 where the head cannot fire a pin in adjacent columns: alternate
                                  // columns go in two passes
  std::string_view band_spacing;  // at the start of a page: sets the line spacing to one band
  std::string_view bit_image;     // starts a bit image; two bytes of column count follow
  std::string_view band_end;      // after a band of one pass: head back to the margin, paper on by one band
  std::string_view pass_end;      // before another pass of the same band: head back to the margin
  std::string_view feed;          // moves the paper by as many feed units as the byte after it says ...
  std::string_view feed_end;      // ... followed by this
  int feed_units_per_inch;
  int line_feed_units;              // how far a line feed moves the paper once band_spacing is set; 0 where
                                    // the feeds change the line spacing
  std::string_view page_end;        // after the last band: spacing back to normal, then eject
  int blank_columns_per_step;       // -r: a run of this many blank columns ...
  int spaces_per_step;              // ... goes as this many spaces
  std::string_view printout_start;  // before the first page of a printout
  std::string_view printout_end;    // after its last page
  paper_description paper;          // what the page image covers
  // Where passes are put at their first ink rather than at the margin: the command that moves the head to a
  // place on the line, two bytes of head_positions_per_inch from the margin following it; empty where every
  // pass starts at the margin. The places it reaches are position_step_columns columns apart, each
  // position_step_units of the command.
  std::string_view head_position;
  int position_step_columns;
  int position_step_units;
  // The command that sets the form length in page_length_units_per_inch, two bytes of length following it;
  // empty where the form length is told in inches or in lines of 216ths.
  std::string_view page_length;
  int page_length_units_per_inch;
  // The dot a struck pin leaves on paper, taken as a disc this wide: what greys are made for.
  double dot_diameter_inches;
};

// The bytes of one column of a pass's bit image, top pins first.
constexpr int bytes_per_column(const device_description& device) {
  return device.pins_per_pass / pins_per_column_byte;
}

// A 9-pin head's dot on paper: about its pin pitch, 1/72 inch, the wires being about a third of a millimetre
// and the ribbon spreading the ink a little.
inline constexpr double nine_pin_dot_inches = 1.0 / 72;
// A 24-pin head's: its wires are 0.2 mm across (the LQ-800's manual), more than the 1/180 inch between pins.
inline constexpr double twenty_four_pin_dot_inches = 0.2 / 25.4;

// ESC $ counts in 60ths of an inch.
inline constexpr int head_positions_per_inch = 60;

// The number of rows in one band of the device's page image.
constexpr int band_rows(const device_description& device) {
  return device.pins_per_pass * device.interleaved_passes;
}

// The columns of dots the head prints on the paper: across the paper, as far as the carriage reaches.
constexpr int columns_on_paper(const device_description& device, const paper_description& paper) {
  const double across =
      paper.width_inches < carriage_inches(paper) ? paper.width_inches : carriage_inches(paper);
  return dots_covering(across, device.dots_per_inch_across);
}

// The rows of dots on the paper's length.
constexpr int rows_on_paper(const device_description& device, const paper_description& paper) {
  return dots_covering(paper.length_inches, device.dots_per_inch_down);
}

// The device's page image sized to cover the paper, in whole words of columns and whole bands of rows.
constexpr device_description on_paper(device_description device, const paper_description& paper) {
  device.paper = paper;
  device.columns = rounded_up(columns_on_paper(device, paper), page_column_multiple);
  device.rows = rounded_up(rows_on_paper(device, paper), band_rows(device));
  return device;
}

// The shape of the dots the device's page is painted in, which its fonts must be made for: square for the
// original device, which paints at one scale on both axes.
constexpr font_dot_shape painted_dot_shape(const device_description& device) {
  if (device.painted_at_one_scale) return {};
  return {static_cast<int>(device.dots_per_inch_across), static_cast<int>(device.dots_per_inch_down), true};
}

namespace device_commands {
inline constexpr std::string_view line_spacing_of_one_band("\x1b\x33\x18", 3);  // ESC 3 24: 24/216 inch
inline constexpr std::string_view carriage_return_line_feed("\r\n", 2);
inline constexpr std::string_view carriage_return("\r", 1);
inline constexpr std::string_view feed_in_216ths("\x1b\x4a", 2);                // ESC J n
inline constexpr std::string_view normal_spacing_and_eject("\x1b\x32\x0c", 3);  // ESC 2, FF
inline constexpr std::string_view unidirectional_printing("\x1b\x55\x01", 3);   // ESC U 1
inline constexpr std::string_view bidirectional_printing("\x1b\x55\x00", 3);    // ESC U 0
inline constexpr std::string_view form_length_in_inches("\x1b\x43\x00", 3);     // ESC C 0 n
inline constexpr std::string_view form_length_in_lines("\x1b\x43", 2);          // ESC C n
inline constexpr std::string_view line_spacing_in_216ths("\x1b\x33", 2);        // ESC 3 n
inline constexpr std::string_view line_feed("\n", 1);
inline constexpr std::string_view absolute_position("\x1b\x24", 2);  // ESC $ nL nH: n/60 inch from the margin
inline constexpr std::string_view line_spacing_in_360ths("\x1b\x2b", 2);  // ESC + n: n/360 inch (ESC/P2)
inline constexpr std::string_view page_length_in_units("\x1b\x28\x43\x02\x00", 5);  // ESC ( C 2 0 nL nH
}  // namespace device_commands

// The line spacing that band_spacing sets, in 216ths of an inch on a 9-pin printer and 180ths on a 24-pin
// one: a band of either head. A line feed moves the paper by as much.
inline constexpr int band_spacing_units = 24;

// What the printout starts and ends with: the device's own direction of the head, or both ways everywhere
// when the user asks for it (the registration of 240 dots across is then the printer's to keep).
struct head_travel_commands {
  std::string_view start;
  std::string_view end;
};

// Whether the head prints in one direction only. Printing both ways, a 9-pin head lands the dots of a pass
// printed right to left a little off those printed left to right; at 240 dots per inch across that is a dot
// or more, and the passes of a band no longer line up.
enum class head_travel { both_ways, one_way };

constexpr head_travel_commands travel_commands(const device_description& device, bool bidirectional) {
  if (bidirectional) return {device_commands::bidirectional_printing, {}};
  return {device.printout_start, device.printout_end};
}

// A member of the 9-pin Epson family on letter paper: the commands are the family's, the bit-image mode the
// density's. Eight of the nine pins print graphics. ESC $ puts the head on a column of the density every
// position_step_columns columns: the least number of them that spans whole 60ths of an inch.
constexpr device_description epson_9pin(std::string_view switch_value, std::string_view name_text,
                                        double across, double down, std::int32_t magnification,
                                        std::string_view bit_image, int interleaved_passes, int column_passes,
                                        int blank_columns_per_step, int spaces_per_step,
                                        head_travel travel = head_travel::both_ways) {
  const bool one_way = travel == head_travel::one_way;
  const int columns_per_inch = static_cast<int>(across);
  const int common = std::gcd(columns_per_inch, head_positions_per_inch);
  return on_paper({switch_value,
                   name_text,
                   0,
                   0,
                   across,
                   down,
                   magnification,
                   false,
                   8,
                   interleaved_passes,
                   column_passes,
                   device_commands::line_spacing_of_one_band,
                   bit_image,
                   device_commands::carriage_return_line_feed,
                   device_commands::carriage_return,
                   device_commands::feed_in_216ths,
                   {},
                   216,
                   band_spacing_units,
                   device_commands::normal_spacing_and_eject,
                   blank_columns_per_step,
                   spaces_per_step,
                   one_way ? device_commands::unidirectional_printing : std::string_view(),
                   one_way ? device_commands::bidirectional_printing : std::string_view(),
                   letter_paper,
                   device_commands::absolute_position,
                   columns_per_inch / common,
                   head_positions_per_inch / common,
                   {},
                   0,
                   nine_pin_dot_inches},
                  letter_paper);
}

// The 9-pin Epson family in single-density graphics: 60 dots per inch across, 72 down, 8 pins a pass, on a
// page image of 512 x 792 dots painted at 120.6 pixels per inch. ESC * 0 is single density.
inline constexpr device_description epson_9pin_60x72 = [] {
  device_description d = epson_9pin("60x72", "Epson 9-pin family 60/72-dpi matrix printer", 60.0, 72.0, 603,
                                    std::string_view("\x1b\x2a\x00", 3), 1, 1, 6, 1);
  d.painted_at_one_scale = true;
  d.head_position = {};  // every pass from the margin
  return d;
}();

// The other densities. Their default magnification is the legal one nearest to five times the dots per inch
// across, so that the TeX page prints at its true size. A space is a tenth of an inch: at 72 dots per inch
// that is no whole number of columns, so half an inch goes as five spaces.
inline constexpr device_description epson_9pin_72x72 =
    epson_9pin("72x72", "Epson 9-pin family 72/72-dpi matrix printer", 72.0, 72.0, 367,
               std::string_view("\x1b\x2a\x05", 3), 1, 1, 36, 5);
inline constexpr device_description epson_9pin_120x72 =
    epson_9pin("120x72", "Epson 9-pin family 120/72-dpi matrix printer", 120.0, 72.0, 600,
               std::string_view("\x1b\x2a\x01", 3), 1, 1, 12, 1);
inline constexpr device_description epson_9pin_240x72 =
    epson_9pin("240x72", "Epson 9-pin family 240/72-dpi matrix printer", 240.0, 72.0, 1200,
               std::string_view("\x1b\x2a\x03", 3), 1, 2, 24, 1, head_travel::one_way);
inline constexpr device_description epson_9pin_120x216 =
    epson_9pin("120x216", "Epson 9-pin family 120/216-dpi matrix printer", 120.0, 216.0, 600,
               std::string_view("\x1b\x2a\x01", 3), 3, 1, 12, 1);
inline constexpr device_description epson_9pin_240x216 =
    epson_9pin("240x216", "Epson 9-pin family 240/216-dpi matrix printer", 240.0, 216.0, 1200,
               std::string_view("\x1b\x2a\x03", 3), 3, 2, 24, 1, head_travel::one_way);

// A member of the 24-pin Epson LQ family (ESC/P2: the LQ-570, LQ-590II, LQ-690II, LQ-2090II and the printers
// that take their commands) on letter paper. Every pin prints graphics, a column of 24 dots in three bytes;
// ESC J moves the paper in 180ths of an inch and ESC 3 24 is a band of 24 rows at 180 down. At 360 down the
// two interleaved passes of a band are a 360th apart, which ESC J cannot move: every feed there sets the line
// spacing in 360ths (ESC +) and feeds a line. ESC ( C gives the form length in 360ths.
constexpr device_description epson_24pin(std::string_view switch_value, std::string_view name_text,
                                         double across, double down, std::int32_t magnification,
                                         std::string_view bit_image, int interleaved_passes,
                                         int column_passes, int blank_columns_per_step, head_travel travel) {
  device_description d = epson_9pin(switch_value, name_text, across, down, magnification, bit_image,
                                    interleaved_passes, column_passes, blank_columns_per_step, 1, travel);
  d.pins_per_pass = 3 * pins_per_column_byte;
  d.feed_units_per_inch = 180;
  if (interleaved_passes > 1) {
    d.feed = device_commands::line_spacing_in_360ths;
    d.feed_end = device_commands::line_feed;
    d.feed_units_per_inch = 360;
    d.line_feed_units = 0;
  }
  d.page_length = device_commands::page_length_in_units;
  d.page_length_units_per_inch = 360;
  d.dot_diameter_inches = twenty_four_pin_dot_inches;
  return on_paper(d, letter_paper);
}

// ESC * 39 is 180 dots per inch across, ESC * 40 360, at which the head cannot fire a pin in adjacent
// columns. A space is a tenth of an inch.
inline constexpr device_description epson_24pin_180x180 =
    epson_24pin("180x180", "Epson 24-pin family 180/180-dpi matrix printer", 180.0, 180.0, 913,
                std::string_view("\x1b\x2a\x27", 3), 1, 1, 18, head_travel::both_ways);
inline constexpr device_description epson_24pin_360x180 =
    epson_24pin("360x180", "Epson 24-pin family 360/180-dpi matrix printer", 360.0, 180.0, 1800,
                std::string_view("\x1b\x2a\x28", 3), 1, 2, 36, head_travel::one_way);
inline constexpr device_description epson_24pin_360x360 =
    epson_24pin("360x360", "Epson 24-pin family 360/360-dpi matrix printer", 360.0, 360.0, 1800,
                std::string_view("\x1b\x2a\x28", 3), 2, 2, 36, head_travel::one_way);

// Every device, the default first.
inline constexpr std::array<const device_description*, 9> epson_devices{
    &epson_9pin_60x72,   &epson_9pin_72x72,    &epson_9pin_120x72,   &epson_9pin_240x72,  &epson_9pin_120x216,
    &epson_9pin_240x216, &epson_24pin_180x180, &epson_24pin_360x180, &epson_24pin_360x360};

}  // namespace ninepin
