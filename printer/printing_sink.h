// The page sink the program prints through: each page painted into a page image of the device's size, its
// drawings and figures with it, and printed at its end, at once or on worker threads while the interpreter
// reads on.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "figures/picture_source.h"
#include "page/halftone.h"
#include "page/page_image.h"
#include "page/page_recording.h"
#include "page/page_sink.h"
#include "page/postscript_page.h"
#include "page/tpic_drawing.h"
#include "page/turned_marks.h"
#include "printer/device.h"
#include "printer/epson.h"
#include "printer/page_bytes.h"
#include "printer/page_workers.h"

namespace ninepin {

class byte_sink;
struct run_context;
struct run_settings;

// A printout of fewer pages would wait for the threads to start rather than gain from them.
inline constexpr std::int32_t fewest_pages_for_threads = 3;

// The threads that print a printout of `pages` pages with the run's settings: 1 prints each page on the
// interpreter's thread as soon as it is read; more paint and make bytes on workers beside it.
int page_threads_for(const run_settings& settings, std::int32_t pages);

// Paints each page into a page image of the device's size and prints it at its end: at once, or on worker
// threads while the interpreter reads on, with what the run says held back until the pages before it are
// written.
class printing_sink final : public page_sink, private page_writer {
 public:
  // Figures and drawings come from `pictures`.
  printing_sink(run_context& run, const device_description& device, picture_source& pictures);
  ~printing_sink() override;

  // Before the pages of a DVI file: the image (allocated once) and where its pages go.
  void direct_output_to(byte_sink& output);
  // The paper the DVI file prints on: the image sized to cover it (a new one only for a new size), then the
  // printout's first commands. `pages` is how many pages are to be printed.
  void begin_printout(const paper_description& paper, std::int32_t pages = 1);

  void begin_page(const page_counters& counters) override;
  bool character(const character_raster& character, std::int16_t hh, std::int16_t vv) override;
  void rule(std::int16_t hh, std::int16_t vv, std::int16_t width, std::int16_t height) override;
  void special(const special_event& event) override;
  void end_page() override;
  // After the last page: the pages still on their way written, then the printer's settings given back.
  void end_printout() override;
  // Writes every page still on its way, then says what the run said after the last of them: also after the
  // interpreter's thread ended the run, whose end is then said. Where a page cannot be written the run ends
  // there, and what was read after it is dropped.
  void write_pages_on_their_way();

  const page_image& image() const { return image_; }
  const device_description& device() const { return device_; }

 private:
  void start_workers(int threads);
  void add(const paint_step& step) {
    if (recording_pages_)
      recording_.steps.push_back(step);
    else
      apply_step(image_, step, tone_);
  }
  // A picture painted with the page, its top left pixel at column x, bitmap row y; kept while the page waits
  // for a painter.
  void add_picture(std::shared_ptr<const grey_picture> picture, int x, int y);
  // Whether a character whose raster ends left of `right_edge`, its reference point at (hh, vv), is on the
  // page.
  bool fits_on_page(int right_edge, std::int16_t hh, std::int16_t vv) const {
    return static_cast<std::uint16_t>(right_edge) <= image_.columns && hh >= 0 && vv >= 0 &&
           vv <= image_.rows;
  }
  void hand_page_over();
  // Where a mark's lowest row and rightmost column land on the page (from its top left corner, in dots),
  // painted or not.
  void note_extent(int right_column, int bottom_row);
  // A mark that a turn moved, painted as a picture of its own pixels; false where none of it is on the page.
  bool add_turned(turned_mark mark);
  // Once the page is read: a warning where its ink ran past the paper's right edge or below its foot.
  void warn_of_ink_beyond_paper() const;
  // On the writing thread: what was said before the page, then the page.
  void write_page(page_job& job) override;

  // A character or rule set after the page's first PostScript drawing: where the PostScript has moved it is
  // known once the page's program has run.
  struct held_mark {
    raster_view raster;         // a character's; none for a rule
    int left = 0, top = 0;      // its top left corner on the page, from the page's top
    int width = 0, height = 0;  // a rule's
    grey_level colour = black;
    std::size_t stretch = 0;  // the pieces of PostScript before it
    bool fits = true;         // on the page where it stands
    bool turned = false;      // turned by the turns in force, or landscape, as `turn` says
    pixel_turn turn{std::vector<page_turn>{}};
  };
  void hold(held_mark mark);
  // Paints the mark moved by the matrix of its stretch; as it would be painted without PostScript where there
  // is none.
  void paint_held(const held_mark& mark, const std::optional<page_matrix>& moved);
  // A special that the page's PostScript, or the document's, is made of, or that draws in tpic.
  void take_drawing(const special_event& event, grey_level colour_before);
  // Whether what is said once a run is yet to be said, as it will be.
  bool first_time(const std::string& what);
  // At the page's end, where it has PostScript that draws: the drawing painted, then the marks held.
  void draw_postscript();
  // The prologues the page's program reads, in order; none where dvips's own cannot be found.
  std::optional<std::vector<std::string_view>> prologues();
  void warn_of_failures(const program_report& report);

  run_context& run_;
  const device_description& base_device_;  // on letter paper
  device_description device_;              // on the DVI file's paper
  page_image image_;                       // the page, where pages are painted as they are read
  page_bytes bytes_;                       // its bytes
  byte_sink* output_ = nullptr;
  grey_level colour_ = black;  // what characters and rules are painted in
  picture_source& figures_;
  grey_level background_ = white;  // the paper's colour, from the page that set it on
  halftone tone_;                  // the greys, for the device's dots
  // The workers, started at the first printout that is worth them and kept for the run; used by this
  // printout while `recording_pages_`.
  std::unique_ptr<page_workers> workers_;
  bool recording_pages_ = false;
  page_recording recording_;  // the page being read, while recording_pages_
  int rightmost_ink_ = -1;    // the page's rightmost column of ink, and its lowest row, from the top
  int lowest_ink_ = -1;
  std::vector<page_turn> turns_;  // the turns in force, as the last special left them
  // \special{landscape}, from where it was met to the end of the printout, in the page's pixels per inch.
  bool landscape_ = false;
  double landscape_across_ = 0, landscape_down_ = 0;
  // The turn of a mark set now: the turns in force, then the page's onto the paper in landscape.
  pixel_turn current_turn() const;
  // The page's PostScript; the marks set after its first drawing, held until it is drawn.
  postscript_page postscript_;
  std::vector<held_mark> held_;
  std::string dvi_directory_;  // where the page's DVI file is: prologues are looked for beside it
  double postscript_across_ = 0, postscript_down_ = 0;  // the page's pixels per inch
  // The document's header files and definitions, each once, in the order met.
  std::vector<std::string> header_files_;
  std::vector<std::string> definitions_;
  std::set<std::string> postscript_warned_;  // what is said once a run
  tpic_drawing tpic_;                        // the page's tpic graphics
};

}  // namespace ninepin
