// Work on a run's passes that takes longer than a pass (composing a frame, hashing one,
// encoding one), done on other threads while the results are still taken in pass order on the
// program's thread. Standard library only: every layer may use it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace base {

// A ring of job slots. The program's thread fills the slot of each job's sequence number and
// submits it; the workers take the submitted jobs in order, each one job at a time; the jobs
// are handed back in the order submitted. The slot of job n is filled again only once job
// n - slots has been handed back, and everything a slot holds passes between threads under the
// mutex, so a job needs no locking of its own.
template <typename Job>
class OrderedWork {
 public:
  // `work` runs on the workers, once for each job; no workers: on the program's thread, at
  // Submit. The slots are twice the workers. Each worker calls `start` first (to take the
  // program's floating-point environment, say).
  OrderedWork(unsigned workers, std::function<void(Job&)> work,
              const std::function<void()>& start = {})
      : work_(std::move(work)), slots_(workers == 0 ? 1 : 2 * static_cast<std::size_t>(workers)) {
    for (unsigned i = 0; i < workers; ++i) {
      threads_.emplace_back([this, start] {
        if (start) start();
        Work();
      });
    }
  }
  ~OrderedWork() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    submitted_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;

  // The slot of the next job, to fill before Submit; while every slot is in flight, hands back
  // the oldest job first (waiting for it).
  template <typename HandBack>
  Job& Next(HandBack&& handBack) {
    if (next_ - oldest_ == slots_.size()) HandBackOldest(handBack, Wait::Yes);
    return slots_[next_ % slots_.size()].job;
  }

  // Submits the slot Next gave, then hands back every job done by now, in order.
  template <typename HandBack>
  void Submit(HandBack&& handBack) {
    Slot& slot = slots_[next_ % slots_.size()];
    if (threads_.empty()) {
      work_(slot.job);
      slot.done = true;
      ++next_;
    } else {
      {
        std::lock_guard lock(mutex_);
        slot.done = false;
        ++next_;
      }
      submitted_.notify_one();
    }
    while (oldest_ < next_ && HandBackOldest(handBack, Wait::No)) {
    }
  }

  // Hands back every job in flight, in order.
  template <typename HandBack>
  void Drain(HandBack&& handBack) {
    while (oldest_ < next_) HandBackOldest(handBack, Wait::Yes);
  }

 private:
  struct Slot {
    Job job{};
    bool done = false;
  };
  enum class Wait { No, Yes };

  template <typename HandBack>
  bool HandBackOldest(HandBack& handBack, Wait wait) {
    Slot& slot = slots_[oldest_ % slots_.size()];
    {
      std::unique_lock lock(mutex_);
      if (wait == Wait::Yes) {
        done_.wait(lock, [&slot] { return slot.done; });
      } else if (!slot.done) {
        return false;
      }
    }
    ++oldest_;
    handBack(slot.job);
    return true;
  }

  void Work() {
    std::unique_lock lock(mutex_);
    while (true) {
      submitted_.wait(lock, [this] { return stopping_ || claimed_ < next_; });
      if (claimed_ == next_) return;  // stopping, and nothing left
      Slot& slot = slots_[claimed_++ % slots_.size()];
      lock.unlock();
      work_(slot.job);
      lock.lock();
      slot.done = true;
      done_.notify_one();
    }
  }

  std::function<void(Job&)> work_;
  std::vector<Slot> slots_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable submitted_;
  std::condition_variable done_;
  std::uint64_t next_ = 0;     // written under the mutex: the sequence number of the next job
  std::uint64_t claimed_ = 0;  // under the mutex: the next job a worker takes
  std::uint64_t oldest_ = 0;   // the program's thread: the next job to hand back
  bool stopping_ = false;
};

}  // namespace base
