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
// errors the reporters give it, until they are taken.
class message_gate final : public text_sink {
 public:
  explicit message_gate(text_sink& destination) : destination_(destination) {}

  void error_text(std::string_view text) override;
  void output_text(std::string_view text) override;

  // Where the text goes when it is not held.
  text_sink& destination() { return destination_; }
  bool holding() const { return holding_; }
  void hold(bool on) { holding_ = on; }
  // Keeps a warning or fatal error to be reported when what was held is said.
  void keep(held_message message) { held_.push_back(std::move(message)); }
  // What was held since the last take, in order; the gate keeps nothing after it.
  held_messages take() { return std::exchange(held_, {}); }
  // Drops what is held: it belonged to pages that are never printed.
  void drop() { held_.clear(); }

 private:
  text_sink& destination_;
  bool holding_ = false;
  held_messages held_;
};

}  // namespace ninepin
