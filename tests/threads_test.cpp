// Pages printed on worker threads give what one thread gives, byte for byte: the printout, the log, every
// line on standard error and output in its order and the exit status, for whole documents under every density
// and switch set, for damaged documents, and when the printout or the log stops taking bytes part way
// through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"
#include "driver/translate.h"
#include "gzip_support.h"
#include "platform/console.h"
#include "platform/stream.h"
#include "test_support.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;
using ninepin::testing::PrintTo;

const fs::path bench_documents = examples_dir / ".." / "bench" / "documents";
const fs::path fixture_fonts = fixtures_dir / "fonts";
const fs::path sample_fonts = examples_dir / "fonts";
const fs::path vf_fonts = fixtures_dir / "vf-fonts";

// The pool sizes compared with one thread: two and three fill up on a ten-page document, eight does not.
constexpr int pools[] = {2, 3, 8};

std::vector<std::uint8_t> as_bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

std::vector<std::uint8_t> document_bytes(const fs::path& path) {
  if (path.extension() == ".gz") return as_bytes(gunzip(path));
  return file_bytes(path);
}

// The name a document is printed under: its own, without the .gz of a packed one.
std::string document_name(const fs::path& path) {
  return (path.extension() == ".gz" ? path.stem() : path.filename()).string();
}

// A font directory like the fixtures' without the bold and italic fonts, which the busy pages and the text
// fixture use on some of their pages only.
class fonts_lacking_some {
 public:
  fonts_lacking_some() {
    for (const auto& entry : fs::recursive_directory_iterator(fixture_fonts)) {
      if (!entry.is_regular_file()) continue;
      const std::string stem = entry.path().stem().string();
      if (stem == "cmbx10" || stem == "cmti10") continue;
      const fs::path to = dir_.path() / fs::relative(entry.path(), fixture_fonts);
      fs::create_directories(to.parent_path());
      fs::copy_file(entry.path(), to);
    }
  }
  std::string directory() const { return dir_.path().string() + "/"; }

 private:
  temp_dir dir_;
};

// Everything a run of the program leaves: its streams, its status and every file in its directory but the
// document it was given.
struct program_run {
  run_result result;
  std::map<std::string, std::string> files;
};

// Stands for the font directory of a case that lacks some fonts.
const std::string lacking_fonts = "<lacking>";

program_run run_with_threads(const std::vector<std::uint8_t>& dvi, const std::string& name,
                             const std::string& font_directory, std::vector<std::string> switches,
                             int threads) {
  temp_dir dir;
  write_file(dir / name, dvi);
  switches.push_back("-eTEXFONTS=" + font_directory);
  switches.push_back(name);
  program_run run;
  run.result = run_ninepin(dir.path(), switches, {{"NINEPIN_THREADS", std::to_string(threads)}});
  for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
    if (entry.is_regular_file() && entry.path().filename() != name)
      run.files[fs::relative(entry.path(), dir.path()).string()] = read_file(entry.path());
  return run;
}

// Where the first difference between two texts lies, for a failure message that a human can follow.
std::string first_difference(const std::string& one, const std::string& many) {
  std::size_t at = 0;
  while (at < one.size() && at < many.size() && one[at] == many[at]) ++at;
  if (at == one.size() && at == many.size()) return "none";
  return "at byte " + std::to_string(at) + " of " + std::to_string(one.size()) + " (one thread) and " +
         std::to_string(many.size()) + " (many); one thread has [" + one.substr(at, 40) + "], many [" +
         many.substr(at, 40) + "]";
}

void expect_same_run(const program_run& one, const program_run& many, int threads) {
  SCOPED_TRACE(std::to_string(threads) + " threads");
  EXPECT_EQ(many.result.status, one.result.status);
  EXPECT_TRUE(many.result.err == one.result.err)
      << "stderr " << first_difference(one.result.err, many.result.err);
  EXPECT_TRUE(many.result.out == one.result.out)
      << "stdout " << first_difference(one.result.out, many.result.out);
  std::vector<std::string> one_names, many_names;
  for (const auto& [file, content] : one.files) one_names.push_back(file);
  for (const auto& [file, content] : many.files) many_names.push_back(file);
  ASSERT_EQ(many_names, one_names);
  for (const auto& [file, content] : one.files)
    EXPECT_TRUE(many.files.at(file) == content)
        << file << " " << first_difference(content, many.files.at(file));
}

