// Pages on worker threads: what the run says while pages are on their way is held and said later exactly as
// it would have been said at once; the workers write the pages in the order they were handed over and stop at
// a page that cannot be written; and a printout painted in colour, rules and shades comes out of many threads
// as it comes out of one.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/run_context.h"
#include "driver/translate.h"
#include "dvi_builder.h"
#include "printer/epson.h"
#include "printer/page_workers.h"
#include "test_support.h"

namespace ninepin {
namespace {

using testing::dvi_builder;
using testing::font_def;

// A run with its console and log in memory, reading a document whose page counters the test sets.
struct said_run {
  said_run() {
    run.messages.log_file_name = "doc.err";
    run.messages.document = &document;
  }
  std::string log_text() const { return {log.bytes().begin(), log.bytes().end()}; }

  captured_text console;
  run_settings settings = built_in_settings();
  memory_sink log;
  run_context run{console, settings, &log};
  document_context document;
};

// What a page's interpretation says: progress, a trace on standard output and two warnings, the counters
// changing between them.
void say_a_page(said_run& r) {
  r.document.tex_counters = {3, 0, 7};
  r.run.console.error_text("[3");
  report_warning(r.run, "first warning");
  r.run.console.output_text("a trace line\r\n");
  r.document.tex_counters = {4};
  report_warning(r.run, "second warning");
  r.run.console.error_text("] ");
}

TEST(held_messages, HeldAndSaidLaterTheyAreWhatTheyWouldHaveBeenAtOnce) {
  said_run at_once;
  say_a_page(at_once);

  said_run held;
  held.run.held_back.start();
  say_a_page(held);
  EXPECT_EQ(held.console.error, "");
  EXPECT_EQ(held.console.output, "");
  EXPECT_EQ(held.log_text(), "");
  held.document.tex_counters = {99};  // the interpreter has read on
  say_held(held.run, held.run.held_back.stop());

  EXPECT_EQ(held.console.error, at_once.console.error);
  EXPECT_EQ(held.console.output, at_once.console.output);
  EXPECT_EQ(held.log_text(), at_once.log_text());
  EXPECT_NE(at_once.console.error.find("Current TeX page counters: [3.0.7]"), std::string::npos);
  EXPECT_TRUE(held.run.held_back.release().empty());
}

TEST(held_messages, AHeldFatalErrorStopsTheReaderAtOnceAndIsSaidOnlyWithTheRest) {
  said_run held;
  held.run.held_back.start();
  held.document.tex_counters = {5};
  EXPECT_THROW(report_fatal(held.run, "DVI file damaged"), fatal_error);
  EXPECT_EQ(held.console.error, "");
  EXPECT_EQ(held.run.messages.exit_status, 0);

  held.document.tex_counters = {6};
  EXPECT_THROW(say_held(held.run, held.run.held_back.stop()), fatal_error);
  EXPECT_EQ(held.run.messages.exit_status, 1);

  said_run at_once;
  at_once.document.tex_counters = {5};
  EXPECT_THROW(report_fatal(at_once.run, "DVI file damaged"), fatal_error);
  EXPECT_EQ(held.console.error, at_once.console.error);
  EXPECT_EQ(held.log_text(), at_once.log_text());
}

TEST(held_messages, WhileHeldBackAFatalErrorCanStillBeSaidAtOnceWithTheCountersGiven) {
  said_run r;
  r.run.held_back.start();
  r.document.tex_counters = {8};
  EXPECT_THROW(report_fatal_at_once(r.run, "Output error", {2}), fatal_error);
  EXPECT_NE(r.console.error.find("FATAL--Output error\r\nCurrent TeX page counters: [2]\r\n"),
            std::string::npos);
  EXPECT_NE(r.log_text().find("Current TeX page counters: [2]"), std::string::npos);
  EXPECT_TRUE(r.run.held_back.release().empty());
}

// Writes each page's first byte into a list, from the writing thread, and fails at one page.
class listing_writer final : public page_writer {
 public:
  explicit listing_writer(int failing_page = -1) : failing_page_(failing_page) {}
  void write_page(page_job& job) override {
    const std::uint8_t page =
        job.recording.steps.empty() ? 0 : static_cast<std::uint8_t>(job.recording.steps[0].x);
    if (page == failing_page_) throw std::runtime_error("cannot write page " + std::to_string(page));
    std::lock_guard lock(mutex_);
    written_.push_back(page);
    bytes_.push_back(job.bytes.bytes().size());
  }
  std::vector<int> written() {
    std::lock_guard lock(mutex_);
    return written_;
  }
  std::vector<std::size_t> sizes() {
    std::lock_guard lock(mutex_);
    return bytes_;
  }

