// Work on a run's passes that takes longer than a pass (composing a frame, hashing one,
// encoding one), done on other threads while the results are still taken in pass order on the
// program's thread. Standard library only: every layer may use it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace base {

// A ring of job slots. One thread, the program's, calls Next, Submit, HandBackDone and Drain
// and runs the hand-backs (its counts are plain members). It fills the slot of each job's
// sequence number and submits it; the workers claim the submitted jobs in order, each one job
// at a time; the jobs are handed back in the order submitted. The slot of job n is filled again
// only once job n - slots has been handed back. A submission is published by an exchange of
// the count submitted, a finished job by one of its slot's stamp, so a job needs no locking of
// its own.
// Unpaced runs hand jobs over within microseconds, so a waiting thread spins a while (up to
// kSpinning) before it sleeps, and a paced run's idle workers use no processor. Sleepers wait
// on 32-bit words, which the kernel's futex takes as they are.
// Where a store must be seen before the load that follows it (the flag a sleeper raises, the
// count a submission publishes), the store is an exchange: a read-modify-write is a full
// barrier on every processor and under every emulator, while a plain store may still sit in
// the store buffer of a host that emulates a weaker one (qemu-user on x86-64 lets the load
// pass it, and a wake-up is lost). On x86-64 a sequentially consistent store is an exchange
// anyway.
template <typename Job>
class OrderedWork {
 public:
  // `work` runs on the workers, once for each job; no workers: on the program's thread, at
  // Submit. The slots are twice the workers. Each worker calls `start` first (to take the
  // program's floating-point environment, say). The workers start with the first job, on the
  // thread that submits it, so that an output made before the run takes no threads from the
  // program (where the system starts few, the program's own thread comes first).
  OrderedWork(unsigned workers, std::function<void(Job&)> work, std::function<void()> start = {})
      : work_(std::move(work)),
        start_(std::move(start)),
        wanted_(workers),
        slots_(workers == 0 ? 1 : 2 * static_cast<std::size_t>(workers)) {}

  // Starts the workers now rather than with the first job; Workers() then says how many.
  void StartWorkers() {
    if (started_) return;
    started_ = true;
    for (unsigned i = 0; i < wanted_; ++i) {
      try {
        threads_.emplace_back([this] {
          if (start_) start_();
          Work();
        });
      } catch (const std::system_error& error) {
        // The system starts no more (memory, a process limit): the work goes on with those it
        // has, or on the program's thread.
        startFailure_ = error.code();
        break;
      } catch (const std::bad_alloc&) {
        startFailure_ = std::make_error_code(std::errc::not_enough_memory);
        break;
      }
    }
  }

  unsigned Workers() const { return static_cast<unsigned>(threads_.size()); }
  // How many jobs can be in flight at once.
  std::size_t Slots() const { return slots_.size(); }
  // Whether some job submitted has not been handed back yet.
  bool InFlight() const { return oldest_ < next_; }
  // Why a worker asked for could not be started; empty when all were.
  std::error_code StartFailure() const { return startFailure_; }
  // Every job submitted is done before the workers end, even those not claimed yet; none
  // is handed back.
  ~OrderedWork() {
    submitted_.fetch_or(kStopping, std::memory_order_release);
    wakeups_.fetch_add(1, std::memory_order_release);
    wakeups_.notify_all();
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

  // Submits the slot Next gave, then hands back every job done by now, in order. With no
  // workers, a job whose work throws is not submitted (its slot is the next job's), so that
  // nothing waits for it; on a worker, `work` must not throw.
  template <typename HandBack>
  void Submit(HandBack&& handBack) {
    StartWorkers();
    Slot& slot = slots_[next_ % slots_.size()];
    if (threads_.empty()) {
      work_(slot.job);
      slot.doneFor.store(StampOf(next_), std::memory_order_relaxed);
      ++next_;
    } else {
      ++next_;
      // Sequentially consistent, as the counts of spinners and sleepers: a worker that stopped
      // spinning before this store is seen below, and one that stops after it sees the job.
      // A spinning worker takes the job without a wake-up, which costs this thread a system
      // call and the woken worker tens of microseconds.
      submitted_.exchange(next_, std::memory_order_seq_cst);
      if (spinners_.load(std::memory_order_seq_cst) == 0) WakeASleeper();
    }
    HandBackDone(handBack);
  }

  // Hands back the jobs done by now, in order, without waiting.
  template <typename HandBack>
  void HandBackDone(HandBack&& handBack) {
    while (oldest_ < next_ && HandBackOldest(handBack, Wait::No)) {
    }
  }

  // Hands back every job in flight, in order.
  template <typename HandBack>
  void Drain(HandBack&& handBack) {
    while (oldest_ < next_) HandBackOldest(handBack, Wait::Yes);
  }

 private:
  static constexpr std::uint64_t kStopping = std::uint64_t{1} << 63;
  static constexpr std::chrono::microseconds kSpinning{50};

  struct Slot {
    Job job{};
    // The low 32 bits of n + 1 once job n of this slot is done (the slot's jobs are apart by
    // the slots, far fewer than 2^32).
    std::atomic<std::uint32_t> doneFor{0};
  };
  enum class Wait { No, Yes };

  static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }

  static std::uint32_t StampOf(std::uint64_t job) {
    return static_cast<std::uint32_t>(job + 1);
  }

