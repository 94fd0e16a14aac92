// Nothing is lost without a word: every failed write of a printout or of the log ends in a message and exit
// status 1, a broken pipe included, and a failing later file leaves the printouts before it as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "driver/translate.h"
#include "dvi_run_support.h"
#include "platform/console.h"
#include "platform/stream.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

// A printer that fails on demand: the nth write (1 for the first) or the final close fails with the given
// error; every write after a failure fails too, as on a real device.
class failing_sink final : public byte_sink {
 public:
  failing_sink(int fail_at_write, bool fail_at_close, int error)
      : fail_at_write_(fail_at_write), fail_at_close_(fail_at_close), error_(error) {}
  void write(std::span<const std::uint8_t> bytes) override {
    if (++writes_ == fail_at_write_ || failed_ != 0) failed_ = error_;
    if (failed_ == 0) written_ += bytes.size();
  }
  bool flush() override { return failed_ == 0; }
  bool close() override {
    if (fail_at_close_) failed_ = error_;
    return failed_ == 0;
  }
  int error_code() const override { return failed_; }
  const std::string& name() const override { return name_; }
  int writes() const { return writes_; }

 private:
  int fail_at_write_;
  bool fail_at_close_;
  int error_;
  int writes_ = 0;
  int failed_ = 0;
  std::size_t written_ = 0;
  std::string name_ = "doc.e72";
};

struct failing_run {
  int status;
  std::string err;
};

failing_run translate_into(failing_sink& printer) {
  const std::vector<std::uint8_t> dvi = file_bytes(fixtures_dir / "dvi/rules.dvi");
  captured_text console;
  int status =
      translate({"ninepin", "-q", "-l", fixture_fonts_switch, "doc"}, {&console, &dvi, nullptr, &printer});
  return {status, console.error};
}

// The writes of the one page of the fixture, counted on a run that fails nowhere.
int writes_of_the_page() {
  failing_sink counting(0, false, 0);
  EXPECT_EQ(translate_into(counting).status, 0);
  return counting.writes();
}

struct failure_case {
  std::string name;
  int error;
  const char* where;  // "first", "middle", "last" write of the page, or "close"
};

class printer_failure_test : public ::testing::TestWithParam<failure_case> {};

TEST_P(printer_failure_test, EndsTheRunWithTheFileAndTheReason) {
  const failure_case& c = GetParam();
  const int writes = writes_of_the_page();
  ASSERT_GT(writes, 3);
  const std::string where = c.where;
  const int at = where == "first" ? 1 : where == "middle" ? writes / 2 : where == "last" ? writes : 0;
  failing_sink printer(at, where == "close", c.error);
  failing_run run = translate_into(printer);
  const bool at_close = where == "close";
  const std::string routine = at_close ? "dviterm()" : "prtbmap()";
  const std::string message = c.error == ENOSPC
                                  ? routine + ": Output error -- disk storage probably full"
                                  : routine + ": Output error on file [doc.e72] -- " + std::strerror(c.error);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, fatal_entry(message, "1") + "\r\n");
}

