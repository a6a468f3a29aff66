// A fixed crew of threads that shares out one job over a range of items (rows, columns) and
// waits until all are done. Thread t owns the t-th of equal contiguous shares of the range on
// every release (the program's thread is thread 0), so on an idle machine each part of the
// frame stays in one core's cache. An owner takes most of its share in one piece and the rest
// in small ones; a thread that runs out takes small pieces from the far end of another's share,
// so one thread the system has put aside or slowed (the machine is shared) does not hold up
// the pass.
#pragma once

#include <atomic>
#include <cfenv>
#include <chrono>
#include <cstdint>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace render {

class WorkerPool {
 public:
  // What a worker does between releases. Spin: a while before it sleeps, for the next release
  // of an unpaced run comes within microseconds. Sleep: at once, for a paced run's next pass is
  // far off and a spin would only burn a processor.
  enum class Idle { Spin, Sleep };

  // `threads` threads, the calling thread included: 1 starts no thread. The workers take the
  // calling thread's floating-point environment (precision, rounding), which the exact steps
  // rely on. Where the system starts fewer, the pool works with those (Threads() says how many)
  // and StartFailure() says why.
  explicit WorkerPool(unsigned threads, Idle idle = Idle::Spin);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  unsigned Threads() const { return threads_; }
  // Why a thread asked for could not be started; empty when all were.
  std::error_code StartFailure() const { return startFailure_; }

  // The most items one release shares out: a share's bounds are two 16-bit fields.
  static constexpr int kMostItems = 0xFFFF;

  // Calls job(thread, begin, end) on pieces [begin, end) that together cover 0 ... count - 1,
  // each item once, and returns when all have returned; their writes are then visible to the
  // caller. `thread` (0 ... Threads() - 1) is the calling thread's index, for its own scratch.
  // Pieces start and end on multiples of `grain` (or at count). The job must not throw. A count
  // above kMostItems is refused with std::length_error before any piece runs.
  template <typename Job>
  void Run(int count, int grain, Job& job) {
    Release(&CallJob<Job>, &job, count, grain);
  }

  // Where share `share` of `count` items starts, in whole grains: the same items on every
  // release.
  static int ShareStart(int count, int grain, unsigned share, unsigned shares);

 private:
  using Trampoline = void (*)(void* job, unsigned thread, int begin, int end);
  template <typename Job>
  static void CallJob(void* job, unsigned thread, int begin, int end) {
    (*static_cast<Job*>(job))(thread, begin, end);
  }

  void Release(Trampoline trampoline, void* job, int count, int grain);
  void WorkerLoop(unsigned thread);
  // Runs pieces of `generation` while there are any, from this thread's share first.
  void TakePieces(unsigned thread, std::uint32_t generation);
  // Takes a piece of `owner`'s share for `thread`: from the front for the owner, from the back
  // for anyone else. False once the share is empty.
  bool TakePiece(unsigned owner, unsigned thread, std::uint32_t generation, int& begin, int& end);

  // One share: the generation it belongs to (bits 32 ... 63), the next item at its front (bits
  // 16 ... 31) and the end of its back (bits 0 ... 15). A share of an older generation is the
  // whole share of the current one: whoever touches it first sets it. On a cache line of its
  // own, so that the owner's takes stay in its core.
  struct alignas(64) Share {
    std::atomic<std::uint64_t> bounds{0};
  };

  std::fenv_t environment_{};
  unsigned threads_ = 1;
  std::chrono::microseconds idleSpin_;
  Trampoline trampoline_ = nullptr;
  void* job_ = nullptr;
  // Atomic because a thread may read them for a piece it then fails to take, as the next
  // release sets them: only a taken piece uses what it read.
  std::atomic<int> count_{0};
  std::atomic<int> grain_{1};
  // Each release bumps the generation; a thread that slept through a whole release carries an
  // older generation and takes nothing. `done` counts the items finished. A waiter spins a
  // while (in an unpaced run the next release or the last piece comes within microseconds) and
  // then sleeps on the counter, so a paced run's idle workers use no CPU.
  std::atomic<std::uint32_t> generation_{0};
  alignas(64) std::atomic<std::uint32_t> done_{0};
  alignas(64) std::unique_ptr<Share[]> shares_;
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> workers_;
  std::error_code startFailure_;
};

}  // namespace render
