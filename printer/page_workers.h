// Worker threads for the pages of a printout: painters paint recorded pages and make their printer bytes
// while the interpreter reads the next pages, and a writer writes the pages in page order, each after what
// the run said before it. The interpreter's thread hands pages over in order and says nothing while they are
// on their way: its messages are held and go with the next page handed over.
#pragma once

#include <atomic>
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
  void paint();
  // Waits awake a little for a job; whether one came (or the workers are stopping).
  bool watch_for_job(std::unique_lock<std::mutex>& lock);
  void write();
  page_job& job(std::uint64_t n) { return jobs_[n % jobs_.size()]; }
  void rethrow_failure();

  std::vector<page_job> jobs_;
  page_writer& writer_;
  std::mutex mutex_;
  std::condition_variable job_waiting_;  // for the painters
  std::condition_variable job_made_;     // for the writer, and for drop_all
  std::condition_variable job_written_;  // for the interpreter's thread
  // Counts of jobs since the start, job n being jobs_[n % size]: handed over >= started >= written.
  std::uint64_t handed_over_ = 0;
  std::uint64_t started_ = 0;  // taken up by a painter
  std::uint64_t written_ = 0;
  std::vector<bool> made_;         // by job
  std::exception_ptr failure_;     // what ended the writing
  int painters_awake_ = 0;         // painters not waiting for a job
  bool painter_watching_ = false;  // a painter waits for the next job awake
  // handed_over_, for the watching painter to read without the mutex.
  std::atomic<std::uint64_t> pages_handed_over_{0};
  bool writing_ = false;  // the writer is writing a job
  bool stopping_ = false;
  std::vector<std::thread> threads_;  // last: they start once everything above is made
};

}  // namespace ninepin
