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
  chunks_ = workers == 0 ? 1 : threads * kChunksPerThread;
  claimed_ = std::make_unique<std::atomic<std::uint32_t>[]>(chunks_);
  for (unsigned chunk = 0; chunk < chunks_; ++chunk) claimed_[chunk].store(0);
  workers_.reserve(workers);
  for (unsigned thread = 1; thread <= workers; ++thread) {
    workers_.emplace_back([this, thread] { WorkerLoop(thread); });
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
  done_.store(0, std::memory_order_relaxed);
  const std::uint32_t generation = generation_.fetch_add(1, std::memory_order_release) + 1;
  generation_.notify_all();
  TakeChunks(0, generation);
  for (std::uint32_t done = done_.load(std::memory_order_acquire); done != chunks_;) {
    done = AwaitChange(done_, done);
  }
}

// Generations only grow (modulo 2^32): a slot claims for a newer generation only.
bool WorkerPool::Claim(unsigned chunk, std::uint32_t generation) {
  std::uint32_t held = claimed_[chunk].load(std::memory_order_relaxed);
  while (static_cast<std::int32_t>(generation - held) > 0) {
    if (claimed_[chunk].compare_exchange_weak(held, generation, std::memory_order_acq_rel)) {
      return true;
    }
  }
  return false;
}

void WorkerPool::TakeChunks(unsigned thread, std::uint32_t generation) {
  const unsigned first = thread * kChunksPerThread;
  for (unsigned step = 0; step < chunks_; ++step) {
    const unsigned chunk = (first + step) % chunks_;
    if (!Claim(chunk, generation)) continue;
    // Claimed, so this release is still running and `job_` is its job.
    trampoline_(job_, chunk);
    if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == chunks_) done_.notify_one();
  }
}

void WorkerPool::WorkerLoop(unsigned thread) {
  std::fesetenv(&environment_);
  // The generation at construction, not a fresh load: a release may come before this thread
  // first runs, and it must not be mistaken for one already seen.
  std::uint32_t seen = 0;
  for (;;) {
    seen = AwaitChange(generation_, seen);
    if (stopping_.load(std::memory_order_relaxed)) return;
    TakeChunks(thread, seen);
  }
}

}  // namespace render
