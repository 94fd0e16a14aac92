// What the run says while earlier pages are still being printed behind the interpreter. A page is written to
// the printout some pages after the interpreter has read it; what the interpreter says in the meantime is
// held back and said when the pages before it are written, so that every message, log entry and failure comes
// in the order of a run that writes each page before it reads the next.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console.h"

namespace ninepin {

using page_counters = std::array<std::int32_t, 10>;  // \count0..\count9

// One thing the run said while it was held back.
struct held_message {
  enum class kind : std::uint8_t { error_text, output_text, warning, fatal };
  kind what = kind::error_text;
  std::string text;
  page_counters counters{};  // warning, fatal: the TeX page counters when it was said
};

using held_messages = std::vector<held_message>;

// The run's console: passes text straight through, or while holding keeps it, with the warnings and fatal
// errors the reporters give it, until they are released. The printing sink alone starts and stops it, as its
// pages go on their way and are all written.
class message_hold final : public text_sink {
 public:
  explicit message_hold(text_sink& destination) : destination_(destination) {}

  void error_text(std::string_view text) override;
  void output_text(std::string_view text) override;

  // Where the text goes when it is not held.
  text_sink& destination() { return destination_; }
  bool holding() const { return holding_; }
  void start() { holding_ = true; }
  // Stops holding, and gives what was held since the last release.
  held_messages stop() {
    holding_ = false;
    return release();
  }
  // Keeps a warning or fatal error to be reported when what was held is said.
  void hold(held_message message) { held_.push_back(std::move(message)); }
  // What was held since the last release, in order; nothing is held after it.
  held_messages release() { return std::exchange(held_, {}); }

 private:
  text_sink& destination_;
  bool holding_ = false;
  held_messages held_;
};

}  // namespace ninepin
