// Worker threads for the pages of a printout: painters paint recorded pages and make their printer bytes
// while the interpreter reads the next pages, and a writer writes the pages in page order, each after what
// the run said before it. The interpreter's thread hands pages over in order and says nothing while they are
// on their way: its messages are held and go with the next page handed over.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "core/message_hold.h"
#include "core/messages.h"
#include "page/page_image.h"
#include "page/page_recording.h"
#include "printer/device.h"
#include "printer/page_bytes.h"

namespace ninepin {

// One page on its way: what the interpreter recorded and said before it, and what a painter made of it.
struct page_job {
  page_recording recording;
  held_messages said_before;                   // said before the page is written
  page_counters counters{};                    // of the page, for a failure to write it
  page_image image;                            // allocated by the interpreter's thread, at the page's size
  const device_description* device = nullptr;  // what it prints on
  const halftone* tone = nullptr;              // its greys
  bool run_length_encoding = false;
  page_bytes bytes;            // the page's printer bytes, once painted
  std::exception_ptr failure;  // what stopped the painting, if anything did
};

// What writes the pages, on the writing thread; it may end the run by throwing.
class page_writer {
 public:
  virtual void write_page(page_job& job) = 0;

 protected:
  ~page_writer() = default;
};

class page_workers {
 public:
  // `painters` painting threads and one writing thread, at most `pages_in_flight` pages handed over and not
  // yet written.
  page_workers(int painters, int pages_in_flight, page_writer& writer);
  ~page_workers();
  page_workers(const page_workers&) = delete;
  page_workers& operator=(const page_workers&) = delete;

  // Every job, to be set up while none is on its way.
  std::vector<page_job>& jobs() { return jobs_; }
  // The job the next page is recorded into, once there is room for it. Rethrows what ended the writing.
  page_job& next_job();
  // Hands the next job over to be painted, made into bytes and written.
  void hand_over();
  // Waits until every page handed over is written. Rethrows what ended the writing.
  void wait_until_written();
  // After the writing ended: waits until no thread works on a job, then drops every job not written and
  // forgets the end.
  void drop_all();

 private:
  // Waits, holding `lock`, until `count` jobs are written. Rethrows what ended the writing.
  void wait_until_written(std::unique_lock<std::mutex>& lock, std::uint64_t count);
  void rethrow_failure(std::unique_lock<std::mutex>& lock);
  void paint_pages();
  // Paints job n, which this painter has taken up.
  void paint_job(page_job& page);
  void write_pages();
  bool is_painted(std::uint64_t n) const { return painted_as_[n % jobs_.size()] == n + 1; }
  page_job& job(std::uint64_t n) { return jobs_[n % jobs_.size()]; }

  std::vector<page_job> jobs_;
  page_writer& writer_;
  // Everything below is read and written under the mutex; the jobs are each in one thread's hands at a time:
  // the interpreter's until handed over, a painter's until made, the writer's until written.
  std::mutex mutex_;
  std::condition_variable handed_;   // painters wait: a job handed over, or the end
  std::condition_variable painted_;  // the writer waits: a job made, the writing free to go on, or the end
  std::condition_variable done_;     // the interpreter's thread waits: a job written, painted, or failed
  std::vector<std::uint64_t> painted_as_;  // job n's place holds n + 1 once job n is made
  // Counts of jobs since the start, job n being jobs_[n % size]: handed over >= started >= written.
  std::uint64_t handed_over_ = 0;
  std::uint64_t started_ = 0;
  std::uint64_t written_ = 0;
  int painting_ = 0;            // painters with a job in hand
  bool writing_ = false;        // the writer is writing a job
  std::exception_ptr failure_;  // what ended the writing, if anything did
  bool stopping_ = false;
  std::vector<std::thread> threads_;  // last: they start once everything above is made
};

}  // namespace ninepin
