// A picture source that starts no program: every figure is the picture it is given, and a page's PostScript
// is taken down and drawn as the picture it is given, so that a test of the printing sink needs no
// Ghostscript.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "figures/picture_source.h"

namespace ninepin::testing {

struct stand_in_pictures final : picture_source {
  std::optional<rendered_figure> figure;  // what each figure special gets
  std::optional<drawn_page> drawing;      // what each page's PostScript gets
  std::optional<std::string> prologue = "% a prologue\n";
  std::vector<std::string> programs;  // the pages' programs, in the order they were asked for

  std::optional<rendered_figure> place(const special_event&, std::int16_t, std::int16_t, int) override {
    return figure;
  }
  std::optional<drawn_page> draw_page(const std::string& program, int, int, double, double) override {
    programs.push_back(program);
    return drawing;
  }
  const std::optional<std::string>& prologue_text(const std::string&, std::string_view) override {
    return prologue;
  }
};

}  // namespace ninepin::testing