struct document_case {
  std::string name;
  fs::path document;
  std::string fonts;  // a directory ending in "/", or lacking_fonts
  std::vector<std::string> switches;
};

class threads_document_test : public ::testing::TestWithParam<document_case> {};

TEST_P(threads_document_test, ManyThreadsLeaveWhatOneThreadLeaves) {
  const document_case& c = GetParam();
  const std::vector<std::uint8_t> dvi = document_bytes(c.document);
  ASSERT_FALSE(dvi.empty()) << c.document;
  const std::string name = document_name(c.document);
  // The one directory for every run of the case: the messages name it.
  std::optional<fonts_lacking_some> lacking;
  const std::string fonts = c.fonts == lacking_fonts ? lacking.emplace().directory() : c.fonts;
  const program_run one = run_with_threads(dvi, name, fonts, c.switches, 1);
  // The run on one thread is what the others are held to: it has to have printed pages.
  ASSERT_EQ(one.result.status, 0) << one.result.err;
  const std::string printout = fs::path(name).replace_extension(".e72").string();
  ASSERT_TRUE(one.files.contains(printout));
  ASSERT_NE(one.files.at(printout).find(page_end), std::string::npos) << "no page printed";
  for (int threads : pools)
    expect_same_run(one, run_with_threads(dvi, name, fonts, c.switches, threads), threads);
}

std::string directory_text(const fs::path& directory) {
  return directory.string() + "/";
}

