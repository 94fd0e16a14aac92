/*
 * Turns a document's characters, rules and specials into printer bytes, one page at a time. Marks
 * become steps for a page image, which is painted on this thread or, in a long enough printout,
 * recorded and handed to worker threads. Once a page has a PostScript drawing, its later
 * characters and rules are held back until end_page, because Ghostscript's report may move them.
 * The calls go direct_output_to, begin_printout, then begin_page, marks and end_page for the
 * pages, then end_printout. Colour, background and landscape outlast a page, while turns, held
 * marks and the ink extent start afresh on the next.
 */
#include "printer/printing_sink.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "core/arithmetic.h"
#include "core/messages.h"
#include "core/run_context.h"
#include "page/shading.h"
#include "platform/stream.h"

namespace ninepin {

// A result of 1 means no workers: begin_printout records pages for them from 2 up. A short
// document gets 1 even where the settings ask for more, and a setting of zero or less leaves the
// choice to the processor count.
int page_threads_for(const run_settings& settings, std::int32_t pages) {
  if (pages < fewest_pages_for_threads) return 1;
  if (settings.page_threads > 0) return std::min(settings.page_threads, most_page_threads);
  // Past a few workers the interpreter's own thread is the bound, and each more page in flight costs a page
  // image.
  constexpr int most_by_default = 8;
  // hardware_concurrency may give 0 when the count is unknown, which the clamp turns into 1, so
  // the pages are painted on this thread. A count of 4 stays 4, and 16 becomes 8.
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, most_by_default);
}

printing_sink::printing_sink(run_context& run, const device_description& device, picture_source& pictures)
    : run_(run), base_device_(device), device_(device), figures_(pictures), tone_(halftone_for(device)) {}

printing_sink::~printing_sink() = default;

// Must come before begin_printout, which writes through output_. Just the address is kept, so the
// sink given here has to live until the last page is written. Colour and background are reset here
// and not in begin_page, as they carry over from page to page.
void printing_sink::direct_output_to(byte_sink& output) {
  allocate_page_image(run_, image_, device_.rows, device_.columns);
  output_ = &output;
  colour_ = black;
  background_ = white;
  if (run_.settings.run_length_encoding && !run_.settings.quiet)
    run_.console.error_text("[Run-length encoding of output file]\r\n");
}

void printing_sink::begin_printout(const paper_description& paper, std::int32_t pages) {
  // Worked out from the base device, not from device_, so that the paper of an earlier printout
  // leaves no trace in this one.
  device_ = on_paper(base_device_, paper);
  // Landscape, header files and definitions last from the special that brings them to the end of
  // the printout, so this is where they are forgotten.
  landscape_ = false;
  header_files_.clear();
  definitions_.clear();
  allocate_page_image(run_, image_, device_.rows, device_.columns);
  const int threads = page_threads_for(run_.settings, pages);
  recording_pages_ = threads > 1;
  if (recording_pages_) start_workers(threads);
  // Written straight from this thread, which is in order because no page has been handed over yet
  // and the writer has nothing to write.
  const std::string start = form_length_command(device_, paper) +
                            std::string(travel_commands(device_, run_.settings.bidirectional).start);
  if (!start.empty()) output_->write(as_bytes(start));
}

// With 8 threads there are 7 painters and 9 jobs; with 2 threads, 1 painter and 3 jobs. The
// workers are made for the first printout that needs them and kept, so a later call sets up just
// their images.
void printing_sink::start_workers(int threads) {
  // The interpreter's thread counts among the threads and the writer, which mostly waits on the system, does
  // not. Two pages more than the painters keep every painter busy while the oldest page is written.
  const int painters = std::max(1, threads - 1);
  if (!workers_)
    workers_ = std::make_unique<page_workers>(painters, painters + 2, static_cast<page_writer&>(*this));
  // Reallocating these images needs idle workers. The wait in end_printout is what ensures that no
  // painter or writer still holds a job of the printout before.
  for (page_job& job : workers_->jobs()) allocate_page_image(run_, job.image, device_.rows, device_.columns);
}

