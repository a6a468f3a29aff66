#include "render/worker_pool.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <chrono>
#include <thread>

namespace render {

namespace {

// How long a waiter spins before it sleeps: longer than the gaps between the releases of an
// unpaced run (the two of one pass, and from pass to pass), far shorter than a paced pass.
constexpr std::chrono::microseconds kSpinTime{300};
constexpr int kSpinsPerClockReading = 64;

// Waits until `value` differs from `seen`: spins first, then sleeps in the kernel.
std::uint32_t AwaitChange(const std::atomic<std::uint32_t>& value, std::uint32_t seen) {
  const auto spinUntil = std::chrono::steady_clock::now() + kSpinTime;
  do {
    for (int spin = 0; spin < kSpinsPerClockReading; ++spin) {
      const std::uint32_t now = value.load(std::memory_order_acquire);
      if (now != seen) return now;
#if defined(__x86_64__)
      _mm_pause();  // the processor's hint that this is a spin
#endif
    }
    // On a machine with more runnable threads than processors, the thread being waited for
    // may be the one this spin keeps from running.
    std::this_thread::yield();
  } while (std::chrono::steady_clock::now() < spinUntil);
  for (;;) {
    value.wait(seen, std::memory_order_acquire);
    const std::uint32_t now = value.load(std::memory_order_acquire);
    if (now != seen) return now;
  }
}

constexpr unsigned kGenerationShift = 32;
constexpr std::uint64_t kIndexMask = 0xFFFFFFFF;

}  // namespace

WorkerPool::WorkerPool(unsigned threads) {
  std::fegetenv(&environment_);
  const unsigned workers = threads > 1 ? threads - 1 : 0;
  chunks_ = workers == 0 ? 1 : threads * kChunksPerThread;
  slots_ = std::make_unique<ChunkSlot[]>(workers + 1);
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
  const std::uint32_t generation = generation_.load(std::memory_order_relaxed) + 1;
  for (unsigned thread = 0; thread < Threads(); ++thread) {
    slots_[thread].next.store(std::uint64_t{generation} << kGenerationShift,
                              std::memory_order_relaxed);
  }
  generation_.store(generation, std::memory_order_release);
  generation_.notify_all();
  TakeChunks(0, generation);
  for (std::uint32_t done = done_.load(std::memory_order_acquire); done != chunks_;) {
    done = AwaitChange(done_, done);
  }
}

void WorkerPool::TakeChunks(unsigned thread, std::uint32_t generation) {
  const unsigned threads = Threads();
  std::uint32_t finished = 0;
  for (unsigned step = 0; step < threads; ++step) {
    const unsigned owner = (thread + step) % threads;
    std::atomic<std::uint64_t>& next = slots_[owner].next;
    std::uint64_t held = next.load(std::memory_order_acquire);
    while ((held >> kGenerationShift) == generation && (held & kIndexMask) < kChunksPerThread) {
      if (!next.compare_exchange_weak(held, held + 1, std::memory_order_acq_rel)) continue;
      // Taken in this generation, so this release is still running and `job_` is its job.
      trampoline_(job_, static_cast<unsigned>(held & kIndexMask) * threads + owner);
      ++finished;
      held = next.load(std::memory_order_acquire);
    }
  }
  if (finished != 0 && done_.fetch_add(finished, std::memory_order_acq_rel) + finished == chunks_) {
    done_.notify_one();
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
