// The Epson bit-image stream: the page image sent band by band, one pass of the print head each, and what
// the device's paper and dots ask of a page image before it is sent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/message_hold.h"
#include "page/halftone.h"
#include "page/page_image.h"
#include "printer/device.h"
#include "printer/page_bytes.h"

namespace ninepin {

class byte_sink;
struct run_context;
struct run_settings;

// The page image as one page of the device.
void encode_page_image(const device_description& device, bool run_length_encoding, const page_image& image,
                       page_bytes& out);
// Sends the page in its writes and pushes it out. A page that cannot be written ends the run, said at once
// with the page's counters, whether the run's messages are held back or not: the writing thread calls it too.
void write_page_bytes(run_context& run, const page_bytes& page, byte_sink& output,
                      const page_counters& counters);
// Both: writes the page image as one page of the device.
void print_page_image(run_context& run, const device_description& device, const page_image& image,
                      byte_sink& output);

// What tells the printer the length of the paper's form at the start of a printout: nothing for the 11
// inches it is usually left at, ESC C 0 n for other whole inches, otherwise a line spacing and ESC C n in
// lines of it, the nearest to the length that the two bytes can give.
std::string form_length_command(const paper_description& paper);
// The same for the device's printer: a 24-pin one is told the length, 11 inches too, in its own units (ESC (
// C), the nearest they give; the command also shows a reader of the printout that it is for a 24-pin head.
std::string form_length_command(const device_description& device, const paper_description& paper);

// The halftone for the device's dots.
halftone halftone_for(const device_description& device);
// Clears what the page image holds beyond the device's paper; the original device prints the whole image.
void clip_to_paper(const device_description& device, page_image& image);

}  // namespace ninepin
