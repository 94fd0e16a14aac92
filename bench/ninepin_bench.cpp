// Figures for the translator's hot paths: a whole document, the band output of a busy page, rule filling and
// character painting. Run build/bench/ninepin_bench; nothing here passes or fails.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/options.h"
#include "driver/run.h"
#include "driver/settings.h"
#include "dvi/dvi_file.h"
#include "page/bitmap.h"
#include "platform/stream.h"
#include "printer/epson.h"

namespace {

namespace fs = std::filesystem;
using namespace ninepin;

int run_quietly(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  return run_ninepin(static_cast<int>(argv.size()), argv.data());
}

void translate(benchmark::State& state, const char* dvi, bool buffered) {
  const fs::path dir = fs::temp_directory_path() / ("ninepin-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::copy_file(fs::path(NINEPIN_FIXTURES) / "dvi" / dvi, dir / dvi, fs::copy_options::overwrite_existing);
  std::vector<std::string> words = {"ninepin", "-q", "-l", "-eTEXFONTS=" NINEPIN_FIXTURES "/fonts/",
                                    (dir / dvi).string()};
  if (buffered) words.insert(words.begin() + 1, "-a");
  for (auto _ : state) benchmark::DoNotOptimize(run_quietly(words));
  state.counters["bytes_out"] =
      static_cast<double>(fs::file_size(dir / (fs::path(dvi).stem().string() + ".e72")));
  fs::remove_all(dir);
}

void BM_TranslateTextDocument(benchmark::State& state) {
  translate(state, "text.dvi", false);
}
void BM_TranslateTextDocumentBuffered(benchmark::State& state) {
  translate(state, "text.dvi", true);
}
void BM_TranslateTwelvePages(benchmark::State& state) {
  translate(state, "pages.dvi", false);
}

void BM_PrintBusyPage(benchmark::State& state) {
  init_defaults();
  getbmap();
  clear_bitmap();
  for (int r = 0; r < bitmap_rows; r += 3)
    fill_rectangle(static_cast<std::int16_t>(r % 17), static_cast<std::int16_t>(r), 480, 1);
  settings.run_length_encoding = state.range(0) != 0;
  dvi.output_file = open_stream("/dev/null", "wb");
  for (auto _ : state) prtbmap();
  close_dvi_streams();
}

void BM_FillRules(benchmark::State& state) {
  init_defaults();
  getbmap();
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i)
      fill_rectangle(static_cast<std::int16_t>(i * 5 - 20), static_cast<std::int16_t>(i * 7), 300, 6);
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
