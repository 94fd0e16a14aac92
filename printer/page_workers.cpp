#include "printer/page_workers.h"

#include <chrono>

#include "printer/epson.h"

namespace ninepin {

page_workers::page_workers(int painters, int pages_in_flight, page_writer& writer)
    : jobs_(static_cast<std::size_t>(pages_in_flight)),
      made_as_(std::make_unique<std::atomic<std::uint64_t>[]>(jobs_.size())),
      writer_(writer),
      painters_(static_cast<std::uint32_t>(painters)) {
  threads_.reserve(static_cast<std::size_t>(painters) + 1);
  for (int i = 0; i < painters; ++i) threads_.emplace_back(&page_workers::paint, this);
  threads_.emplace_back(&page_workers::write, this);
}

page_workers::~page_workers() {
  stopping_.store(true);
  raise(painters_signal_);
  raise(writer_signal_);
  for (std::thread& thread : threads_) thread.join();
}

void page_workers::raise(std::atomic<std::uint32_t>& signal) {
  signal.fetch_add(1);
  signal.notify_all();
}

void page_workers::rethrow_failure() {
  if (failed_.load(std::memory_order_acquire)) std::rethrow_exception(failure_);
}

void page_workers::wait_until_written(std::uint64_t count) {
  for (;;) {
    const std::uint32_t seen = written_signal_.load();
    rethrow_failure();
    if (written_.load(std::memory_order_acquire) >= count) return;
    written_signal_.wait(seen);
  }
}

page_job& page_workers::next_job() {
  const std::uint64_t next = handed_over_.load(std::memory_order_relaxed);
  // Room for job `next` once job next - size is written.
  if (next >= jobs_.size()) wait_until_written(next - jobs_.size() + 1);
  rethrow_failure();
  return job(next);
}

void page_workers::hand_over() {
  handed_over_.fetch_add(1);
  painters_signal_.fetch_add(1);
  // A painter that is awake takes the next job up when it is done, and wakes another while jobs wait: a wake
  // is a system call that costs about as much as reading a page, so this thread makes it only when every
  // painter sleeps.
  if (painters_asleep_.load() == painters_) painters_signal_.notify_one();
}

void page_workers::wait_until_written() {
  wait_until_written(handed_over_.load(std::memory_order_relaxed));
}

void page_workers::drop_all() {
  // Every job handed over is taken up and finished, and the writer has let go of its last, before the jobs
  // are used again. The painters finish what they hold within a page's time.
  const std::uint64_t handed = handed_over_.load(std::memory_order_relaxed);
  const auto idle = [&] {
    if (writing_.load() || started_.load() != handed) return false;
    for (std::uint64_t n = written_.load(); n < handed; ++n)
      if (!made(n)) return false;
    return true;
  };
  while (!idle()) std::this_thread::yield();
  written_.store(handed);
  failure_ = nullptr;
  failed_.store(false);
  raise(writer_signal_);
}

void page_workers::watch_for_job(std::uint32_t seen) {
  // The next page usually comes within a few tens of microseconds: one painter at a time watches for it
  // awake, so that handing it over costs the interpreter's thread no system call to wake a painter.
  constexpr auto watch = std::chrono::microseconds(50);
  const auto until = std::chrono::steady_clock::now() + watch;
  while (painters_signal_.load(std::memory_order_acquire) == seen && std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
  painter_watching_.store(false);
}

void page_workers::paint() {
  bool watched = false;
  for (;;) {
    const std::uint32_t seen = painters_signal_.load();
    std::uint64_t n = started_.load();
    if (n < handed_over_.load()) {
      if (!started_.compare_exchange_weak(n, n + 1)) continue;
      // More jobs waiting: another painter takes the next.
      if (n + 1 < handed_over_.load() && painters_asleep_.load() != 0) painters_signal_.notify_one();
      paint_job(n);
      watched = false;
      continue;
    }
    if (stopping_.load()) return;
    if (!watched && !painter_watching_.exchange(true)) {
      watch_for_job(seen);
      watched = true;
      continue;
    }
    painters_asleep_.fetch_add(1);
    if (painters_signal_.load() == seen) painters_signal_.wait(seen);
    painters_asleep_.fetch_sub(1);
    watched = false;
  }
}

void page_workers::paint_job(std::uint64_t n) {
  page_job& page = job(n);
  page.failure = nullptr;
  try {
    paint_recording(page.image, page.recording, *page.tone);
    clip_to_paper(*page.device, page.image);
    page.recording.pictures.clear();  // painted: the renderer alone decides how long they are kept
    encode_page_image(*page.device, page.run_length_encoding, page.image, page.bytes);
  } catch (...) {
    page.failure = std::current_exception();  // ends the run where the page would have been written
  }
  made_as_[n % jobs_.size()].store(n + 1, std::memory_order_release);
  raise(writer_signal_);
}

void page_workers::write() {
  for (;;) {
    const std::uint32_t seen = writer_signal_.load();
    if (stopping_.load()) return;
    const std::uint64_t n = written_.load();
    if (failed_.load() || n == handed_over_.load() || !made(n)) {
      writer_signal_.wait(seen);
      continue;
    }
    writing_.store(true);
    page_job& page = job(n);
    std::exception_ptr ended;
    try {
      if (page.failure) std::rethrow_exception(page.failure);
      writer_.write_page(page);
      written_.store(n + 1, std::memory_order_release);
    } catch (...) {
      ended = std::current_exception();
    }
    // Published once this thread holds the exception only through failure_: the thread that reads it may be
    // the one that destroys it.
    if (ended) {
      failure_ = std::move(ended);
      failed_.store(true, std::memory_order_release);
    }
    writing_.store(false);
    raise(written_signal_);
  }
}

}  // namespace ninepin
