// A fixed crew of threads that runs one job in parts and waits for all of them: the program's
// thread takes part 0 itself, worker k takes part k, the same part on every release.
#pragma once

#include <atomic>
#include <cfenv>
#include <cstdint>
#include <thread>
#include <vector>

namespace render {

class WorkerPool {
 public:
  // `threads` parts, the calling thread included: 1 starts no thread. The workers take the
  // calling thread's floating-point environment (precision, rounding), which the exact steps
  // rely on.
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  unsigned Parts() const { return static_cast<unsigned>(workers_.size()) + 1; }

  // Calls job(part) for every part 0 ... Parts() - 1 and returns when all have returned; the
  // writes of every part are then visible to the caller. The job must not throw.
  template <typename Job>
  void Run(Job& job) {
    Release(&CallJob<Job>, &job);
  }

 private:
  using Trampoline = void (*)(void* job, unsigned part);
  template <typename Job>
  static void CallJob(void* job, unsigned part) {
    (*static_cast<Job*>(job))(part);
  }

  void Release(Trampoline trampoline, void* job);
  void WorkerLoop(unsigned part);

  std::fenv_t environment_{};
  Trampoline trampoline_ = nullptr;
  void* job_ = nullptr;
  // Each release bumps the generation; each worker counts `unfinished` down when its part is
  // done. A waiter spins a little (the next release or the last part usually comes within
  // microseconds) and then sleeps on the counter, so a paced run's idle workers use no CPU.
  std::atomic<std::uint32_t> generation_{0};
  std::atomic<std::uint32_t> unfinished_{0};
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> workers_;
};

}  // namespace render
