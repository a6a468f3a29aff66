#include "render/worker_pool.h"

#include <immintrin.h>

namespace render {

namespace {

// About 50 microseconds of spinning before a waiter sleeps: longer than the gap between the
// two releases of one pass and between unpaced passes, far shorter than a paced pass.
constexpr int kSpinsBeforeSleep = 4000;

// Waits until `value` differs from `seen`: spins first, then sleeps in the kernel.
std::uint32_t AwaitChange(const std::atomic<std::uint32_t>& value, std::uint32_t seen) {
  for (int spin = 0; spin < kSpinsBeforeSleep; ++spin) {
    const std::uint32_t now = value.load(std::memory_order_acquire);
    if (now != seen) return now;
    _mm_pause();
  }
  for (;;) {
    value.wait(seen, std::memory_order_acquire);
    const std::uint32_t now = value.load(std::memory_order_acquire);
    if (now != seen) return now;
  }
}

}  // namespace

WorkerPool::WorkerPool(unsigned threads) {
  std::fegetenv(&environment_);
  const unsigned workers = threads > 1 ? threads - 1 : 0;
  workers_.reserve(workers);
  for (unsigned part = 1; part <= workers; ++part) {
    workers_.emplace_back([this, part] { WorkerLoop(part); });
  }
}

WorkerPool::~WorkerPool() {
  stopping_.store(true, std::memory_order_relaxed);
  generation_.fetch_add(1, std::memory_order_release);
  generation_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void WorkerPool::Release(Trampoline trampoline, void* job) {
  if (workers_.empty()) {
    trampoline(job, 0);
    return;
  }
  trampoline_ = trampoline;
  job_ = job;
  unfinished_.store(static_cast<std::uint32_t>(workers_.size()), std::memory_order_relaxed);
  generation_.fetch_add(1, std::memory_order_release);
  generation_.notify_all();
  trampoline(job, 0);
  for (std::uint32_t left = unfinished_.load(std::memory_order_acquire); left != 0;) {
    left = AwaitChange(unfinished_, left);
  }
}

void WorkerPool::WorkerLoop(unsigned part) {
  std::fesetenv(&environment_);
  // The generation at construction, not a fresh load: a release may come before this thread
  // first runs, and it must not be mistaken for the state already seen.
  std::uint32_t seen = 0;
  for (;;) {
    seen = AwaitChange(generation_, seen);
    if (stopping_.load(std::memory_order_relaxed)) return;
    trampoline_(job_, part);
    if (unfinished_.fetch_sub(1, std::memory_order_acq_rel) == 1) unfinished_.notify_one();
  }
}

}  // namespace render