void printing_sink::end_printout() {
  // The wait comes first because the writing thread uses the same output: an end command sent
  // earlier could land among the pages' bytes.
  write_pages_on_their_way();
  const std::string_view end = travel_commands(device_, run_.settings.bidirectional).end;
  if (!end.empty()) output_->write(as_bytes(end));
}

void printing_sink::begin_page(const page_counters&) {
  // With -1 for no ink, an empty page reckons 0 columns and 0 rows used, and so gives no warning.
  rightmost_ink_ = lowest_ink_ = -1;
  turns_.clear();
  postscript_.begin(colour_);
  held_.clear();
  tpic_.begin_page(image_.columns, image_.rows);
  // A recorded page is painted into its job's image. Here image_ then serves for its dimensions
  // alone and needs no clearing.
  if (recording_pages_) {
    recording_.steps.clear();
    recording_.pictures.clear();
  } else {
    clear_bitmap(image_);
  }
}

namespace {

// The grey a turned mark is painted in: solid where it would be painted solid unturned.
std::uint8_t turned_level(grey_level colour) {
  return colour < middle_grey ? 0 : static_cast<std::uint8_t>(std::lround(colour * 254));
}

}  // namespace

// The extent is noted before the empty picture is turned away, so a mark turned right off the page
// still counts in the warning about ink beyond the paper. False tells the caller that nothing was
// painted.
bool printing_sink::add_turned(turned_mark mark) {
  note_extent(mark.rightmost, mark.lowest);
  const grey_picture& picture = mark.picture;
  if (picture.width == 0 || picture.height == 0) return false;
  add_picture(std::make_shared<const grey_picture>(std::move(mark.picture)), mark.left,
              image_.rows - mark.top);
  return true;
}

void printing_sink::add_picture(std::shared_ptr<const grey_picture> picture, int x, int y) {
  add(picture_step(*picture, x, y));
  // A recorded step is painted after this call has returned, so the recording shares ownership of
  // the picture until a painter is done with it. The pointer is moved last, since the step is made
  // from what it points to.
  if (recording_pages_) recording_.pictures.push_back(std::move(picture));
}

// Returns false for a character that is off the page. On a page with a drawing the answer is given
// at once from the unmoved position, though the character itself is painted in end_page.
bool printing_sink::character(const character_raster& character, std::int16_t hh, std::int16_t vv) {
  const char_metrics& ch = character.metrics();
  const std::int16_t reference_y = wrap16(image_.rows - vv);
  if (postscript_.draws()) {
    const bool fits = fits_on_page(hh - ch.xoffp + ch.wp, hh, vv);
    // Fetched as it would be without PostScript: a character off the page is not, unless turned.
    const std::optional<character_raster::placed> painted =
        fits || !turns_.empty() || landscape_ ? character.fetch(hh, reference_y) : std::nullopt;
    if (painted) {
      held_mark mark;
      mark.raster = painted->raster;
      mark.left = hh - painted->xoffp;
      mark.top = vv - painted->yoffp;
      mark.fits = fits;
      hold(mark);
    }
    return fits;
  }
  if (!turns_.empty() || landscape_) {
    const std::optional<character_raster::placed> painted = character.fetch(hh, reference_y);
    // Having no raster to paint is not the same as being off the page, so the answer is still
    // true, as in the unturned case below.
    if (!painted) return true;
    return add_turned(turn_raster(painted->raster, hh - painted->xoffp, vv - painted->yoffp, current_turn(),
                                  turned_level(colour_), {image_.columns, image_.rows}));
  }
  // The right edge of the raster, not of the advance, must be on the page: a character whose pixels fit is
  // painted even when the escapement after it reaches past the edge.
  const int right_edge = hh - ch.xoffp + ch.wp;
  // The last painted column is one before the right edge: hh 100, xoffp 2 and wp 20 give edge 118
  // and column 117. Rows count from 0 while the reference point is on row vv - 1, hence the 2: vv
  // 50, yoffp 30 and hp 31 give row 49. Noted before the fit is tested, so that a character left
  // out is still warned about.
  if (ch.wp > 0 && ch.hp > 0) note_extent(right_edge - 1, vv - ch.yoffp + ch.hp - 2);
  if (!fits_on_page(right_edge, hh, vv)) return false;
  if (const std::optional<character_raster::placed> painted = character.fetch(hh, reference_y))
    add(character_step(painted->raster, hh - painted->xoffp, reference_y + painted->yoffp, colour_));
  return true;
}

