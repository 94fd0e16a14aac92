// Unit tests start from the state that a run has before its first DVI file.
#pragma once

#include "driver/messages.h"
#include "driver/options.h"
#include "driver/settings.h"
#include "fonts/font_files.h"
#include "fonts/font_search.h"
#include "fonts/font_table.h"
#include "fonts/raster.h"

namespace ninepin::testing {

// Defaults, the magnification family, no messages or log, substitution on, no fonts and no open font files.
inline void reset_translator_state() {
  init_defaults();
  build_magnification_family();
  reset_messages();
  reset_substitution();
  reset_font_table();
  reset_font_files();
  rasters = raster_state{};
}

}  // namespace ninepin::testing
