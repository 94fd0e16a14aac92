#include "printer/page_workers.h"

#include "printer/epson.h"

namespace ninepin {

page_workers::page_workers(int painters, int pages_in_flight, page_writer& writer)
    : jobs_(static_cast<std::size_t>(pages_in_flight)), writer_(writer), painted_as_(jobs_.size(), 0) {
  threads_.reserve(static_cast<std::size_t>(painters) + 1);
  for (int i = 0; i < painters; ++i) threads_.emplace_back(&page_workers::paint_pages, this);
  threads_.emplace_back(&page_workers::write_pages, this);
}

page_workers::~page_workers() {
  {
    const std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  handed_.notify_all();
  painted_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void page_workers::rethrow_failure(std::unique_lock<std::mutex>& lock) {
  if (!failure_) return;
  const std::exception_ptr failure = failure_;
  lock.unlock();
  std::rethrow_exception(failure);
}

void page_workers::wait_until_written(std::unique_lock<std::mutex>& lock, std::uint64_t count) {
  done_.wait(lock, [&] { return failure_ || written_ >= count; });
  rethrow_failure(lock);
}

page_job& page_workers::next_job() {
  std::unique_lock<std::mutex> lock(mutex_);
  const std::uint64_t next = handed_over_;
  // Room for job `next` once job next - size is written.
  wait_until_written(lock, next >= jobs_.size() ? next - jobs_.size() + 1 : 0);
  return job(next);
}

void page_workers::hand_over() {
  {
    const std::lock_guard<std::mutex> hold(mutex_);
    ++handed_over_;
  }
  handed_.notify_one();
}

void page_workers::wait_until_written() {
  std::unique_lock<std::mutex> lock(mutex_);
  wait_until_written(lock, handed_over_);
}

void page_workers::drop_all() {
  // Every job handed over is taken up and finished, and the writer has let go of its last, before the jobs
  // are used again. The painters finish what they hold within a page's time.
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return !writing_ && painting_ == 0 && started_ == handed_over_; });
  written_ = handed_over_;
  failure_ = nullptr;
  lock.unlock();
  painted_.notify_one();
}

void page_workers::paint_pages() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    handed_.wait(lock, [&] { return stopping_ || started_ < handed_over_; });
    if (started_ == handed_over_) return;  // stopping, with nothing left to take up
    const std::uint64_t n = started_++;
    ++painting_;
    lock.unlock();
    paint_job(job(n));
    lock.lock();
    painted_as_[n % jobs_.size()] = n + 1;
    --painting_;
    painted_.notify_one();
    done_.notify_all();
  }
}

void page_workers::paint_job(page_job& page) {
  page.failure = nullptr;
  try {
    paint_recording(page.image, page.recording, *page.tone);
    clip_to_paper(*page.device, page.image);
    page.recording.pictures.clear();  // painted: the renderer alone decides how long they are kept
    encode_page_image(*page.device, page.run_length_encoding, page.image, page.bytes);
  } catch (...) {
    page.failure = std::current_exception();  // ends the run where the page would have been written
  }
}

void page_workers::write_pages() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    painted_.wait(
        lock, [&] { return stopping_ || (!failure_ && written_ < handed_over_ && is_painted(written_)); });
    if (stopping_) return;
    const std::uint64_t n = written_;
    writing_ = true;
    lock.unlock();
    page_job& page = job(n);
    std::exception_ptr ended;
    try {
      if (page.failure) std::rethrow_exception(page.failure);
      writer_.write_page(page);
    } catch (...) {
      ended = std::current_exception();
    }
    lock.lock();
    if (ended)
      failure_ = std::move(ended);
    else
      written_ = n + 1;
    writing_ = false;
    done_.notify_all();
  }
}

}  // namespace ninepin