// The position is the rule's bottom left corner and vv is the row just below it: vv 100 with
// height 3 covers rows 97 to 99. A held or turned mark is kept by its top edge instead, here 97.
void printing_sink::rule(std::int16_t hh, std::int16_t vv, std::int16_t width, std::int16_t height) {
  if (postscript_.draws()) {
    if (width <= 0 || height <= 0) return;
    held_mark mark;
    mark.left = hh;
    mark.top = vv - height;
    mark.width = width;
    mark.height = height;
    hold(mark);
    return;
  }
  if (!turns_.empty() || landscape_) {
    if (width <= 0 || height <= 0) return;
    add_turned(turn_rectangle(width, height, hh, vv - height, current_turn(), turned_level(colour_),
                              {image_.columns, image_.rows}));
    return;
  }
  if (width > 0 && height > 0) note_extent(hh + width - 1, vv - 1);
  add(rule_step(hh, wrap16(image_.rows - vv), width, height, colour_));
}

void printing_sink::note_extent(int right_column, int bottom_row) {
  rightmost_ink_ = std::max(rightmost_ink_, right_column);
  lowest_ink_ = std::max(lowest_ink_, bottom_row);
}

// The extents are the last inked column and row, so 1 is added to compare them with counts. Column
// 1449 on a paper of 1440 columns is 10 dots over, which at 120 dots an inch is said as 0.08 in.
void printing_sink::warn_of_ink_beyond_paper() const {
  if (device_.painted_at_one_scale) return;
  const int columns = columns_on_paper(device_, device_.paper), rows = rows_on_paper(device_, device_.paper);
  const double past_edge = (rightmost_ink_ + 1 - columns) / device_.dots_per_inch_across;
  const double below_foot = (lowest_ink_ + 1 - rows) / device_.dots_per_inch_down;
  // A dot past the edge is said as a hundredth of an inch at least.
  const auto inches_past = [](double inches) { return std::max(inches, 0.01); };
  std::string where;
  if (past_edge > 0) where = format_text("%.2f in past the right edge", inches_past(past_edge));
  if (below_foot > 0)
    where += (where.empty() ? "" : " and ") + format_text("%.2f in below the foot", inches_past(below_foot));
  if (where.empty()) return;
  const paper_description& paper = device_.paper;
  report_warning(run_, format_text("prtpage():  Ink of this page runs %s of the %.2f x %.2f in the printer "
                                   "prints on: that ink is left out",
                                   where.c_str(), std::min(paper.width_inches, carriage_inches(paper)),
                                   paper.length_inches));
}

// Landscape comes after the turns in force, since it lays the finished page onto the paper. It
// goes by the paper's columns, which need not be the image's.
pixel_turn printing_sink::current_turn() const {
  pixel_turn turn(turns_);
  if (landscape_)
    turn.then_landscape(columns_on_paper(device_, device_.paper), landscape_across_, landscape_down_);
  return turn;
}

