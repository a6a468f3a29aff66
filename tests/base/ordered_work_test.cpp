#include "base/ordered_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <latch>
#include <new>
#include <thread>
#include <vector>

// OrderedWork has one producer: the thread that calls Next, Submit, HandBackDone and Drain
// (its counts of jobs submitted and handed back are plain members). These tests keep to that,
// and check that the hand-backs come on that thread only, in order, whatever the workers do.
namespace {

struct Job {
  int input = -1;
  std::uint64_t output = 0;
  std::thread::id worker;
  bool afterStart = false;
  std::latch* together = nullptr;  // jobs that run only all at once
};

// A fresh job for `input`, nothing of the slot's last job left in it.
Job JobFor(int input, std::latch* together = nullptr) {
  Job job;
  job.input = input;
  job.together = together;
  return job;
}

// Work whose length varies from job to job (a few to a few thousand steps), so that the
// workers finish out of order.
std::uint64_t Scrambled(int input) {
  std::uint64_t value = static_cast<std::uint64_t>(input) + 1;
  const int steps = 4 + (input * 7919) % 61 * 50;
  for (int step = 0; step < steps; ++step) {
    value = value * 6364136223846793005u + 1442695040888963407u;
  }
  return value;
}

// One flag for each job, raised once, waited on without a lock.
class Flags {
 public:
  explicit Flags(std::size_t count) : flags_(count) {}
  void Raise(int index) {
    std::atomic<bool>& flag = flags_[static_cast<std::size_t>(index)];
    flag.exchange(true);  // a full barrier before notify_all looks for waiters
    flag.notify_all();
  }
  void AwaitRaised(int index) {
    std::atomic<bool>& flag = flags_[static_cast<std::size_t>(index)];
    while (!flag.load()) flag.wait(false);
  }

 private:
  std::vector<std::atomic<bool>> flags_;
};

// What the producer saw handed back, checked against the jobs it submitted.
struct HandedBack {
  std::vector<int> inputs;
  bool ownResults = true;   // each job's output is the work on its own input
  bool onProducer = true;   // every hand-back on the producer's thread
  bool offProducer = true;  // no job's work on the producer's thread
  std::thread::id producer = std::this_thread::get_id();

