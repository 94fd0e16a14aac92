#include "dvi/special_handling.h"

#include "core/messages.h"
#include "core/run_context.h"
#include "dvi/document.h"
#include "dvi/first_page_specials.h"
#include "dvi/page_interpreter.h"

namespace ninepin {

namespace {

// Warns about the first of its kind in this file and counts the rest.
void note_special(page_interpreter& interpreter, const std::string& text, const parsed_special& special) {
  special_record& record = interpreter.doc.specials;
  const auto [known, first] =
      record.warned_at.try_emplace(special.word + '\0' + special.reason, record.warned.size());
  if (!first) {
    ++record.warned[known->second].count;
    return;
  }
  record.warned.push_back({special.word, special.reason, 1});
  if (special.reason.empty())
    report_warning(interpreter.run,
                   format_text("special():  TeX \\special{%s} not implemented in this driver",
                               shown_name(text).c_str()));
  else
    report_warning(interpreter.run, format_text("special():  TeX \\special{%s} not carried out: %s",
                                                shown_name(text).c_str(), special.reason.c_str()));
}

// The word is kept, so note_special can still group the special with others like it.
parsed_special unmatched(const parsed_special& special, const char* what) {
  parsed_special s = special;
  s.kind = special_kind::broken;
  s.reason = what;
  return s;
}

// The colour and turn specials change the graphics state; false for one that ends what was never begun.
bool change_graphics(graphics_state& graphics, const parsed_special& special, const special_position& at) {
  switch (special.kind) {
    case special_kind::colour_push:
      graphics.colours.push_back(special.grey);
      return true;
    // An empty stack is left untouched and reported through the result, since pop_back on an empty
    // vector is undefined.
    case special_kind::colour_pop:
      if (graphics.colours.empty()) return false;
      graphics.colours.pop_back();
      return true;
    case special_kind::colour_set:
      // With nothing pushed there is no last entry to replace, so the colour becomes the first
      // one.
      if (graphics.colours.empty())
        graphics.colours.push_back(special.grey);
      else
        graphics.colours.back() = special.grey;
      return true;
    case special_kind::rotation_begin:
      // The turn keeps the position where it began along with its angle.
      graphics.turns.push_back({special.angle, at});
      return true;
    case special_kind::rotation_end:
      if (graphics.turns.empty()) return false;
      graphics.turns.pop_back();
      return true;
    default:
      return true;
  }
}

// A file whose first page names its paper is printed upright, as dvips prints it: it ignores landscape then.
bool names_its_paper(document& doc) {
  for (const std::string& text : first_page_specials(doc))
    if (parse_special(text).kind == special_kind::paper_size) return true;
  return false;
}

// DVI units per inch, from the units the file's preamble gives (a numerator and denominator of 10^-7 m).
double dvi_units_per_inch(const postamble_state& post) {
  // An inch is 254000 units of 10^-7 m. With TeX's usual num 25400000 and den 473628672 this gives
  // 4736286.72 DVI units. A num of 0 gives 0 instead of a division by zero.
  return post.scale.num == 0 ? 0.0 : 254000.0 * post.scale.den / post.scale.num;
}

void hand_to_sink(page_interpreter& interpreter, const parsed_special& special, const special_position& at) {
  const page_geometry& geometry = interpreter.doc.geometry;
  const double units = dvi_units_per_inch(interpreter.doc.postamble);
  interpreter.sink.special({special, at, interpreter.graphics.colour(), interpreter.graphics.turns,
                            geometry.pixels_per_dvi_unit_across * units,
                            geometry.pixels_per_dvi_unit_down * units, interpreter.doc.dvi_names.directory,
                            interpreter.doc.specials.landscape});
}

void turn_to_landscape(page_interpreter& interpreter, const parsed_special& special,
                       const special_position& at) {
  special_record& record = interpreter.doc.specials;
  if (!record.landscape && !record.landscape_refused) {
    record.landscape_refused = names_its_paper(interpreter.doc);
    if (record.landscape_refused)
      report_warning(interpreter.run,
                     "special():  TeX \\special{landscape} not carried out: the file names its "
                     "paper in a papersize special, and is printed upright, as dvips prints it");
    else
      record.landscape = true;
  }
  if (record.landscape) hand_to_sink(interpreter, special, at);
}

bool is_prologue(special_kind kind) {
  return kind == special_kind::postscript_header || kind == special_kind::postscript_definitions;
}

// Before the document's first PostScript: the prologues its first page names (where LaTeX puts them), in
// case that page is not among those printed; the sink keeps each once.
void hand_first_page_prologues(page_interpreter& interpreter, const special_position& at) {
  special_record& record = interpreter.doc.specials;
  if (record.first_page_prologues_handed) return;
  record.first_page_prologues_handed = true;
  for (const std::string& text : first_page_specials(interpreter.doc)) {
    const parsed_special special = parse_special(text);
    if (is_prologue(special.kind)) hand_to_sink(interpreter, special, at);
  }
}

}  // namespace

void carry_out_special(page_interpreter& interpreter, const std::string& text) {
  parsed_special special = parse_special(text);
  const position_state& p = interpreter.page.position;
  const special_position at{p.h, p.v, p.hh, p.vv};
  if (!change_graphics(interpreter.graphics, special, at))
    special = unmatched(
        special, special.kind == special_kind::colour_pop ? "no colour was pushed" : "no turn was begun");
  switch (special.kind) {
    case special_kind::unknown:
    case special_kind::broken:
      note_special(interpreter, text, special);
      return;
    case special_kind::accepted:
    case special_kind::paper_size:  // read ahead of the first page, where it chooses the paper
      return;
    case special_kind::landscape:
      turn_to_landscape(interpreter, special, at);
      return;
    case special_kind::postscript:
      hand_first_page_prologues(interpreter, at);
      hand_to_sink(interpreter, special, at);
      return;
    default:
      hand_to_sink(interpreter, special, at);
  }
}

void report_special_counts(run_context& run, const special_record& record) {
  for (const warned_special& w : record.warned)
    if (w.count > 1)
      report_warning(
          run, format_text("special():  %ld TeX \\special{%s ...} in this file, only the first reported",
                           w.count, shown_name(w.word).c_str()));
}

}  // namespace ninepin
