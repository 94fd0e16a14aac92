// --print: each printout handed to lp as a raw job once the run has printed every document, here to a
// stand-in for lp that keeps what it was given. (cups/tests/cupsd_test.sh sends one to a real scheduler.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dvi_builder.h"
#include "dvi_run_support.h"
#include "test_support.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

// lp as CUPS's: it takes the arguments, keeps the file it is given and names the request; a queue called
// "nosuch" it refuses, as lp refuses a queue that does not exist.
const char* const fake_lp = R"SH(#!/bin/sh
n=$(($(cat "$LP_DIR/count" 2>/dev/null || echo 0) + 1))
echo $n >"$LP_DIR/count"
printf '%s\n' "$@" >"$LP_DIR/args-$n"
for last in "$@"; do :; done
case " $* " in
  *" -d nosuch "*) echo "lp: The printer or class does not exist." >&2; exit 1 ;;
esac
cp "$last" "$LP_DIR/job-$n"
echo "request id is queue-$n (1 file(s))"
)SH";

struct lp_place {
  lp_place() {
    fs::create_directories(bin());
    write_file(bin() / "lp", fake_lp);
    fs::permissions(bin() / "lp", fs::perms::owner_all);
    write_file(dir / "paper.dvi", dvi_builder().bop({1}).put_rule(655360, 655360).eop().finish());
  }
  fs::path bin() const { return dir / "bin"; }
  run_result run(std::vector<std::string> args, bool with_lp = true) const {
    args.insert(args.begin(), "-l");
    return run_ninepin(dir.path(), args,
                       {{"PATH", with_lp ? bin().string() + ":/usr/bin:/bin" : (dir / "nowhere").string()},
                        {"LP_DIR", dir.path().string()}});
  }
  int jobs() const { return fs::exists(dir / "count") ? std::stoi(read_file(dir / "count")) : 0; }
  std::string args(int n) const { return read_file(dir / ("args-" + std::to_string(n))); }
  std::string job(int n) const { return read_file(dir / ("job-" + std::to_string(n))); }
  temp_dir dir;
};

TEST(print_queue, EachPrintoutGoesToTheQueueAsARawJob) {
  struct queue_case {
    const char* name;
    std::string switch_text;
    std::string lp_arguments;
    std::string where;
  };
  const queue_case cases[] = {
      {"Named", "--print=office", "-d\noffice\n-o\nraw\n-t\npaper\n--\npaper.e72\n", "print queue [office]"},
      {"Default", "--print", "-o\nraw\n-t\npaper\n--\npaper.e72\n", "the default print queue"},
  };
  for (const queue_case& c : cases) {
    SCOPED_TRACE(c.name);
    lp_place place;
    const run_result r = place.run({c.switch_text, "paper"});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(place.jobs(), 1);
    EXPECT_EQ(place.args(1), c.lp_arguments);
    EXPECT_EQ(place.job(1), read_file(place.dir / "paper.e72"));
    EXPECT_FALSE(place.job(1).empty());
    EXPECT_NE(
        r.err.find("[Printout paper.e72 sent to " + c.where + ": request id is queue-1 (1 file(s))]\r\n"),
        std::string::npos)
        << r.err;
  }
}

// Every document of the run, in order, each with its own title; at any density and with page ranges.
TEST(print_queue, EveryDocumentIsSentInOrder) {
  lp_place place;
  write_file(place.dir / "second.dvi", dvi_builder().bop({1}).put_rule(65536, 65536).eop().finish());
  const run_result r = place.run({"-q", "-g240x216", "-o1", "--print=office", "paper", "second"});
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(place.jobs(), 2);
  EXPECT_NE(place.args(1).find("-t\npaper\n--\npaper.e72\n"), std::string::npos);
  EXPECT_NE(place.args(2).find("-t\nsecond\n--\nsecond.e72\n"), std::string::npos);
  EXPECT_EQ(place.job(2), read_file(place.dir / "second.e72"));
  EXPECT_EQ(r.err, "");
}

// A queue lp refuses, or no lp at all, ends the run with status 1; the printout is still written. After a
// fatal error nothing is sent.
TEST(print_queue, WhatCannotBeSentEndsTheRun) {
  {
    lp_place place;
    const run_result r = place.run({"-q", "--print=nosuch", "paper"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(
        r.err.find("print():  Printout [paper.e72] not sent to print queue [nosuch]: lp: The printer or "
                   "class does not exist."),
        std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::exists(place.dir / "paper.e72"));
  }
  {
    lp_place place;
    const run_result r = place.run({"-q", "--print=office", "paper"}, false);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("print():  The printout cannot be sent to a print queue: lp is not installed"),
              std::string::npos)
        << r.err;
  }
  {
    lp_place place;
    write_file(place.dir / "broken.dvi", "not a DVI file");
    const run_result r = place.run({"-q", "--print=office", "paper", "broken"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(place.jobs(), 0);
  }
}

TEST(print_queue, AQueueNameMustBeOne) {
  for (const std::string queue : {"", "-x", "a b", "a/b", "a#b", "\x1b]0;x"}) {
    lp_place place;
    const run_result r = place.run({"--print=" + queue, "paper"});
    EXPECT_EQ(r.status, 1) << queue;
    EXPECT_NE(r.err.find("--expected --print or --print=QUEUE, a queue's name"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(place.jobs(), 0);
  }
}

}  // namespace
}  // namespace ninepin