 private:
  int failing_page_;
  std::mutex mutex_;
  std::vector<int> written_;
  std::vector<std::size_t> bytes_;
};

// Hands over page n as a rule at column n of a height that grows with n, so that each page's bytes differ.
void hand_over_page(page_workers& workers, int n, const halftone& tone) {
  page_job& job = workers.next_job();
  job.recording.steps.assign(
      1, rule_step(static_cast<std::int16_t>(n), 0, 1, static_cast<std::int16_t>(n), black));
  job.device = &epson_9pin_60x72;
  job.tone = &tone;
  workers.hand_over();
}

void set_up_images(page_workers& workers) {
  captured_text console;
  run_settings settings = built_in_settings();
  run_context run(console, settings);
  for (page_job& job : workers.jobs())
    allocate_page_image(run, job.image, epson_9pin_60x72.rows, epson_9pin_60x72.columns);
}

TEST(page_workers, PagesAreWrittenInTheOrderTheyWereHandedOver) {
  const halftone tone = halftone_for(epson_9pin_60x72);
  for (int painters : {1, 3, 8}) {
    listing_writer writer;
    page_workers workers(painters, painters + 2, writer);
    set_up_images(workers);
    std::vector<int> expected;
    for (int n = 1; n <= 120; ++n) {
      hand_over_page(workers, n, tone);
      expected.push_back(n);
    }
    workers.wait_until_written();
    EXPECT_EQ(writer.written(), expected) << painters << " painters";
    const std::vector<std::size_t> sizes = writer.sizes();
    ASSERT_EQ(sizes.size(), 120u);
    EXPECT_LT(sizes[0], sizes[119]) << "each job holds the bytes of its own page";
  }
}

TEST(page_workers, AFailedPageStopsTheWritingAndIsRethrownUntilTheJobsAreDropped) {
  const halftone tone = halftone_for(epson_9pin_60x72);
  listing_writer writer(7);
  page_workers workers(4, 6, writer);
  set_up_images(workers);
  bool rethrown = false;
  int handed = 0;
  try {
    for (int n = 1; n <= 60; ++n) {
      hand_over_page(workers, n, tone);
      handed = n;
    }
    workers.wait_until_written();
  } catch (const std::runtime_error& e) {
    rethrown = true;
    EXPECT_STREQ(e.what(), "cannot write page 7");
  }
  EXPECT_TRUE(rethrown);
  EXPECT_EQ(writer.written(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  // No more than the pages in flight were handed over past the one that failed.
  EXPECT_LE(handed, 6 + 6);
  EXPECT_THROW(workers.wait_until_written(), std::runtime_error);

  workers.drop_all();
  hand_over_page(workers, 9, tone);
  workers.wait_until_written();
  EXPECT_EQ(writer.written(), (std::vector<int>{1, 2, 3, 4, 5, 6, 9}));
}

struct typed_printout {
  int status = -1;
  std::string err, out, printout, log;
};

typed_printout translate_with_threads(const std::vector<std::uint8_t>& dvi, int threads,
                                      const std::string& debug = "") {
  translation_settings settings;
  settings.run.font_directory = (testing::fixtures_dir / "fonts").string() + "/";
  settings.run.page_threads = threads;
  settings.run.debug_flags = static_cast<std::uint16_t>(debug.empty() ? 0 : std::stoi(debug));
  captured_text messages;
  memory_sink printout, log;
  typed_printout result;
  result.status = translate(settings, {{"colours", &dvi}}, {&printout, &log, &messages});
  result.err = messages.error;
  result.out = messages.output;
  result.printout.assign(printout.bytes().begin(), printout.bytes().end());
  result.log.assign(log.bytes().begin(), log.bytes().end());
  return result;
}

// Six pages of text and rules in black, grey and white, a light grey character, a background, a font that is
// found nowhere on some pages and a special of an unknown kind: every way a page is painted or spoken of.
std::vector<std::uint8_t> colour_pages() {
  dvi_builder dvi;
  const font_def found(1, 0, 655360, 655360, "", "cmr10"), missing(2, 0, 655360, 655360, "", "nosuchfont");
  for (std::int32_t page = 1; page <= 6; ++page) {
    dvi.bop({page});
    dvi.define(found).fnt_num(1);
    dvi.down(2000000).right(1000000);
    for (const char* word : {"Colour", "grey"}) {
      for (const char* c = word; *c != 0; ++c) dvi.set_char(static_cast<std::uint8_t>(*c));
      dvi.right(300000);
    }
    dvi.special("color push gray 0.3").set_rule(400000, 3000000);
    dvi.special("color push gray 0.8").set_char('A').set_char('B').special("color pop");
    dvi.special("color pop").set_rule(2000000, 6000000);
    dvi.special("color push white").right(-5000000).set_rule(500000, 4000000).special("color pop");
    if (page % 2 == 0) dvi.define(missing).fnt_num(2).set_char('x').fnt_num(1);
    if (page == 3) dvi.special("background gray 0.9");
    if (page == 5) dvi.special("unknownkind with words");
    dvi.down(3000000).set_char('z').eop();
  }
  return dvi.finish({found, missing});
}

TEST(page_threads, ManyThreadsPrintAndSayWhatOneThreadDoes) {
  const std::vector<std::uint8_t> dvi = colour_pages();
  for (const std::string debug : {"", "2"}) {
    const typed_printout one = translate_with_threads(dvi, 1, debug);
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_NE(one.err.find("nosuchfont"), std::string::npos) << one.err;
    EXPECT_GT(one.printout.size(), 6u * 1000);
    for (int threads : {2, 3, 8}) {
      const typed_printout many = translate_with_threads(dvi, threads, debug);
      EXPECT_EQ(many.status, one.status) << threads;
      EXPECT_EQ(many.err, one.err) << threads;
      EXPECT_EQ(many.out, one.out) << threads;
      EXPECT_EQ(many.log, one.log) << threads;
      EXPECT_TRUE(many.printout == one.printout) << threads << " threads, -d" << debug;
    }
  }
}

}  // namespace
}  // namespace ninepin
