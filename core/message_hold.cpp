/*
 * Text that arrives during a hold is copied into an owned string, since the caller's view may not
 * outlive the wait.
 */
#include "core/message_hold.h"

namespace ninepin {

void message_hold::error_text(std::string_view text) {
  if (holding_)
    held_.push_back({held_message::kind::error_text, std::string(text), {}});
  else
    destination_.error_text(text);
}

void message_hold::output_text(std::string_view text) {
  if (holding_)
    held_.push_back({held_message::kind::output_text, std::string(text), {}});
  else
    destination_.output_text(text);
}

}  // namespace ninepin
