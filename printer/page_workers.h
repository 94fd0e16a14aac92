// Worker threads for the pages of a printout: painters paint recorded pages and make their printer bytes
// while the interpreter reads the next pages, and a writer writes the pages in page order, each after what
// the run said before it. The interpreter's thread hands pages over in order and says nothing while they are
// on their way: its messages are held and go with the next page handed over.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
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
  // Waits until `count` jobs are written. Rethrows what ended the writing.
  void wait_until_written(std::uint64_t count);
  void paint();
  // Paints job n, which this painter has taken up, and tells the writer.
  void paint_job(std::uint64_t n);
  // Waits awake a little for the next job, the painters' signal being `seen`.
  void watch_for_job(std::uint32_t seen);
  void write();
  bool made(std::uint64_t n) const {
    return made_as_[n % jobs_.size()].load(std::memory_order_acquire) == n + 1;
  }
  page_job& job(std::uint64_t n) { return jobs_[n % jobs_.size()]; }
  void rethrow_failure();
  // A signal changes whenever its waiters may have something to do; they wait for it to change.
  static void raise(std::atomic<std::uint32_t>& signal);

  std::vector<page_job> jobs_;
  std::unique_ptr<std::atomic<std::uint64_t>[]> made_as_;  // job n's place holds n + 1 once job n is made
  page_writer& writer_;
  const std::uint32_t painters_;
  // Counts of jobs since the start, job n being jobs_[n % size]: handed over >= started >= written. Only the
  // interpreter's thread hands over, painters take jobs up one at a time, and only the writer writes.
  std::atomic<std::uint64_t> handed_over_{0};
  std::atomic<std::uint64_t> started_{0};
  std::atomic<std::uint64_t> written_{0};
  std::atomic<std::uint32_t> painters_signal_{0};  // a job handed over, or the end
  std::atomic<std::uint32_t> writer_signal_{0};    // a job made, the writing free to go on, or the end
  std::atomic<std::uint32_t> written_signal_{0};   // a job written, or the writing ended
  std::atomic<std::uint32_t> painters_asleep_{0};
  std::atomic<bool> painter_watching_{false};  // a painter waits for the next job awake
  std::atomic<bool> writing_{false};           // the writer is writing a job
  std::atomic<bool> failed_{false};            // the writing ended: failure_ says how
  std::exception_ptr failure_;                 // written before failed_ is set, read after it is seen
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> threads_;  // last: they start once everything above is made
};

}  // namespace ninepin