bool among(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Every fixture under every switch set; the large documents under fewer, the densities among them.
std::vector<document_case> document_cases() {
  const std::vector<std::pair<std::string, std::vector<std::string>>> all_switches = {
      {"Default", {}},
      {"Dots72x72", {"-g72x72"}},
      {"Dots120x72", {"-g120x72"}},
      {"Dots120x216", {"-g120x216"}},
      {"Dots240x72", {"-g240x72"}},
      {"Dots240x216", {"-g240x216"}},
      {"Quiet", {"-q"}},
      {"RunLength", {"-r"}},
      {"Backwards", {"-b"}},
      {"QuietBackwards", {"-q", "-b"}},
      {"Pages2To5", {"-o2:5"}},
      {"RangesBackwards", {"-b", "-o1:10:3", "-o-1"}},
      {"TwoPages", {"-o2:3"}},
      {"NoLog", {"-l"}},
      {"Placements", {"-d2"}},
      {"OpensThatWork", {"-d8"}},
      {"OpensThatFail", {"-d16"}},
      {"AllAtOnce", {"-a", "-p", "-r", "-g240x216"}},
  };
  // Only these select among the pages: a document of one page would print none.
  const std::vector<std::string> range_switches = {"Pages2To5", "RangesBackwards", "TwoPages"};
  const std::vector<std::string> big_switches = {
      "Default",   "Dots120x216", "Dots240x216",     "Quiet",      "RunLength",
      "Backwards", "Pages2To5",   "RangesBackwards", "Placements", "OpensThatWork"};
  struct document {
    std::string name;
    fs::path path;
    std::string fonts;
    bool big;
    bool one_page = false;
  };
  std::vector<document> documents;
  for (const std::string fixture : {"a4", "density", "edge", "pages", "rules", "text"})
    documents.push_back({fixture, fixtures_dir / "dvi" / (fixture + ".dvi"), directory_text(fixture_fonts),
                         false, fixture != "density" && fixture != "pages" && fixture != "text"});
  documents.push_back({"sample", examples_dir / "sample.dvi", directory_text(sample_fonts), false, true});
  documents.push_back(
      {"vfNested", fixtures_dir / "vf-pages/nested.dvi", directory_text(vf_fonts), false, true});
  documents.push_back(
      {"vfPsnfss", fixtures_dir / "vf-pages/psnfss.dvi", directory_text(vf_fonts), false, true});
  documents.push_back({"vfPsnfss10", bench_documents / "psnfss-10.dvi.gz", directory_text(vf_fonts), true});
  documents.push_back({"busy10", bench_documents / "busy-10.dvi.gz", directory_text(fixture_fonts), true});

  std::vector<document_case> cases;
  for (const auto& d : documents)
    for (const auto& [switches_name, switches] : all_switches)
      if ((!d.big || among(big_switches, switches_name)) &&
          (!d.one_page || !among(range_switches, switches_name)))
        cases.push_back({d.name + switches_name, d.path, d.fonts, switches});
  // Fonts found nowhere: a warning on the pages that use them, and the log.
  for (const auto& [name, path] :
       {std::pair{"text", fixtures_dir / "dvi/text.dvi"}, {"busy10", bench_documents / "busy-10.dvi.gz"}}) {
    cases.push_back({std::string(name) + "FontsMissing", path, lacking_fonts, {}});
    cases.push_back({std::string(name) + "FontsMissingQuiet", path, lacking_fonts, {"-q"}});
    cases.push_back({std::string(name) + "FontsMissingOpensTraced", path, lacking_fonts, {"-d24", "-b"}});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(documents, threads_document_test, ::testing::ValuesIn(document_cases()),
                         case_name());

// Damaged documents: the run stops where one thread stops, with the same words.

std::uint32_t four_bytes_at(const std::vector<std::uint8_t>& dvi, std::size_t at) {
  return std::uint32_t{dvi.at(at)} << 24 | std::uint32_t{dvi.at(at + 1)} << 16 |
         std::uint32_t{dvi.at(at + 2)} << 8 | dvi.at(at + 3);
}

// Where each page's bop stands, first page first: the postamble points at the last, each bop at the one
// before it.
std::vector<std::size_t> page_starts(const std::vector<std::uint8_t>& dvi) {
  constexpr std::uint8_t trailer = 223, post_post = 249, post = 248, bop = 139;
  std::size_t end = dvi.size();
  while (end > 0 && dvi[end - 1] == trailer) --end;
  const std::size_t post_post_at = end - 6;
  EXPECT_EQ(dvi.at(post_post_at), post_post);
  const std::size_t post_at = four_bytes_at(dvi, post_post_at + 1);
  EXPECT_EQ(dvi.at(post_at), post);
  std::vector<std::size_t> starts;
  for (std::uint32_t at = four_bytes_at(dvi, post_at + 1); at != 0xffffffffu;
       at = four_bytes_at(dvi, at + 41)) {
    EXPECT_EQ(dvi.at(at), bop);
    starts.insert(starts.begin(), at);
  }
  return starts;
}

struct damage {
  std::string name;
  // The offset a cut or an overwritten byte goes at, given the document and its page starts.
  std::size_t (*where)(const std::vector<std::uint8_t>&, const std::vector<std::size_t>&);
  std::optional<std::uint8_t> value;  // the byte written there; none cuts the document there
};

constexpr std::size_t bop_length = 45;

const damage damages[] = {
    {"CutInPage5", [](const auto&, const auto& starts) { return (starts.at(4) + starts.at(5)) / 2; }, {}},
    {"CutAtPage5", [](const auto&, const auto& starts) { return starts.at(4); }, {}},
    {"CutInHalf", [](const auto& dvi, const auto&) { return dvi.size() / 2; }, {}},
    {"CutInPostamble", [](const auto& dvi, const auto&) { return dvi.size() - 60; }, {}},
    {"CutAtTheEnd", [](const auto& dvi, const auto&) { return dvi.size() - 1; }, {}},
    {"PostInPage5", [](const auto&, const auto& starts) { return starts.at(4) + bop_length; }, 248},
    {"BopInPage3", [](const auto&, const auto& starts) { return starts.at(2) + bop_length; }, 139},
    {"EopInPage7", [](const auto&, const auto& starts) { return starts.at(6) + bop_length; }, 140},
    {"UndefinedInPage8", [](const auto&, const auto& starts) { return starts.at(7) + bop_length; }, 255},
    {"ZeroAThirdIn", [](const auto& dvi, const auto&) { return dvi.size() / 3; }, 0},
    {"PostPostInPage9", [](const auto&, const auto& starts) { return starts.at(8) + bop_length; }, 249},
    {"PostamblePointer", [](const auto& dvi, const auto&) { return dvi.size() - 9; }, 255},
};

struct damaged_case {
  std::string name;
  const damage* how;
  std::vector<std::string> switches;
};

class threads_damaged_test : public ::testing::TestWithParam<damaged_case> {};

TEST_P(threads_damaged_test, ManyThreadsStopWhereOneThreadStops) {
  const damaged_case& c = GetParam();
  std::vector<std::uint8_t> dvi = document_bytes(bench_documents / "busy-10.dvi.gz");
  const std::vector<std::size_t> starts = page_starts(dvi);
  ASSERT_EQ(starts.size(), 10u);
  const std::size_t at = c.how->where(dvi, starts);
  ASSERT_LT(at, dvi.size());
  if (c.how->value)
    dvi[at] = *c.how->value;
  else
    dvi.resize(at);
  const std::string fonts = directory_text(fixture_fonts);
  const program_run one = run_with_threads(dvi, "busy.dvi", fonts, c.switches, 1);
  ASSERT_FALSE(one.result.err.empty());
  for (int threads : pools)
    expect_same_run(one, run_with_threads(dvi, "busy.dvi", fonts, c.switches, threads), threads);
}

std::vector<damaged_case> damaged_cases() {
  const std::vector<std::pair<std::string, std::vector<std::string>>> switch_sets = {
      {"", {}}, {"Backwards", {"-b"}}, {"FontsAtTheirPages240x216", {"-p", "-g240x216"}}};
  std::vector<damaged_case> cases;
  for (const damage& d : damages)
    for (const auto& [name, switches] : switch_sets) cases.push_back({d.name + name, &d, switches});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(busy10, threads_damaged_test, ::testing::ValuesIn(damaged_cases()), case_name());

// Writers that fail part way, through the library entry.

// Takes bytes until it has the given total, then fails as a full or broken device does: the rest of that
// write and every later one is dropped, and flushing and closing say so.
class filling_sink final : public byte_sink {
 public:
  filling_sink(std::size_t room, int error, std::string name)
      : room_(room), error_(error), name_(std::move(name)) {}
  void write(std::span<const std::uint8_t> bytes) override {
    const std::size_t taken = failed_ == 0 ? std::min(bytes.size(), room_ - received_.size()) : 0;
    received_.append(reinterpret_cast<const char*>(bytes.data()), taken);
    if (taken < bytes.size()) failed_ = error_;
  }
  bool flush() override { return failed_ == 0; }
  int error_code() const override { return failed_; }
  const std::string& name() const override { return name_; }
  const std::string& received() const { return received_; }

 private:
  std::size_t room_;
  int error_;
  std::string name_;
  std::string received_;
  int failed_ = 0;
};

constexpr std::size_t room_enough = std::numeric_limits<std::size_t>::max();

struct library_run {
  int status = -1;
  std::string err, out, printout, log;
};

struct sink_limits {
  std::size_t printout_room = room_enough;
  std::size_t log_room = room_enough;
  int error = ENOSPC;
};

library_run translate_busy(int threads, const sink_limits& limits, const std::string& font_directory,
                           std::uint16_t debug_flags = 0) {
  const std::vector<std::uint8_t> dvi = document_bytes(bench_documents / "busy-10.dvi.gz");
  translation_settings settings;
  settings.run.font_directory = font_directory;
  settings.run.debug_flags = debug_flags;
  settings.run.page_threads = threads;
  filling_sink printout(limits.printout_room, limits.error, "busy.e72");
  filling_sink log(limits.log_room, limits.error, "busy.err");
  captured_text messages;
  library_run run;
  run.status = translate(settings, {{"busy.dvi", &dvi}}, {&printout, &log, &messages});
  run.err = messages.error;
  run.out = messages.output;
  run.printout = printout.received();
  run.log = log.received();
  return run;
}

void expect_same_library_run(const library_run& one, const library_run& many, int threads) {
  SCOPED_TRACE(std::to_string(threads) + " threads");
  EXPECT_EQ(many.status, one.status);
  EXPECT_TRUE(many.err == one.err) << "messages " << first_difference(one.err, many.err);
  EXPECT_TRUE(many.out == one.out) << "output " << first_difference(one.out, many.out);
  EXPECT_TRUE(many.log == one.log) << "log " << first_difference(one.log, many.log);
  EXPECT_TRUE(many.printout == one.printout) << "printout " << first_difference(one.printout, many.printout);
}

// The offset in the printout at which each page ends: after its form feed.
std::vector<std::size_t> page_ends(const std::string& printout) {
  std::vector<std::size_t> ends;
  for (std::size_t at = printout.find(page_end); at != std::string::npos;
       at = printout.find(page_end, at + 1))
    ends.push_back(at + page_end.size());
  return ends;
}

struct writer_failure_case {
  std::string name;
  int page;  // the page in whose middle the printout fills, 1 for the first
  int error;
  bool fonts_missing;
  std::uint16_t debug_flags;
};

class threads_writer_test : public ::testing::TestWithParam<writer_failure_case> {};

TEST_P(threads_writer_test, APrintoutThatFillsUpEndsTheRunAsOnOneThread) {
  const writer_failure_case& c = GetParam();
  std::optional<fonts_lacking_some> lacking;
  const std::string fonts = c.fonts_missing ? lacking.emplace().directory() : directory_text(fixture_fonts);
  const library_run whole = translate_busy(1, {}, fonts, c.debug_flags);
  ASSERT_EQ(whole.status, 0) << whole.err;
  const std::vector<std::size_t> ends = page_ends(whole.printout);
  ASSERT_EQ(ends.size(), 10u);
  const std::size_t page_start_at = c.page == 1 ? 0 : ends.at(static_cast<std::size_t>(c.page - 2));
  const sink_limits limits{(page_start_at + ends.at(static_cast<std::size_t>(c.page - 1))) / 2, room_enough,
                           c.error};
  const library_run one = translate_busy(1, limits, fonts, c.debug_flags);
  ASSERT_EQ(one.status, 1);
  ASSERT_EQ(one.printout.size(), limits.printout_room);
  const std::string reason = c.error == ENOSPC ? "disk storage probably full" : std::strerror(c.error);
  ASSERT_NE(one.err.find(reason), std::string::npos) << one.err;
  if (c.error != ENOSPC) {
    ASSERT_NE(one.err.find("[busy.e72]"), std::string::npos) << one.err;
  }
  for (int threads : {3, 8})
    expect_same_library_run(one, translate_busy(threads, limits, fonts, c.debug_flags), threads);
}

std::vector<writer_failure_case> writer_failure_cases() {
  std::vector<writer_failure_case> cases;
  for (const auto& [page, where] : {std::pair{1, "First"}, {5, "Middle"}, {10, "Last"}})
    for (const auto& [error, error_name] : {std::pair{ENOSPC, "Full"}, {EIO, "Eio"}}) {
      const std::string name = std::string(error_name) + "In" + where + "Page";
      cases.push_back({name, page, error, false, 0});
      cases.push_back({name + "FontsMissingPlacementsTraced", page, error, true, debug_placement});
    }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(busy10, threads_writer_test, ::testing::ValuesIn(writer_failure_cases()),
                         case_name());

// A log that stops taking entries: after its first, and part way through a later one.
TEST(threads_writer, ALogThatFillsUpEndsTheRunAsOnOneThread) {
  fonts_lacking_some lacking;
  const library_run whole = translate_busy(1, {}, lacking.directory());
  ASSERT_EQ(whole.status, 0) << whole.err;
  ASSERT_GT(whole.log.size(), 200u) << "too few entries in the log to fill it part way";
  for (const std::size_t room :
       {std::size_t{0}, std::size_t{1}, whole.log.size() / 2, whole.log.size() - 1}) {
    for (const int error : {ENOSPC, EIO}) {
      SCOPED_TRACE("log room " + std::to_string(room) + ", error " + std::to_string(error));
      const library_run one = translate_busy(1, {room_enough, room, error}, lacking.directory());
      ASSERT_EQ(one.log.size(), room);
      for (int threads : {3, 8})
        expect_same_library_run(one, translate_busy(threads, {room_enough, room, error}, lacking.directory()),
                                threads);
    }
  }
}

struct threads_asked_case {
  std::string name;
  std::optional<std::string> value;
  int threads;
};

class page_threads_asked_test : public ::testing::TestWithParam<threads_asked_case> {};

TEST_P(page_threads_asked_test, AWholeNumberFromOneTo64ElseNone) {
  EXPECT_EQ(page_threads_asked(GetParam().value), GetParam().threads);
}

INSTANTIATE_TEST_SUITE_P(
    values, page_threads_asked_test,
    ::testing::Values(threads_asked_case{"One", "1", 1}, threads_asked_case{"Eight", "8", 8},
                      threads_asked_case{"Twelve", "12", 12}, threads_asked_case{"SixtyFour", "64", 64},
                      threads_asked_case{"Unset", std::nullopt, 0}, threads_asked_case{"Empty", "", 0},
                      threads_asked_case{"Zero", "0", 0}, threads_asked_case{"SixtyFive", "65", 0},
                      threads_asked_case{"Hundred", "100", 0},
                      threads_asked_case{"Overflowing", "99999999999999999999", 0},
                      threads_asked_case{"Letter", "x", 0}, threads_asked_case{"Negative", "-1", 0},
                      threads_asked_case{"BlankBefore", " 4", 0}, threads_asked_case{"BlankAfter", "4 ", 0},
                      threads_asked_case{"LetterAfter", "4x", 0}, threads_asked_case{"Fraction", "4.0", 0}),
    case_name());

}  // namespace
}  // namespace ninepin