void printing_sink::special(const special_event& event) {
  // Called before colour_ changes, because it compares the event's colour with the old one to see
  // whether the drawing program has to be told of a new colour.
  take_drawing(event, colour_);
  colour_ = event.colour;
  turns_ = event.turns;
  // The first landscape special of a printout settles the scale; later ones change nothing.
  if (event.landscape && !landscape_) {
    landscape_ = true;
    landscape_across_ = event.pixels_per_inch_across;
    landscape_down_ = event.pixels_per_inch_down;
  }
  if (event.special.kind == special_kind::background) background_ = event.special.grey;
  if (event.special.kind != special_kind::figure) return;
  // A figure is added at once even on a page with PostScript, so the page's drawing and its held
  // marks are added after it.
  const std::optional<rendered_figure> figure =
      figures_.place(event, image_.rows, image_.columns, columns_on_paper(device_, device_.paper));
  if (!figure) return;
  note_extent(figure->left + figure->picture->width - 1, figure->top + figure->picture->height - 2);
  add_picture(figure->picture, figure->left, image_.rows - figure->top);
}

void printing_sink::end_page() {
  // Comes before the warning below because painting the held marks is what notes their extent.
  if (postscript_.draws()) draw_postscript();
  if (std::shared_ptr<const grey_picture> drawing = tpic_.drawing())
    add_picture(std::move(drawing), 0, image_.rows - 1);
  // Has to come before the page is handed over: the messages held so far leave with it, and a
  // later warning would go out with the next page.
  warn_of_ink_beyond_paper();
  if (recording_pages_) {
    recording_.background = background_;
    hand_page_over();
    return;
  }
  // The order matters: the background is shaded first and the clipping then clears what lies
  // beyond the paper, background included. Clipping first would leave the shading there to be
  // printed.
  shade_background(image_, background_, tone_);
  clip_to_paper(device_, image_);
  encode_page_image(device_, run_.settings.run_length_encoding, image_, bytes_);
  write_page_bytes(run_, bytes_, *output_, current_page_counters(run_));
}

// Colour and turn are copied now, as later specials change them before the mark is painted. The
// stretch is the number of drawing pieces so far: a mark set after two pieces is in stretch 2 and
// takes whatever matrix is reported for it.
void printing_sink::hold(held_mark mark) {
  mark.colour = colour_;
  mark.stretch = postscript_.pieces();
  mark.turned = !turns_.empty() || landscape_;
  if (mark.turned) mark.turn = current_turn();
  held_.push_back(mark);
}

// A reported matrix replaces the mark's own turn entirely. Without one the mark is painted as it
// would have been on a page without PostScript.
void printing_sink::paint_held(const held_mark& mark, const std::optional<page_matrix>& moved) {
  const bool character = mark.raster.words != nullptr;
  const pixel_turn turn = moved ? pixel_turn::of_matrix(*moved) : mark.turn;
  int across = 0, down = 0;
  // A matrix that merely shifts keeps the plain raster or rule, moved by across and down. Both
  // stay 0 for a mark that is neither moved nor turned.
  if (moved ? turn.moves_only(across, down) : !mark.turned) {
    const int left = mark.left + across, top = mark.top + down;
    const int width = character ? mark.raster.wp : mark.width,
              height = character ? mark.raster.hp : mark.height;
    // A character's extent is counted from the row of its reference point, a rule's from its bottom edge.
    if (width > 0 && height > 0) note_extent(left + width - 1, top + height - (character ? 2 : 1));
    // Whether the mark fitted was judged at its unmoved position, so that counts only when it has
    // not been moved: a matrix may bring a mark from outside onto the page.
    if (!moved && !mark.fits) return;
    // The same row as in character(): with 1000 rows, vv 50 and yoffp 30, the top is 20 and 1000 -
    // 20 equals 950 + 30.
    if (character)
      add(character_step(mark.raster, left, image_.rows - top, mark.colour));
    else
      add(rule_step(static_cast<std::int16_t>(left), wrap16(image_.rows - top - height),
                    static_cast<std::int16_t>(width), static_cast<std::int16_t>(height), mark.colour));
    return;
  }
  if (turn.flattens()) return;
  const page_bounds page{image_.columns, image_.rows};
  add_turned(character ? turn_raster(mark.raster, mark.left, mark.top, turn, turned_level(mark.colour), page)
                       : turn_rectangle(mark.width, mark.height, mark.left, mark.top, turn,
                                        turned_level(mark.colour), page));
}