std::vector<failure_case> failure_cases() {
  std::vector<failure_case> cases;
  for (const auto& [error, error_name] : {std::pair{EIO, "Eio"}, {ENOSPC, "Enospc"}, {EPIPE, "Epipe"}})
    for (const char* where : {"first", "middle", "last", "close"})
      cases.push_back(
          {std::string(error_name) + "At" + char(std::toupper(where[0])) + (where + 1), error, where});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(writes, printer_failure_test, ::testing::ValuesIn(failure_cases()), case_name());

// The printer file may be a device that refuses bytes, or a pipe whose reader has gone.
TEST(printer_file, AFullDeviceKeepsItsMessage) {
  temp_dir dir;
  fs::copy_file(fixtures_dir / "dvi/rules.dvi", dir / "doc.dvi");
  fs::create_symlink("/dev/full", dir / "doc.e72");
  run_result run = run_ninepin(dir.path(), {"-q", "-l", fixture_fonts_switch, "doc"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, fatal_entry("prtbmap(): Output error -- disk storage probably full", "1") + "\r\n");
}

// Pages that are black all over: far more printout than a pipe holds, so the writer meets the reader's
// departure whatever the timing.
std::vector<std::uint8_t> black_pages(int n) {
  constexpr std::int32_t dvi_units_per_pixel = 39280;  // at 120.6 pixels per inch
  dvi_builder b;
  for (int i = 1; i <= n; ++i)
    b.bop({i})
        .down(700 * dvi_units_per_pixel)
        .set_rule(700 * dvi_units_per_pixel, 440 * dvi_units_per_pixel)
        .eop();
  return b.finish();
}

TEST(printer_file, APipeWhoseReaderWentAwayIsAnErrorNotASignal) {
  temp_dir dir;
  write_file(dir / "doc.dvi", black_pages(100));
  ASSERT_EQ(mkfifo((dir / "doc.e72").c_str(), 0600), 0);
  std::string taken;
  // The reader takes a few bytes and goes, as a printer spooler that gave up would.
  std::thread reader([&] {
    int fd = open((dir / "doc.e72").c_str(), O_RDONLY);
    char few[16];
    ssize_t n = fd >= 0 ? read(fd, few, sizeof few) : -1;
    if (n > 0) taken.assign(few, static_cast<std::size_t>(n));
    if (fd >= 0) close(fd);
  });
  run_result run = run_ninepin(dir.path(), {"-q", "-l", "doc"});
  reader.join();
  EXPECT_FALSE(taken.empty());
  EXPECT_EQ(run.status, 1);
  const std::string message =
      "\r\nninepin: FATAL--prtbmap(): Output error on file [doc.e72] -- Broken pipe\r\n";
  EXPECT_TRUE(run.err.starts_with(message)) << run.err;
  EXPECT_TRUE(run.err.ends_with("]\r\n\r\n")) << run.err;
}

// A log on a full device: said once, the run goes on to its end, and then fails.
TEST(log_file, ALogThatCannotBeWrittenIsSaidOnceAndFailsTheRun) {
  temp_dir dir;
  fs::copy_file(fixtures_dir / "dvi/text.dvi", dir / "doc.dvi");
  fs::create_symlink("/dev/full", dir / "doc.err");
  run_result run = run_ninepin(dir.path(), {"-q", "-eTEXFONTS=/nowhere/", "doc"});
  temp_dir plain;
  fs::copy_file(fixtures_dir / "dvi/text.dvi", plain / "doc.dvi");
  run_result with_log = run_ninepin(plain.path(), {"-q", "-eTEXFONTS=/nowhere/", "doc"});
  ASSERT_EQ(with_log.status, 0);
  const std::string created = "[Log file [doc.err] created]\r\n";
  ASSERT_TRUE(with_log.err.starts_with(created));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, created + "Cannot write log file [doc.err] -- No space left on device\r\n" +
                         with_log.err.substr(created.size()));
  EXPECT_EQ(read_file(dir / "doc.e72"), read_file(plain / "doc.e72"));
}

// A fatal error in the log's device after a fatal error: the log is not read back from a device that never
// ends.
TEST(log_file, AFatalErrorWithAnUnwritableLogEndsAtOnce) {
  temp_dir dir;
  write_file(dir / "doc.dvi", std::string("not a DVI file"));
  fs::create_symlink("/dev/full", dir / "doc.err");
  run_result run = run_ninepin(dir.path(), {"-q", "doc"});
  const std::string message = "dviinit(): PRE doesn't occur first--are you sure this is a DVI file?";
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "[Log file [doc.err] created]\r\nCannot write log file [doc.err] -- No space left on device\r\n" +
                fatal_entry(message, "0") + "\r\n");
}

TEST(several_files, AFatalErrorInALaterFileLeavesTheEarlierPrintoutsAsTheyWere) {
  temp_dir alone, together;
  for (const temp_dir* dir : {&alone, &together}) {
    fs::copy_file(fixtures_dir / "dvi/text.dvi", dir->path() / "a.dvi");
    fs::copy_file(fixtures_dir / "dvi/pages.dvi", dir->path() / "b.dvi");
  }
  write_file(together / "c.dvi", std::string("\xf7\x02 cut short", 12));
  run_result first = run_ninepin(alone.path(), {"-q", "-l", fixture_fonts_switch, "a", "b"});
  run_result second = run_ninepin(together.path(), {"-q", "-l", fixture_fonts_switch, "a", "b", "c"});
  ASSERT_EQ(first.status, 0);
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(read_file(together / "a.e72"), read_file(alone / "a.e72"));
  EXPECT_EQ(read_file(together / "b.e72"), read_file(alone / "b.e72"));
  EXPECT_FALSE(read_file(alone / "a.e72").empty());
}

}  // namespace
}  // namespace ninepin
