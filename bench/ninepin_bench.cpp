// Figures for the translator's hot paths: a whole document, the band output of a busy page, rule filling and
// character painting. Run build/bench/ninepin_bench; nothing here passes or fails.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/run_context.h"
#include "driver/translate.h"
#include "page/page_image.h"
#include "platform/console.h"
#include "platform/stream.h"
#include "printer/device.h"
#include "printer/epson.h"

namespace {

namespace fs = std::filesystem;
using namespace ninepin;

void translate_file(benchmark::State& state, const char* dvi, bool buffered) {
  const fs::path dir = fs::temp_directory_path() / ("ninepin-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::copy_file(fs::path(NINEPIN_FIXTURES) / "dvi" / dvi, dir / dvi, fs::copy_options::overwrite_existing);
  std::vector<std::string> words = {"ninepin", "-q", "-l", "-eTEXFONTS=" NINEPIN_FIXTURES "/fonts/",
                                    (dir / dvi).string()};
  if (buffered) words.insert(words.begin() + 1, "-a");
  for (auto _ : state) {
    // A run that ends early would be timed as a fast one: its figures are not given.
    if (ninepin::translate(words) != 0) {
      state.SkipWithError("the translation ended with a nonzero status");
      break;
    }
  }
  state.counters["bytes_out"] =
      static_cast<double>(fs::file_size(dir / (fs::path(dvi).stem().string() + ".e72")));
  fs::remove_all(dir);
}

void BM_TranslateTextDocument(benchmark::State& state) {
  translate_file(state, "text.dvi", false);
}
void BM_TranslateTextDocumentBuffered(benchmark::State& state) {
  translate_file(state, "text.dvi", true);
}
void BM_TranslateTwelvePages(benchmark::State& state) {
  translate_file(state, "pages.dvi", false);
}

void BM_PrintBusyPage(benchmark::State& state) {
  console_sink console;
  run_context run(console);
  page_image image;
  getbmap(run, image, epson_9pin_60x72.rows, epson_9pin_60x72.columns);
  clear_bitmap(image);
  for (int r = 0; r < image.rows; r += 3)
    fill_rectangle(image, static_cast<std::int16_t>(r % 17), static_cast<std::int16_t>(r), 480, 1);
  run.settings.run_length_encoding = state.range(0) != 0;
  stream_ptr output = open_stream("/dev/null", "wb");
  stream_sink printer(*output, "/dev/null");
  for (auto _ : state) prtbmap(run, epson_9pin_60x72, image, printer);
}

void BM_FillRules(benchmark::State& state) {
  console_sink console;
  run_context run(console);
  page_image image;
  getbmap(run, image, epson_9pin_60x72.rows, epson_9pin_60x72.columns);
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i)
      fill_rectangle(image, static_cast<std::int16_t>(i * 5 - 20), static_cast<std::int16_t>(i * 7), 300, 6);
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_TranslateTextDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranslateTextDocumentBuffered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranslateTwelvePages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintBusyPage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillRules)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