// One set serves all these warnings, so their keys must differ from one another. begin_printout
// does not empty it, so a warning is given once for the life of the sink.
bool printing_sink::first_time(const std::string& what) {
  return postscript_warned_.insert(what).second;
}

void printing_sink::take_drawing(const special_event& event, grey_level colour_before) {
  const parsed_special& special = event.special;
  if (event.colour != colour_before) postscript_.add_colour(event.colour);
  // Keeps the order of first appearance, which matters because a later text may build on an
  // earlier one.
  const auto keep_once = [](std::vector<std::string>& kept, const std::string& text) {
    if (std::find(kept.begin(), kept.end(), text) == kept.end()) kept.push_back(text);
  };
  switch (special.kind) {
    case special_kind::postscript_header:
      keep_once(header_files_, special.code);
      return;
    case special_kind::postscript_definitions:
      keep_once(definitions_, special.code);
      return;
    case special_kind::postscript:
      // The page's first drawing says where the page is and at what pixels per inch: all of its pieces do.
      if (!postscript_.draws()) {
        dvi_directory_ = event.dvi_directory;
        postscript_across_ = event.pixels_per_inch_across;
        postscript_down_ = event.pixels_per_inch_down;
      }
      // Rotations join the same sequence of pieces as the PostScript, so that their order among
      // the drawings is kept, but they do not set the page's directory or scale.
      [[fallthrough]];
    case special_kind::rotation_begin:
    case special_kind::rotation_end:
      postscript_.add(special, event.at);
      return;
    case special_kind::tpic:
      if (tpic_.carry_out(special.tpic, event.at, event.pixels_per_inch_across, event.pixels_per_inch_down) ==
              tpic_drawing::outcome::points_left_out &&
          first_time("pa"))
        report_warning(run_,
                       format_text("special():  TeX \\special{pa} not carried out: a path has more than "
                                   "%zu points, and those after them are left out",
                                   most_tpic_path_points));
      return;
    default:
      return;
  }
}

// Without either of dvips's own prologues there is no result and the page's drawings are left out,
// whereas a missing header of the document costs a warning and the rest goes on. The views do not
// own their text, which must stay in place until page_program has used it.
std::optional<std::vector<std::string_view>> printing_sink::prologues() {
  std::vector<std::string_view> texts;
  for (const char* own : {"tex.pro", "special.pro"}) {
    const std::optional<std::string>& text = figures_.prologue_text(own, dvi_directory_);
    if (text) {
      texts.push_back(*text);
      continue;
    }
    if (first_time(own))
      report_warning(run_, format_text("special():  PostScript drawings are left out: dvips's prologue %s is "
                                       "found neither beside the DVI file, nor here, nor by kpsewhich (on "
                                       "Debian: apt-get install texlive-base)",
                                       own));
    return std::nullopt;
  }
  // dvips's own first, then the document's: these may build on special.pro's definitions.
  for (const std::string& name : header_files_) {
    const std::optional<std::string>& text = figures_.prologue_text(name, dvi_directory_);
    if (text)
      texts.push_back(*text);
    else if (first_time("header=" + name))
      report_warning(run_,
                     format_text("special():  TeX \\special{header=%s} not carried out: the file is found "
                                 "neither beside the DVI file, nor here, nor by kpsewhich",
                                 shown_name(name).c_str()));
  }
  return texts;
}

