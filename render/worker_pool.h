// A fixed crew of threads that runs one job in chunks and waits for all of them. Thread t owns
// chunks t, t + threads, t + 2 threads ... on every release (the program's thread is thread 0)
// and runs them first, so on an idle machine each part of the frame stays in one core's cache,
// and each thread's share mixes cheap and dear parts (sky rows and floor rows). A thread that
// is done takes chunks another has not started, so one thread the system has put aside (the
// machine is shared) does not hold up the pass.
#pragma once

#include <atomic>
#include <cfenv>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace render {

class WorkerPool {
 public:
  static constexpr unsigned kChunksPerThread = 4;

  // `threads` threads, the calling thread included: 1 starts no thread. The workers take the
  // calling thread's floating-point environment (precision, rounding), which the exact steps
  // rely on.
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  unsigned Threads() const { return static_cast<unsigned>(workers_.size()) + 1; }
  unsigned Chunks() const { return chunks_; }

  // Calls job(chunk) for every chunk 0 ... Chunks() - 1, each once, and returns when all have
  // returned; the writes of every chunk are then visible to the caller. The job must not throw.
  template <typename Job>
  void Run(Job& job) {
    Release(&CallJob<Job>, &job);
  }

 private:
  using Trampoline = void (*)(void* job, unsigned chunk);
  template <typename Job>
  static void CallJob(void* job, unsigned chunk) {
    (*static_cast<Job*>(job))(chunk);
  }

  void Release(Trampoline trampoline, void* job);
  void WorkerLoop(unsigned thread);
  // Runs the chunks of `generation` that are still free, this thread's own first.
  void TakeChunks(unsigned thread, std::uint32_t generation);

  // One thread's chunks: the generation they belong to (high half) and the next one not yet
  // taken (low half), advanced by whoever takes it. On a cache line of its own, so that the
  // owner's claims stay in its core.
  struct alignas(64) ChunkSlot {
    std::atomic<std::uint64_t> next{0};
  };

  std::fenv_t environment_{};
  unsigned chunks_ = 1;
  Trampoline trampoline_ = nullptr;
  void* job_ = nullptr;
  // Each release bumps the generation; a thread that slept through a whole release carries an
  // older generation and takes nothing. `done` counts the chunks finished. A waiter spins a
  // while (in an unpaced run the next release or the last chunk comes within microseconds) and
  // then sleeps on the counter, so a paced run's idle workers use no CPU.
  std::atomic<std::uint32_t> generation_{0};
  alignas(64) std::atomic<std::uint32_t> done_{0};
  std::unique_ptr<ChunkSlot[]> slots_;
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> workers_;
};

}  // namespace render
