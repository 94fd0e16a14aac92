// The Epson 9-pin bit-image stream: the page image sent band by band, one pass of the print head each, and
// the page sink that paints pages into an image and prints each at its end.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "page/page_image.h"
#include "page/page_sink.h"
#include "printer/device.h"
#include "printer/figures.h"

namespace ninepin {

class byte_sink;
struct run_context;

// Writes the page image as one page of the device; any failure to write it ends the run.
void print_page_image(run_context& run, const device_description& device, const page_image& image,
                      byte_sink& output);

// Paints each page into a page image of the device's size and prints it at its end.
class printing_sink final : public page_sink {
 public:
  printing_sink(run_context& run, font_library& fonts, const device_description& device)
      : run_(run), fonts_(fonts), device_(device), figures_(run) {}

  // Before the pages of a DVI file: the image (allocated once) and where its pages go.
  void prepare(byte_sink& output);

  void begin_page(const std::array<std::int32_t, 10>& counters) override;
  bool character(font_entry& font, std::uint8_t code, std::int16_t hh, std::int16_t vv) override;
  void rule(std::int16_t hh, std::int16_t vv, std::int16_t width, std::int16_t height) override;
  void special(const special_event& event) override;
  void end_page() override;

  const page_image& image() const { return image_; }
  const device_description& device() const { return device_; }

 private:
  run_context& run_;
  font_library& fonts_;
  const device_description& device_;
  page_image image_;
  byte_sink* output_ = nullptr;
  grey_level colour_ = black;  // what characters and rules are painted in
  figure_renderer figures_;
  grey_level background_ = white;  // the paper's colour, from the page that set it on
};

}  // namespace ninepin