// The held marks are painted whatever happens: if a prologue is missing or Ghostscript gives no
// page, there is no report and they stay at their own places.
void printing_sink::draw_postscript() {
  std::optional<program_report> report;
  if (const std::optional<std::vector<std::string_view>> texts = prologues()) {
    postscript_setup setup;
    setup.prologues = *texts;
    setup.definitions.assign(definitions_.begin(), definitions_.end());
    setup.pixels_per_inch_across = postscript_across_;
    setup.pixels_per_inch_down = postscript_down_;
    setup.columns = image_.columns;
    setup.rows = image_.rows;
    if (landscape_) {
      pixel_turn onto(std::vector<page_turn>{});
      onto.then_landscape(columns_on_paper(device_, device_.paper), landscape_across_, landscape_down_);
      setup.onto_paper = onto.matrix();
    }
    // Stretches run from 0 to the number of pieces, so 3 pieces need 4 entries. Those without a
    // held mark are not asked for, as nobody would use their matrix.
    std::vector<bool> wanted(postscript_.pieces() + 1, false);
    for (const held_mark& mark : held_) wanted[mark.stretch] = true;
    const std::string program = page_program(postscript_, setup, wanted);
    if (const std::optional<drawn_page> drawn =
            figures_.draw_page(program, image_.columns, image_.rows, postscript_across_, postscript_down_)) {
      // Added before the held marks, so that characters and rules go on after the drawing. Row
      // rows - 1 is the top one, image rows being counted from the foot.
      add_picture(drawn->picture, 0, image_.rows - 1);
      report = read_program_report(drawn->said, postscript_.pieces() + 1);
      warn_of_failures(*report);
    }
  }
  for (const held_mark& mark : held_)
    paint_held(mark, report ? report->stretches[mark.stretch] : std::nullopt);
}

void printing_sink::warn_of_failures(const program_report& report) {
  for (const program_report::failure& failure : report.failures) {
    // The piece number is read back from what Ghostscript said, so it is checked before it is used
    // as an index.
    if (failure.piece >= postscript_.pieces()) continue;
    const postscript_page::piece& piece = postscript_.all()[failure.piece];
    if (!first_time(piece.word + "\n" + failure.error)) continue;
    report_warning(run_, format_text("special():  TeX \\special{%s} not carried out: Ghostscript stopped at "
                                     "the error %s in it, and went on after it",
                                     shown_name(postscript_.shown(failure.piece)).c_str(),
                                     shown_name(failure.error).c_str()));
  }
}

void printing_sink::hand_page_over() {
  // May wait for a free job, and throws here if writing an earlier page failed, before anything of
  // this page is handed over.
  page_job& job = workers_->next_job();
  // Copied in one go rather than swapped: the steps are written where only this thread reads, and the copy
  // into memory a painter has read keeps many stores in flight where the steps one by one would wait on each.
  job.recording.steps.assign(recording_.steps.begin(), recording_.steps.end());
  job.recording.background = recording_.background;
  job.recording.pictures.assign(recording_.pictures.begin(), recording_.pictures.end());
  // Takes the messages held up to now, so that the writer says them just before this page; holding
  // starts again below for the next one.
  job.said_before = run_.held_back.release();
  job.counters = current_page_counters(run_);
  // The job points to this object's device and greys, so neither may change while pages are on
  // their way. begin_printout can replace device_ because end_printout has waited.
  job.device = &device_;
  job.tone = &tone_;
  job.run_length_encoding = run_.settings.run_length_encoding;
  workers_->hand_over();
  run_.held_back.start();
}

// Runs on the writing thread. The interpreter's thread uses output_ itself just before the first
// page is handed over and after the last is written, so the two do not mix their bytes.
void printing_sink::write_page(page_job& job) {
  say_held(run_, job.said_before);
  write_page_bytes(run_, job.bytes, *output_, job.counters);
}

void printing_sink::write_pages_on_their_way() {
  // Workers kept from an earlier printout may have nothing on its way, and then the wait returns
  // at once.
  if (!workers_) return;
  try {
    workers_->wait_until_written();
  } catch (...) {
    // A page could not be written, and the run ends there: what was read after it is never printed, and
    // what was said of it is never said.
    workers_->drop_all();
    run_.held_back.stop();
    throw;
  }
  // What is still held was said after the last page was handed over, so it can be said now that
  // all the pages are written.
  say_held(run_, run_.held_back.stop());
}

}  // namespace ninepin
