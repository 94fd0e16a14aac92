// Where the text of a run goes: messages and progress to standard error, placement traces to standard output,
// or to a caller's own destination.
#pragma once

#include <string>
#include <string_view>

namespace ninepin {

class text_sink {
 public:
  virtual ~text_sink() = default;
  virtual void error_text(std::string_view text) = 0;   // standard error
  virtual void output_text(std::string_view text) = 0;  // standard output
};

// The process's own standard error and standard output.
class console_sink final : public text_sink {
 public:
  void error_text(std::string_view text) override;
  void output_text(std::string_view text) override;
};

// Both streams kept in memory, for callers that look at what a run said.
class captured_text final : public text_sink {
 public:
  void error_text(std::string_view text) override { error.append(text); }
  void output_text(std::string_view text) override { output.append(text); }
  std::string error;
  std::string output;
};

}  // namespace ninepin
