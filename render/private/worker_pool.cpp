#include "render/private/worker_pool.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

namespace render {

namespace {

// How long a waiter spins before it sleeps: longer than the gaps between the releases of an
// unpaced run (the two of one pass, and from pass to pass), far shorter than a paced pass.
constexpr std::chrono::microseconds kSpinTime{300};
constexpr int kSpinsPerClockReading = 64;

// Waits until `value` differs from `seen`: spins for `spinning` first, then sleeps in the
// kernel.
std::uint32_t AwaitChange(const std::atomic<std::uint32_t>& value, std::uint32_t seen,
                          std::chrono::microseconds spinning = kSpinTime) {
  const auto spinUntil = std::chrono::steady_clock::now() + spinning;
  while (spinning.count() > 0) {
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
    if (std::chrono::steady_clock::now() >= spinUntil) break;
  }
  for (;;) {
    value.wait(seen, std::memory_order_acquire);
    const std::uint32_t now = value.load(std::memory_order_acquire);
    if (now != seen) return now;
  }
}

constexpr unsigned kGenerationShift = 32;
constexpr unsigned kFrontShift = 16;
constexpr std::uint64_t kItemMask = WorkerPool::kMostItems;
static_assert(kItemMask < std::uint64_t{1} << kFrontShift);

std::uint64_t Bounds(std::uint32_t generation, int front, int back) {
  return std::uint64_t{generation} << kGenerationShift |
         static_cast<std::uint64_t>(front) << kFrontShift | static_cast<std::uint64_t>(back);
}

}  // namespace

WorkerPool::WorkerPool(unsigned threads, Idle idle)
    : threads_(threads > 1 ? threads : 1),
      idleSpin_(idle == Idle::Spin ? kSpinTime : std::chrono::microseconds(0)) {
  std::fegetenv(&environment_);
  shares_ = std::make_unique<Share[]>(threads_);
  workers_.reserve(threads_ - 1);
  for (unsigned thread = 1; thread < threads_; ++thread) {
    try {
      workers_.emplace_back([this, thread] { WorkerLoop(thread); });
    } catch (const std::system_error& error) {
      // The system starts no more (memory, a process limit): the pool works with those it has.
      // Those started read the count only after the first release, which comes after this.
      startFailure_ = error.code();
      break;
    }
  }
  threads_ = static_cast<unsigned>(workers_.size()) + 1;
}

WorkerPool::~WorkerPool() {
  stopping_.store(true, std::memory_order_relaxed);
  generation_.fetch_add(1, std::memory_order_release);
  generation_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

int WorkerPool::ShareStart(int count, int grain, unsigned share, unsigned shares) {
  const auto grains = static_cast<unsigned>((count + grain - 1) / grain);
  return std::min(count, grain * static_cast<int>(grains * share / shares));
}

void WorkerPool::Release(Trampoline trampoline, void* job, int count, int grain) {
  // A larger count would wrap in a share's bounds: the shares would hold fewer items than the
  // release waits for, and it would wait for ever.
  if (count > kMostItems) {
    throw std::length_error("WorkerPool: " + std::to_string(count) + " items, more than the " +
                            std::to_string(kMostItems) + " one release can share out");
  }
  if (count <= 0) return;
  if (workers_.empty()) {
    trampoline(job, 0, 0, count);
    return;
  }
  trampoline_ = trampoline;
  job_ = job;
  count_.store(count, std::memory_order_relaxed);
  grain_.store(std::max(grain, 1), std::memory_order_relaxed);
  done_.store(0, std::memory_order_relaxed);
  const std::uint32_t generation = generation_.load(std::memory_order_relaxed) + 1;
  // An exchange rather than a store: notify_all then looks for sleepers, and only a
  // read-modify-write keeps that look after the new generation on every processor and
  // emulator (under qemu-user on x86-64 the look can pass a plain store, and the wake-up is
  // lost).
  generation_.exchange(generation, std::memory_order_acq_rel);
  generation_.notify_all();
  TakePieces(0, generation);
  const auto all = static_cast<std::uint32_t>(count);
  for (std::uint32_t done = done_.load(std::memory_order_acquire); done != all;) {
    done = AwaitChange(done_, done);
  }
}

// Every share reaches the current generation and is emptied before a release returns, so a
// share of an older generation belongs to a release that has not touched it yet, and a thread
// that carries an older generation than a share's takes nothing from it.
bool WorkerPool::TakePiece(unsigned owner, unsigned thread, std::uint32_t generation, int& begin,
                           int& end) {
  std::atomic<std::uint64_t>& bounds = shares_[owner].bounds;
  const int count = count_.load(std::memory_order_relaxed);
  const int grain = grain_.load(std::memory_order_relaxed);
  std::uint64_t held = bounds.load(std::memory_order_acquire);
  for (;;) {
    const auto heldGeneration = static_cast<std::uint32_t>(held >> kGenerationShift);
    if (heldGeneration != generation) {
      if (static_cast<std::int32_t>(heldGeneration - generation) > 0) return false;
      const std::uint64_t whole = Bounds(generation, ShareStart(count, grain, owner, threads_),
                                         ShareStart(count, grain, owner + 1, threads_));
      if (bounds.compare_exchange_weak(held, whole, std::memory_order_acq_rel)) held = whole;
      continue;
    }
    const int front = static_cast<int>((held >> kFrontShift) & kItemMask);
    const int back = static_cast<int>(held & kItemMask);
    if (front >= back) return false;
    if (owner == thread) {
      // Most of the share at once: an eighth (at least a grain) stays for a thread that runs
      // out first, so a share takes three or four calls when nobody needs to help.
      const int remaining = back - front;
      const int reserve = remaining > grain ? std::max(grain, remaining / 8) : 0;
      begin = front;
      end = std::min(back, front + std::max(grain, (remaining - reserve) / grain * grain));
    } else {
      begin = std::max(front, (back - 1) / grain * grain);
      end = back;
    }
    const std::uint64_t left =
        owner == thread ? Bounds(generation, end, back) : Bounds(generation, front, begin);
    if (bounds.compare_exchange_weak(held, left, std::memory_order_acq_rel)) return true;
  }
}

void WorkerPool::TakePieces(unsigned thread, std::uint32_t generation) {
  std::uint32_t finished = 0;
  for (unsigned step = 0; step < threads_; ++step) {
    const unsigned owner = (thread + step) % threads_;
    int begin = 0;
    int end = 0;
    while (TakePiece(owner, thread, generation, begin, end)) {
      // Taken in this generation, so this release is still running and `job_` is its job.
      trampoline_(job_, thread, begin, end);
      finished += static_cast<std::uint32_t>(end - begin);
    }
  }
  if (finished == 0) return;
  // Read before this thread's pieces are counted: until then the release cannot end, and the
  // next one cannot set its own count.
  const auto all = static_cast<std::uint32_t>(count_.load(std::memory_order_relaxed));
  if (done_.fetch_add(finished, std::memory_order_acq_rel) + finished == all) done_.notify_one();
}

void WorkerPool::WorkerLoop(unsigned thread) {
  std::fesetenv(&environment_);
  // The generation at construction, not a fresh load: a release may come before this thread
  // first runs, and it must not be mistaken for one already seen.
  std::uint32_t seen = 0;
  for (;;) {
    seen = AwaitChange(generation_, seen, idleSpin_);
    if (stopping_.load(std::memory_order_relaxed)) return;
    TakePieces(thread, seen);
  }
}

}  // namespace render
