// Figures for the densities, per dot of the page: the band output of a busy page on each device, and a page
// of characters painted at 60 x 72 (from a 121-dpi font) and at 240 x 216 (from the 250-dpi one, the fixture
// nearest to its 240 across). Run build/bench/ninepin_density_bench; nothing here passes or fails.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/run_context.h"
#include "fonts/font_library.h"
#include "fonts/pk_reader.h"
#include "page/page_image.h"
#include "platform/console.h"
#include "platform/stream.h"
#include "printer/device.h"
#include "printer/epson.h"

namespace {

namespace fs = std::filesystem;
using namespace ninepin;

std::int64_t page_dots(const device_description& device) {
  return static_cast<std::int64_t>(device.columns) * device.rows;
}

// Rules across most of the page on every fifth row: a fifth of the page inked, every band and every pass of
// the interleaved devices printed.
void BM_PrintBusyPage(benchmark::State& state) {
  const device_description& device = *epson_devices[static_cast<std::size_t>(state.range(0))];
  console_sink console;
  run_settings settings = default_settings();
  run_context run(console, settings);
  settings.run_length_encoding = state.range(1) != 0;
  page_image image;
  allocate_page_image(run, image, device.rows, device.columns);
  clear_bitmap(image);
  const auto width = static_cast<std::int16_t>(device.columns * 15 / 16);
  for (int r = 0; r < image.rows; r += 5)
    fill_rectangle(image, static_cast<std::int16_t>(r % 17), static_cast<std::int16_t>(r), width, 1);
  stream_ptr output = open_stream("/dev/null", "wb");
  stream_sink printer(*output, "/dev/null");
  for (auto _ : state) print_page_image(run, device, image, printer);
  state.SetLabel(std::string(device.switch_value));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * page_dots(device));
}

std::vector<std::uint8_t> fixture_bytes(const fs::path& relative) {
  std::ifstream in(fs::path(NINEPIN_FIXTURES) / relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A page of cmr10's letters and digits in lines, at the device's dots, from the font made nearest to them.
void BM_PaintTextPage(benchmark::State& state) {
  const bool letter_quality = state.range(0) != 0;
  const device_description& device = letter_quality ? epson_9pin_240x216 : epson_9pin_60x72;
  const double scale = letter_quality ? 250.0 / 120.6 : 1.0;
  console_sink console;
  run_settings settings = default_settings();
  run_context run(console, settings);
  font_library fonts(run);
  font_entry font;
  stream_ptr file =
      memory_stream(fixture_bytes(letter_quality ? "fonts/250/cmr10.pk" : "fonts/121/cmr10.pk"));
  if (read_pk_directory(fonts, font, *file) != 0) {
    state.SkipWithError("the fixture font could not be read");
    return;
  }
  fonts.files.font_file = file.get();
  fonts.files.font_file_owner = &font;
  font.font_stream = file.get();
  page_image image;
  allocate_page_image(run, image, device.rows, device.columns);
  const int advance = static_cast<int>(7 * scale), line = static_cast<int>(16 * scale);
  std::int64_t characters = 0;
  for (auto _ : state) {
    clear_bitmap(image);
    int code = '0';
    for (int y = line; y < image.rows - line; y += line)
      for (int x = 0; x < image.columns - 2 * advance; x += advance, ++characters) {
        paint_character(image, fonts, font, static_cast<std::uint8_t>(code), static_cast<std::int16_t>(x),
                        static_cast<std::int16_t>(y));
        code = code == 'z' ? '0' : code + 1;
      }
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::string(device.switch_value));
  state.counters["characters"] =
      benchmark::Counter(static_cast<double>(characters), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * page_dots(device));
}

}  // namespace

BENCHMARK(BM_PrintBusyPage)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintTextPage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