  // Spins until `ready` holds or kSpinning has passed; whether it holds.
  template <typename Ready>
  static bool SpinFor(Ready&& ready) {
    const auto until = std::chrono::steady_clock::now() + kSpinning;
    for (int spin = 1;; ++spin) {
      if (ready()) return true;
      Pause();
      if (spin % 64 == 0 && std::chrono::steady_clock::now() > until) return ready();
    }
  }

  template <typename HandBack>
  bool HandBackOldest(HandBack& handBack, Wait wait) {
    Slot& slot = slots_[oldest_ % slots_.size()];
    const std::uint32_t stamp = StampOf(oldest_);
    const auto done = [&slot, stamp] {
      return slot.doneFor.load(std::memory_order_acquire) == stamp;
    };
    if (!done()) {
      if (wait == Wait::No) return false;
      if (!SpinFor(done)) {
        // Only this thread waits on a stamp. A worker that stores one after the flag is up
        // notifies; one that stored it before is seen by the load after the flag went up.
        handBackWaits_.exchange(true, std::memory_order_seq_cst);
        for (std::uint32_t seen = slot.doneFor.load(std::memory_order_seq_cst); seen != stamp;
             seen = slot.doneFor.load(std::memory_order_seq_cst)) {
          slot.doneFor.wait(seen, std::memory_order_seq_cst);
        }
        handBackWaits_.store(false, std::memory_order_relaxed);
      }
    }
    ++oldest_;
    handBack(slot.job);
    return true;
  }

  // Wakes one sleeping worker, if there is one.
  void WakeASleeper() {
    if (sleepers_.load(std::memory_order_seq_cst) != 0) {
      wakeups_.fetch_add(1, std::memory_order_seq_cst);
      wakeups_.notify_one();
    }
  }

  // The next job to claim, or nothing once stopping with none left. A worker looking for a
  // job counts as a spinner until it takes one or goes to sleep; a submission wakes a sleeper
  // only when nobody spins. So that no job waits while a sleeper could take it, the last
  // spinner to take a job wakes a sleeper when more are waiting.
  bool Claim(std::uint64_t& job) {
    spinners_.fetch_add(1, std::memory_order_seq_cst);
    while (true) {
      std::uint64_t claimed = claimed_.load(std::memory_order_relaxed);
      const auto available = [this, &claimed] {
        claimed = claimed_.load(std::memory_order_seq_cst);
        const std::uint64_t submitted = submitted_.load(std::memory_order_seq_cst);
        return claimed < (submitted & ~kStopping) || (submitted & kStopping) != 0;
      };
      if (!SpinFor(available)) {
        // A submission after this stopped spinning sees it asleep (or about to be) and bumps
        // the wake-ups, so either this sees the job or its wait sees the wake-up.
        const std::uint32_t wakeups = wakeups_.load(std::memory_order_seq_cst);
        sleepers_.fetch_add(1, std::memory_order_seq_cst);
        spinners_.fetch_sub(1, std::memory_order_seq_cst);
        if (!available()) wakeups_.wait(wakeups, std::memory_order_seq_cst);
        sleepers_.fetch_sub(1, std::memory_order_seq_cst);
        spinners_.fetch_add(1, std::memory_order_seq_cst);
        continue;
      }
      const std::uint64_t submitted = submitted_.load(std::memory_order_acquire);
      if (claimed == (submitted & ~kStopping)) {  // stopping, nothing left
        spinners_.fetch_sub(1, std::memory_order_seq_cst);
        return false;
      }
      if (claimed_.compare_exchange_weak(claimed, claimed + 1, std::memory_order_seq_cst)) {
        job = claimed;
        if (spinners_.fetch_sub(1, std::memory_order_seq_cst) == 1) {
          // A job submitted while this spinner was counted woke nobody: it is seen here.
          const std::uint64_t now = submitted_.load(std::memory_order_seq_cst) & ~kStopping;
          if (claimed_.load(std::memory_order_seq_cst) < now) WakeASleeper();
        }
        return true;
      }
    }
  }

  void Work() {
    std::uint64_t job = 0;
    while (Claim(job)) {
      Slot& slot = slots_[job % slots_.size()];
      work_(slot.job);
      slot.doneFor.exchange(StampOf(job), std::memory_order_seq_cst);
      if (handBackWaits_.load(std::memory_order_seq_cst)) slot.doneFor.notify_one();
    }
  }

  std::function<void(Job&)> work_;
  std::function<void()> start_;
  unsigned wanted_;
  bool started_ = false;
  std::vector<Slot> slots_;
  std::vector<std::thread> threads_;
  std::error_code startFailure_;
  std::uint64_t next_ = 0;                   // the program's thread: jobs submitted
  std::uint64_t oldest_ = 0;                 // the program's thread: the next to hand back
  std::atomic<std::uint64_t> submitted_{0};  // next_ published, and the stop bit
  std::atomic<std::uint64_t> claimed_{0};    // the next job a worker takes
  std::atomic<std::uint32_t> wakeups_{0};    // bumped to wake sleeping workers
  std::atomic<std::uint32_t> sleepers_{0};   // workers asleep or about to be
  std::atomic<std::uint32_t> spinners_{0};   // workers looking for a job, awake
  std::atomic<bool> handBackWaits_{false};   // the program's thread sleeps on a stamp
};

}  // namespace base
