// Files that the user gave are never emptied: an output file or log that would be the DVI file itself is
// refused.
#include <gtest/gtest.h>

#include "dvi_builder.h"
#include "test_support.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

// Each test writes a small one-page DVI file under a name that one of the run's own files would
// take, runs ninepin on it, and expects status 1 with the DVI bytes unchanged. The bytes are kept
// in a string so that the file can be compared whole afterwards.
std::string dvi_with_special() {
  dvi_builder b;
  b.bop({1}).special("x").eop();
  auto bytes = b.finish();
  return std::string(bytes.begin(), bytes.end());
}

// The absent paper.err shows that the refusal comes before any log is created.
TEST(data_safety, OutputNamedLikeTheDviFileIsRefused) {
  temp_dir dir;
  const std::string dvi = dvi_with_special();
  write_file(dir / "paper.e72", dvi);
  run_result r = run_ninepin(dir.path(), {"-q", "paper.e72"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, fatal_text("dviinit(): ninepin: output file [paper.e72] would overwrite the DVI file"));
  EXPECT_EQ(read_file(dir / "paper.e72"), dvi);
  EXPECT_FALSE(fs::exists(dir / "paper.err"));
}

// Opening the link for writing would empty its target, so real.dvi is the file compared.
TEST(data_safety, OutputReachingTheDviFileThroughAnotherNameIsRefused) {
  temp_dir dir;
  const std::string dvi = dvi_with_special();
  write_file(dir / "real.dvi", dvi);
  fs::create_symlink("real.dvi", dir / "paper.e72");
  run_result r = run_ninepin(dir.path(), {"-q", "paper.e72"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file(dir / "real.dvi"), dvi);
}

// The empty paper.e72 shows that the output was already created when the log failed.
TEST(data_safety, LogNamedLikeTheDviFileCannotBeCreated) {
  temp_dir dir;
  const std::string dvi = dvi_with_special();
  write_file(dir / "paper.err", dvi);
  run_result r = run_ninepin(dir.path(), {"-q", "paper.err"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "Cannot open log file [paper.err]\r\n" + fatal_text("Cannot open log file [paper.err]", "1"));
  EXPECT_EQ(read_file(dir / "paper.err"), dvi);
  EXPECT_EQ(read_file(dir / "paper.e72"), "");
}

}  // namespace
}  // namespace ninepin