  auto Taker() {
    return [this](const Job& job) {
      inputs.push_back(job.input);
      ownResults = ownResults && job.output == Scrambled(job.input);
      onProducer = onProducer && std::this_thread::get_id() == producer;
      offProducer = offProducer && job.worker != producer;
    };
  }
};

// 0, 1, ... count - 1: the jobs' inputs in the order submitted.
std::vector<int> InOrder(int count) {
  std::vector<int> inputs(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) inputs[static_cast<std::size_t>(i)] = i;
  return inputs;
}

void DoScrambled(Job& job) {
  job.output = Scrambled(job.input);
  job.worker = std::this_thread::get_id();
}

// Jobs of uneven length, many times the slots: handed back in the order submitted, each with
// its own result (a slot filled again only once its job was handed back), never more in
// flight than the slots.
TEST(OrderedWorkTest, HandsBackInSubmissionOrderWithTheirOwnResults) {
  constexpr int kJobs = 300;
  for (const unsigned workers : {1u, 2u, 3u, 6u}) {
    base::OrderedWork<Job> work(workers, DoScrambled);
    ASSERT_EQ(work.Slots(), 2 * workers);
    HandedBack handed;
    const auto take = handed.Taker();
    bool withinSlots = true;
    for (int i = 0; i < kJobs; ++i) {
      Job& job = work.Next(take);
      job = JobFor(i);
      work.Submit(take);
      const std::size_t submitted = static_cast<std::size_t>(i) + 1;
      withinSlots = withinSlots && submitted - handed.inputs.size() <= work.Slots();
      ASSERT_EQ(work.InFlight(), handed.inputs.size() < submitted);
    }
    work.Drain(take);
    EXPECT_FALSE(work.InFlight());
    EXPECT_EQ(work.Workers(), workers);
    EXPECT_EQ(handed.inputs, InOrder(kJobs)) << workers << " workers";
    EXPECT_TRUE(handed.ownResults) << workers << " workers";
    EXPECT_TRUE(withinSlots) << workers << " workers";
    EXPECT_TRUE(handed.offProducer) << workers << " workers";
  }
}

// The workers finish one job each in the reverse order of submission: nothing is handed back
// until the first is done, and then all of them, in order.
TEST(OrderedWorkTest, LaterJobsDoneFirstWaitForTheFirst) {
  constexpr int kWorkers = 4;
  Flags open(kWorkers), finished(kWorkers);
  std::latch started(kWorkers);
  base::OrderedWork<Job> work(kWorkers, [&](Job& job) {
    started.count_down();
    open.AwaitRaised(job.input);
    DoScrambled(job);
    finished.Raise(job.input);
  });
  HandedBack handed;
  const auto take = handed.Taker();
  for (int i = 0; i < kWorkers; ++i) {
    work.Next(take) = JobFor(i);
    work.Submit(take);
  }
  started.wait();  // each worker holds one job
  for (int i = kWorkers - 1; i > 0; --i) {
    open.Raise(i);
    finished.AwaitRaised(i);
    work.HandBackDone(take);
    EXPECT_TRUE(handed.inputs.empty()) << "with jobs " << i << " and after done";
  }
  EXPECT_TRUE(work.InFlight());
  open.Raise(0);
  work.Drain(take);
  EXPECT_EQ(handed.inputs, InOrder(kWorkers));
  EXPECT_TRUE(handed.ownResults);
}

// The producer drains while another thread lets the jobs finish from the last to the first:
// it waits (spinning, then asleep) for the first and is woken by its worker.
TEST(OrderedWorkTest, DrainWaitsForTheOldestJob) {
  constexpr int kWorkers = 3;
  for (int round = 0; round < 20; ++round) {
    Flags open(kWorkers), finished(kWorkers);
    std::latch started(kWorkers);
    base::OrderedWork<Job> work(kWorkers, [&](Job& job) {
      started.count_down();
      open.AwaitRaised(job.input);
      DoScrambled(job);
      finished.Raise(job.input);
    });
    HandedBack handed;
    const auto take = handed.Taker();
    for (int i = 0; i < kWorkers; ++i) {
      work.Next(take) = JobFor(i);
      work.Submit(take);
    }
    std::thread releaser([&] {
      started.wait();
      for (int i = kWorkers - 1; i >= 0; --i) {
        open.Raise(i);
        finished.AwaitRaised(i);
      }
    });
    work.Drain(take);
    releaser.join();
    ASSERT_EQ(handed.inputs, InOrder(kWorkers)) << "round " << round;
  }
}

// Waits until the other jobs of its group run too, then does the work.
void DoTogether(Job& job) {
  job.together->arrive_and_wait();
  DoScrambled(job);
}

// Idle workers spin a while and then sleep. A later burst must wake as many of them as it has
// jobs: each job here waits until every worker holds one, so a sleeper left asleep would hang
// the test. The pauses only let the workers fall asleep; nothing waits on them.
TEST(OrderedWorkTest, SleepingWorkersWakeForALaterBurst) {
  constexpr int kWorkers = 3;
  constexpr int kRounds = 6;
  base::OrderedWork<Job> work(kWorkers, DoTogether);
  HandedBack handed;
  const auto take = handed.Taker();
  work.StartWorkers();
  ASSERT_EQ(work.Workers(), static_cast<unsigned>(kWorkers));
  for (int round = 0; round < kRounds; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::latch all(kWorkers);
    for (int i = round * kWorkers; i < (round + 1) * kWorkers; ++i) {
      work.Next(take) = JobFor(i, &all);
      work.Submit(take);
    }
    work.Drain(take);
  }
  EXPECT_EQ(handed.inputs, InOrder(kRounds * kWorkers));
  EXPECT_TRUE(handed.ownResults);
}

// A worker still looking for work after its job (the other asleep) makes a submission wake
// nobody; when two come while it looks, the one it takes must wake the sleeper for the other.
// The pair's jobs run only together, so a sleeper left asleep hangs the test.
TEST(OrderedWorkTest, ASpinnerTakingAJobWakesASleeperForTheNext) {
  base::OrderedWork<Job> work(2, [](Job& job) {
    if (job.together != nullptr) {
      DoTogether(job);
    } else {
      DoScrambled(job);
    }
  });
  HandedBack handed;
  const auto take = handed.Taker();
  constexpr int kRounds = 300;
  for (int round = 0; round < kRounds; ++round) {
    std::this_thread::sleep_for(std::chrono::microseconds(500));  // both asleep
    work.Next(take) = JobFor(3 * round);  // wakes one, which then looks for more
    work.Submit(take);
    work.Drain(take);
    std::latch pair(2);
    work.Next(take) = JobFor(3 * round + 1, &pair);
    work.Submit(take);
    work.Next(take) = JobFor(3 * round + 2, &pair);
    work.Submit(take);
    work.Drain(take);
  }
  EXPECT_EQ(handed.inputs, InOrder(3 * kRounds));
  EXPECT_TRUE(handed.ownResults);
}

// One job at a time after an idle pause, as a paced run submits: each wakes a sleeping worker.
TEST(OrderedWorkTest, SingleJobsAfterIdlePausesAreDone) {
  base::OrderedWork<Job> work(2, DoScrambled);
  HandedBack handed;
  const auto take = handed.Taker();
  for (int i = 0; i < 10; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    work.Next(take) = JobFor(i);
    work.Submit(take);
    work.Drain(take);
    ASSERT_EQ(handed.inputs.size(), static_cast<std::size_t>(i + 1));
  }
  EXPECT_EQ(handed.inputs, InOrder(10));
  EXPECT_TRUE(handed.ownResults);
}

// The producer need not be the thread that made the work: all hand-backs come on the thread
// that submits, none of the work does.
TEST(OrderedWorkTest, HandsBackOnTheSubmittingThreadOnly) {
  base::OrderedWork<Job> work(3, DoScrambled);
  HandedBack handed;
  std::thread producer([&] {
    handed.producer = std::this_thread::get_id();
    const auto take = handed.Taker();
    for (int i = 0; i < 100; ++i) {
      work.Next(take) = JobFor(i);
      work.Submit(take);
      if (i % 7 == 0) work.HandBackDone(take);
    }
    work.Drain(take);
  });
  producer.join();
  EXPECT_EQ(handed.inputs, InOrder(100));
  EXPECT_TRUE(handed.onProducer);
  EXPECT_TRUE(handed.offProducer);
  EXPECT_TRUE(handed.ownResults);
}

// No workers: each job is done at its Submit, on the producer's thread, and handed back before
// Submit returns; one slot; `start` never runs.
TEST(OrderedWorkTest, NoWorkersDoesEachJobAtItsSubmit) {
  int starts = 0;
  base::OrderedWork<Job> work(0, DoScrambled, [&starts] { ++starts; });
  EXPECT_EQ(work.Slots(), 1u);
  work.StartWorkers();
  EXPECT_EQ(work.Workers(), 0u);
  HandedBack handed;
  const auto take = handed.Taker();
  for (int i = 0; i < 5; ++i) {
    Job& job = work.Next(take);
    job = JobFor(i);
    work.Submit(take);
    ASSERT_EQ(handed.inputs.size(), static_cast<std::size_t>(i + 1));
    EXPECT_FALSE(work.InFlight());
  }
  EXPECT_EQ(handed.inputs, InOrder(5));
  EXPECT_TRUE(handed.ownResults);
  EXPECT_FALSE(handed.offProducer);  // done here, on the producer's thread
  EXPECT_EQ(starts, 0);
}

// No workers, and a job whose work throws (short of memory, say): the exception leaves Submit
// with the job not submitted, so that nothing waits for it; its slot is the next job's.
TEST(OrderedWorkTest, NoWorkersAJobWhoseWorkThrowsIsNotSubmitted) {
  base::OrderedWork<Job> work(0, [](Job& job) {
    if (job.input == 2) throw std::bad_alloc();
    DoScrambled(job);
  });
  HandedBack handed;
  const auto take = handed.Taker();
  for (int i = 0; i < 5; ++i) {
    work.Next(take) = JobFor(i);
    if (i == 2) {
      EXPECT_THROW(work.Submit(take), std::bad_alloc);
    } else {
      work.Submit(take);
    }
    ASSERT_FALSE(work.InFlight()) << "after job " << i;
  }
  work.Drain(take);
  EXPECT_EQ(handed.inputs, (std::vector<int>{0, 1, 3, 4}));
  EXPECT_TRUE(handed.ownResults);
}

// The workers start with the first job unless started before; each runs `start` once, before
// any of its jobs.
TEST(OrderedWorkTest, WorkersStartLazilyAndRunStartFirst) {
  constexpr unsigned kWorkers = 3;
  static thread_local bool startRan = false;
  std::atomic<int> starts{0};
  {
    base::OrderedWork<Job> work(
        kWorkers,
        [](Job& job) {
          DoScrambled(job);
          job.afterStart = startRan;
        },
        [&starts] {
          startRan = true;
          ++starts;
        });
    EXPECT_EQ(work.Workers(), 0u);
    HandedBack handed;
    const auto take = handed.Taker();
    bool afterStart = true;
    const auto check = [&](const Job& job) {
      afterStart = afterStart && job.afterStart;
      take(job);
    };
    for (int i = 0; i < 40; ++i) {
      work.Next(check) = JobFor(i);
      work.Submit(check);
      EXPECT_EQ(work.Workers(), kWorkers);
    }
    work.Drain(check);
    EXPECT_FALSE(work.StartFailure());
    EXPECT_EQ(handed.inputs, InOrder(40));
    EXPECT_TRUE(afterStart);
    EXPECT_FALSE(startRan);  // not on the producer's thread
  }
  EXPECT_EQ(starts.load(), static_cast<int>(kWorkers));
}

// Destroyed with every slot in flight, the first jobs still held by their workers and the rest
// not yet claimed: the destructor waits for the held ones and has the rest done too, each once,
// and hands none back.
TEST(OrderedWorkTest, ShutdownFinishesEveryJobSubmitted) {
  for (const unsigned workers : {1u, 2u, 4u}) {
    const int slots = 2 * static_cast<int>(workers);
    const int held = static_cast<int>(workers);
    Flags open(static_cast<std::size_t>(slots));
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(slots));
    std::latch started(held);
    int handedBack = 0;
    std::thread releaser;
    {
      base::OrderedWork<Job> work(workers, [&](Job& job) {
        if (job.input < held) {
          started.count_down();
          open.AwaitRaised(job.input);
        }
        ++runs[static_cast<std::size_t>(job.input)];
      });
      const auto take = [&handedBack](const Job&) { ++handedBack; };
      for (int i = 0; i < slots; ++i) {
        work.Next(take) = JobFor(i);
        work.Submit(take);
      }
      releaser = std::thread([&] {
        started.wait();
        for (int i = 0; i < held; ++i) open.Raise(i);
      });
    }
    releaser.join();
    for (int i = 0; i < slots; ++i) {
      EXPECT_EQ(runs[static_cast<std::size_t>(i)].load(), 1)
          << "job " << i << ", " << workers << " workers";
    }
    EXPECT_EQ(handedBack, 0) << workers << " workers";
  }
}

// Destroyed idle: never started, just started (the workers maybe not yet looking for a job),
// spinning, or asleep. The stop must reach each of them.
TEST(OrderedWorkTest, ShutdownWhenIdleEndsEveryWorker) {
  for (int round = 0; round < 20; ++round) {
    { base::OrderedWork<Job> never(4, DoScrambled); }
    {
      base::OrderedWork<Job> fresh(4, DoScrambled);
      fresh.StartWorkers();
    }
    {
      base::OrderedWork<Job> drained(4, DoScrambled);
      const auto ignore = [](const Job&) {};
      drained.Next(ignore) = JobFor(round);
      drained.Submit(ignore);
      drained.Drain(ignore);
      if (round % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

}  // namespace
