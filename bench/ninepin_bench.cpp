// Figures for the translator's hot paths: whole documents, a whole page from memory, the band output of a
// busy page, the column bytes, rule filling, character painting, number reading and the PK and GF decoders on
// the fixture fonts. Run build-bench/bench/ninepin_bench; nothing here passes or fails.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/byte_readers.h"
#include "core/run_context.h"
#include "driver/translate.h"
#include "fonts/font_library.h"
#include "fonts/gf_reader.h"
#include "fonts/pk_reader.h"
#include "page/page_image.h"
#include "platform/console.h"
#include "platform/stream.h"
#include "printer/column_transpose.h"
#include "printer/device.h"
#include "printer/epson.h"

namespace {

namespace fs = std::filesystem;
using namespace ninepin;

void translate_file(benchmark::State& state, const char* dvi, bool buffered, const char* documents = "dvi",
                    const char* fonts = "fonts") {
  const fs::path dir = fs::temp_directory_path() / ("ninepin-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path source =
      fs::path(documents).is_absolute() ? fs::path(documents) : fs::path(NINEPIN_FIXTURES) / documents;
  if (fs::exists(source / (std::string(dvi) + ".gz"))) {
    const std::string unpack =
        "gzip -dc '" + (source / dvi).string() + ".gz' > '" + (dir / dvi).string() + "'";
    if (std::system(unpack.c_str()) != 0) state.SkipWithError("the document could not be unpacked");
  } else {
    fs::copy_file(source / dvi, dir / dvi, fs::copy_options::overwrite_existing);
  }
  std::vector<std::string> words = {"ninepin", "-q", "-l",
                                    "-eTEXFONTS=" + (fs::path(NINEPIN_FIXTURES) / fonts).string() + "/",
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

// A PSNFSS page printed from its virtual fonts, and dvicopy's copy of it in the real fonts: the packets'
// cost is the difference.
void BM_TranslateVirtualFontPage(benchmark::State& state) {
  translate_file(state, "psnfss.dvi", false, "vf-pages", "vf-fonts");
}
void BM_TranslateExpandedPage(benchmark::State& state) {
  translate_file(state, "psnfss-expanded.dvi", false, "vf-pages", "vf-fonts");
}
void BM_TranslateVirtualFontTenPages(benchmark::State& state) {
  translate_file(state, "psnfss-10.dvi", false, NINEPIN_DOCUMENTS, "vf-fonts");
}
void BM_TranslateExpandedTenPages(benchmark::State& state) {
  translate_file(state, "psnfss-10-expanded.dvi", false, NINEPIN_DOCUMENTS, "vf-fonts");
}

void BM_PrintBusyPage(benchmark::State& state) {
  console_sink console;
  run_settings settings = default_settings();
  run_context run(console, settings);
  page_image image;
  allocate_page_image(run, image, epson_9pin_60x72.rows, epson_9pin_60x72.columns);
  clear_bitmap(image);
  for (int r = 0; r < image.rows; r += 3)
    fill_rectangle(image, static_cast<std::int16_t>(r % 17), static_cast<std::int16_t>(r), 480, 1);
  settings.run_length_encoding = state.range(0) != 0;
  stream_ptr output = open_stream("/dev/null", "wb");
  stream_sink printer(*output, "/dev/null");
  for (auto _ : state) print_page_image(run, epson_9pin_60x72, image, printer);
}

void BM_FillRules(benchmark::State& state) {
  console_sink console;
  run_settings settings = default_settings();
  run_context run(console, settings);
  page_image image;
  allocate_page_image(run, image, epson_9pin_60x72.rows, epson_9pin_60x72.columns);
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i)
      fill_rectangle(image, static_cast<std::int16_t>(i * 5 - 20), static_cast<std::int16_t>(i * 7), 300, 6);
    benchmark::ClobberMemory();
  }
}

// The fixture fonts at 121 dpi, the ones the bench/run documents use.
const std::array<const char*, 8> fonts_121 = {"cmr10",  "cmbx10", "cmti10", "cmmi10",
                                              "cmsy10", "cmex10", "cmr7",   "cmmi7"};

std::vector<std::uint8_t> fixture_bytes(const fs::path& relative) {
  std::ifstream in(fs::path(NINEPIN_FIXTURES) / relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One fixture font read into its entries, its file served from memory so that the figures are the decoder's.
struct loaded_font {
  loaded_font(const char* name, bool pk)
      : file(
            memory_stream(fixture_bytes(fs::path("fonts/121") / (std::string(name) + (pk ? ".pk" : ".gf"))))),
        read_ok((pk ? read_pk_directory : read_gf_directory)(fonts, font, *file) == 0) {
    // Open as the font library holds it, so that painting loads rasters from this file.
    fonts.files.font_file = file.get();
    fonts.files.font_file_owner = &font;
    font.font_stream = file.get();
  }
  console_sink console;
  run_settings settings = default_settings();
  run_context run(console, settings);
  font_library fonts{run};
  font_entry font;
  stream_ptr file;
  bool read_ok;
};

// Whether the PK character is stored bit by bit (dyn_f 14) rather than as run counts.
bool pk_stored_as_bitmap(stream& file, const char_entry& ch) {
  constexpr int bitmap_dyn_f = 14;
  seek_stream(file, ch.raster_position, seek_origin::start);
  return read_byte(file) >> 4 == bitmap_dyn_f;
}

// Decodes every character of the eight fonts that the filter takes, rows handed to a callback that keeps
// nothing; counts the rows.
template <typename Filter>
void decode_fonts(benchmark::State& state, bool pk, Filter takes) {
  std::vector<std::unique_ptr<loaded_font>> loaded;
  for (const char* name : fonts_121) {
    loaded.push_back(std::make_unique<loaded_font>(name, pk));
    if (!loaded.back()->read_ok) {
      state.SkipWithError("a fixture font could not be read");
      return;
    }
  }
  std::vector<std::pair<loaded_font*, std::uint8_t>> chosen;
  for (auto& f : loaded)
    for (int c = 0; c < 256; ++c) {
      const char_entry& ch = f->font.chars[static_cast<std::size_t>(c)];
      if (ch.raster_position >= 0 && takes(*f->file, ch))
        chosen.emplace_back(f.get(), static_cast<std::uint8_t>(c));
    }
  std::int64_t rows = 0;
  const row_callback count_row = [&rows](std::uint8_t, std::int16_t, std::span<const std::uint32_t>) {
    ++rows;
  };
  for (auto _ : state)
    for (auto& [f, c] : chosen)
      (pk ? decode_pk_character : decode_gf_character)(f->fonts, f->font, *f->file, c, &count_row);
  state.counters["characters"] = static_cast<double>(chosen.size());
  state.SetItemsProcessed(rows);
}

void BM_DecodePkRunCounts(benchmark::State& state) {
  decode_fonts(state, true,
               [](stream& file, const char_entry& ch) { return !pk_stored_as_bitmap(file, ch); });
}
void BM_DecodePkBitmaps(benchmark::State& state) {
  decode_fonts(state, true, [](stream& file, const char_entry& ch) { return pk_stored_as_bitmap(file, ch); });
}
void BM_DecodeGf(benchmark::State& state) {
  decode_fonts(state, false, [](stream&, const char_entry&) { return true; });
}

// Every character of cmr10 painted at 40 places across a page, half of them off word boundaries.
void BM_PaintCharacters(benchmark::State& state) {
  loaded_font f("cmr10", true);
  page_image image;
  allocate_page_image(f.run, image, epson_9pin_60x72.rows, epson_9pin_60x72.columns);
  for (auto _ : state) {
    for (int c = 0; c < 128; ++c)
      for (int place = 0; place < 40; ++place)
        paint_character(image, f.fonts, f.font, static_cast<std::uint8_t>(c),
                        static_cast<std::int16_t>(13 + 11 * place),
                        static_cast<std::int16_t>(40 + 18 * place));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 128 * 40);
}

// Four-byte numbers read one after another through a whole file, from memory and through the stream's own
// buffer, as the interpreter reads the parameters of DVI commands.
void BM_ReadNumbers(benchmark::State& state) {
  const bool in_memory = state.range(0) != 0;
  std::vector<std::uint8_t> bytes(1 << 20);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
  const fs::path file = fs::temp_directory_path() / ("ninepin-bench-numbers-" + std::to_string(getpid()));
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  stream_ptr s = in_memory ? memory_stream(bytes) : open_stream(file.string(), "rb");
  const long numbers = static_cast<long>(bytes.size() / 4);
  for (auto _ : state) {
    seek_stream(*s, 0, seek_origin::start);
    std::uint32_t sum = 0;
    for (long i = 0; i < numbers; ++i) sum += static_cast<std::uint32_t>(read_signed(*s, 4));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * numbers);
  s.reset();
  fs::remove(file);
}

// The transpose of 8 row bytes into 8 column bytes, over changing rows.
void BM_ColumnBytes(benchmark::State& state) {
  std::array<std::uint8_t, pins_per_column_byte> rows{0x81, 0x42, 0x24, 0x18, 0x3c, 0x7e, 0xff, 0x01};
  std::array<std::uint8_t, pins_per_column_byte> columns{};
  for (auto _ : state) {
    column_bytes(rows, columns.data());
    benchmark::DoNotOptimize(columns);
    rows[columns[0] & 7] ^= 0x5a;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * pins_per_column_byte);
}

// The transpose of a row word of eight rows into 32 column bytes, over a pass of 64 words of changing ink:
// Arg(0) the portable code, Arg(1) the vector code where the build has it.
void BM_RowWordColumns(benchmark::State& state) {
  constexpr std::size_t words = 64;
  std::array<std::vector<std::uint32_t>, pins_per_column_byte> row_words;
  pass_rows rows{};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    row_words[i].resize(words);
    for (std::size_t j = 0; j < words; ++j)
      row_words[i][j] = static_cast<std::uint32_t>((i + 1) * 2654435761u * (j + 3));
    rows[i] = row_words[i].data();
  }
  std::vector<std::uint8_t> columns(columns_per_row_word * words);
  auto turn = portable_row_word_columns;
#ifdef NINEPIN_VECTOR_TRANSPOSE
  if (state.range(0) != 0) turn = vector_row_word_columns;
#else
  if (state.range(0) != 0) state.SkipWithError("this build has no vector transpose");
#endif
  for (auto _ : state) {
    for (std::size_t j = 0; j < words; ++j) turn(rows, j, columns.data() + columns_per_row_word * j);
    benchmark::DoNotOptimize(columns.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(words));
}

// A whole page from memory: the DVI file text.dvi given as bytes, the printout kept in memory; the fonts are
// read from the fixture files.
void BM_TranslatePageFromMemory(benchmark::State& state) {
  const std::vector<std::uint8_t> dvi = fixture_bytes("dvi/text.dvi");
  const std::vector<std::string> words = {"ninepin", "-q", "-l", "-eTEXFONTS=" NINEPIN_FIXTURES "/fonts/",
                                          "busy"};
  for (auto _ : state) {
    console_sink console;
    memory_sink printer;
    if (ninepin::translate(words, {&console, &dvi, nullptr, &printer}) != 0) {
      state.SkipWithError("the translation ended with a nonzero status");
      break;
    }
    benchmark::DoNotOptimize(printer.bytes().data());
  }
}

}  // namespace

BENCHMARK(BM_TranslateTextDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranslateTextDocumentBuffered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranslateTwelvePages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranslateVirtualFontPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranslateExpandedPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranslateVirtualFontTenPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranslateExpandedTenPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintBusyPage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillRules)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodePkRunCounts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodePkBitmaps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeGf)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintCharacters)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadNumbers)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColumnBytes);
BENCHMARK(BM_RowWordColumns)->Arg(0)->Arg(1);
BENCHMARK(BM_TranslatePageFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
