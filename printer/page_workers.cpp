#include "printer/page_workers.h"

#include <chrono>

#include "printer/epson.h"

namespace ninepin {

page_workers::page_workers(int painters, int pages_in_flight, page_writer& writer)
    : jobs_(static_cast<std::size_t>(pages_in_flight)),
      writer_(writer),
      made_(jobs_.size(), false),
      painters_awake_(painters) {
  threads_.reserve(static_cast<std::size_t>(painters) + 1);
  for (int i = 0; i < painters; ++i) threads_.emplace_back(&page_workers::paint, this);
  threads_.emplace_back(&page_workers::write, this);
}

page_workers::~page_workers() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  job_waiting_.notify_all();
  job_made_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void page_workers::rethrow_failure() {
  if (failure_) std::rethrow_exception(failure_);
}

page_job& page_workers::next_job() {
  std::unique_lock lock(mutex_);
  job_written_.wait(lock, [&] { return failure_ || handed_over_ - written_ < jobs_.size(); });
  rethrow_failure();
  return job(handed_over_);
}

void page_workers::hand_over() {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    made_[handed_over_ % jobs_.size()] = false;
    ++handed_over_;
    pages_handed_over_.store(handed_over_, std::memory_order_release);
    // A painter that is awake takes the next page up when it is done, and wakes another while pages wait: a
    // wake is a system call that costs about as much as reading a page, so this thread makes it only when no
    // painter is awake.
    wake = painters_awake_ == 0;
  }
  if (wake) job_waiting_.notify_one();
}

void page_workers::wait_until_written() {
  std::unique_lock lock(mutex_);
  job_written_.wait(lock, [&] { return failure_ || written_ == handed_over_; });
  rethrow_failure();
}

void page_workers::drop_all() {
  std::unique_lock lock(mutex_);
  // A job a thread has taken up is finished before its memory is used again.
  job_made_.wait(lock, [&] {
    if (writing_) return false;
    for (std::uint64_t n = written_; n < started_; ++n)
      if (!made_[n % jobs_.size()]) return false;
    return true;
  });
  handed_over_ = started_ = written_;
  pages_handed_over_.store(handed_over_, std::memory_order_release);
  failure_ = nullptr;
}

bool page_workers::watch_for_job(std::unique_lock<std::mutex>& lock) {
  // The next page usually comes within a few tens of microseconds: one painter at a time watches for it
  // awake, so that handing it over costs the interpreter's thread no system call to wake a painter.
  constexpr auto watch = std::chrono::microseconds(50);
  painter_watching_ = true;
  const std::uint64_t seen = handed_over_;
  lock.unlock();
  const auto until = std::chrono::steady_clock::now() + watch;
  while (pages_handed_over_.load(std::memory_order_acquire) == seen &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
  lock.lock();
  painter_watching_ = false;
  return started_ < handed_over_ || stopping_;
}

void page_workers::paint() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (started_ == handed_over_) {
      if (stopping_) return;
      if (!painter_watching_ && watch_for_job(lock)) continue;
      --painters_awake_;
      job_waiting_.wait(lock, [&] { return stopping_ || started_ < handed_over_; });
      ++painters_awake_;
      continue;
    }
    const std::uint64_t n = started_++;
    const bool more_waiting = started_ < handed_over_;
    lock.unlock();
    if (more_waiting) job_waiting_.notify_one();
    page_job& page = job(n);
    std::exception_ptr failed;
    try {
      paint_recording(page.image, page.recording);
      encode_page_image(*page.device, page.run_length_encoding, page.image, page.bytes);
    } catch (...) {
      failed = std::current_exception();  // ends the run where the page would have been written
    }
    lock.lock();
    page.failure = failed;
    made_[n % jobs_.size()] = true;
    job_made_.notify_all();
  }
}

void page_workers::write() {
  for (;;) {
    std::unique_lock lock(mutex_);
    job_made_.wait(lock, [&] {
      return stopping_ || (!failure_ && written_ < started_ && made_[written_ % jobs_.size()]);
    });
    if (stopping_) return;
    page_job& page = job(written_);
    writing_ = true;
    lock.unlock();
    std::exception_ptr ended;
    try {
      if (page.failure) std::rethrow_exception(page.failure);
      writer_.write_page(page);
    } catch (...) {
      ended = std::current_exception();
    }
    lock.lock();
    writing_ = false;
    if (ended)
      failure_ = ended;
    else
      ++written_;
    lock.unlock();
    job_written_.notify_all();
    job_made_.notify_all();
  }
}

}  // namespace ninepin
