#include "render/private/worker_pool.h"

#if defined(__x86_64__)
#include <fpu_control.h>
#endif
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Every item once per release, in pieces that start on whole grains, for counts that fill the
// threads' shares unevenly or leave some empty.
TEST(WorkerPoolTest, RunsEveryItemOnceOnEachRelease) {
  struct Case {
    unsigned threads;
    int count;
    int grain;
  };
  for (const Case& c : {Case{1, 200, 4}, Case{2, 200, 4}, Case{6, 1000, 4}, Case{6, 320, 16},
                        Case{15, 320, 16}, Case{4, 7, 3}, Case{8, 3, 1}}) {
    render::WorkerPool pool(c.threads);
    ASSERT_EQ(pool.Threads(), c.threads);
    std::vector<int> runs(static_cast<std::size_t>(c.count), 0);
    std::atomic<bool> misaligned{false};
    std::atomic<bool> badThread{false};
    auto job = [&](unsigned thread, int begin, int end) {
      if (begin % c.grain != 0 || (end % c.grain != 0 && end != c.count)) misaligned = true;
      if (thread >= c.threads) badThread = true;
      for (int item = begin; item < end; ++item) ++runs[static_cast<std::size_t>(item)];
    };
    for (int release = 0; release < 300; ++release) pool.Run(c.count, c.grain, job);
    const auto label = testing::Message() << c.threads << " threads, " << c.count << " items";
    EXPECT_FALSE(misaligned) << label;
    EXPECT_FALSE(badThread) << label;
    for (int item = 0; item < c.count; ++item) {
      ASSERT_EQ(runs[static_cast<std::size_t>(item)], 300) << label << ", item " << item;
    }
  }
}

// A thread held up inside a piece does not keep the rest of the items, its own share's
// included, from being run: the idle threads take them. (Should they not, the held-up piece
// gives up after ten seconds and the test fails rather than hangs.)
TEST(WorkerPoolTest, IdleThreadsTakeTheItemsOfABusyOne) {
  constexpr int kCount = 96;
  render::WorkerPool pool(3);
  std::atomic<int> othersDone{0};
  std::atomic<bool> heldUp{false};
  int heldItems = 0;
  bool allDoneWhileHeldUp = false;
  auto job = [&](unsigned, int begin, int end) {
    if (heldUp.exchange(true)) {
      othersDone += end - begin;
      return;
    }
    heldItems = end - begin;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (othersDone < kCount - heldItems && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::yield();
    }
    allDoneWhileHeldUp = othersDone == kCount - heldItems;
  };
  pool.Run(kCount, 4, job);
  EXPECT_TRUE(allDoneWhileHeldUp);
  EXPECT_LT(heldItems, kCount / 3);
}

// A share's bounds are two 16-bit fields: a count beyond them is refused before any piece runs
// (it once left the shares holding fewer items than the release waited for, which then waited
// for ever), and the largest count they hold is run whole.
TEST(WorkerPoolTest, RefusesMoreItemsThanAShareCanHold) {
  for (const unsigned threads : {1u, 3u}) {
    render::WorkerPool pool(threads);
    std::atomic<int> ran{0};
    auto job = [&](unsigned, int begin, int end) { ran += end - begin; };
    EXPECT_THROW(pool.Run(render::WorkerPool::kMostItems + 1, 16, job), std::length_error);
    EXPECT_EQ(ran, 0) << threads << " threads";
    pool.Run(render::WorkerPool::kMostItems, 16, job);
    EXPECT_EQ(ran, render::WorkerPool::kMostItems) << threads << " threads";
  }
}

TEST(WorkerPoolTest, OneThreadRunsTheJobOnTheCallerInOnePiece) {
  render::WorkerPool pool(1);
  std::thread::id ranOn;
  int pieces = 0;
  auto job = [&](unsigned thread, int begin, int end) {
    ranOn = std::this_thread::get_id();
    ++pieces;
    EXPECT_EQ(thread, 0u);
    EXPECT_EQ(begin, 0);
    EXPECT_EQ(end, 200);
  };
  pool.Run(200, 4, job);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(pieces, 1);
}

TEST(WorkerPoolTest, WorkersTakeTheCreatorsFloatingPointControl) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the x87 control word exists on x86-64 only";
#else
  fpu_control_t original = 0;
  _FPU_GETCW(original);
  const fpu_control_t single =
      static_cast<fpu_control_t>((original & ~_FPU_EXTENDED) | _FPU_SINGLE);
  _FPU_SETCW(single);
  {
    render::WorkerPool pool(3);
    _FPU_SETCW(original);
    constexpr int kCount = 48;
    std::vector<fpu_control_t> seen(kCount, 0);
    std::vector<std::thread::id> ranOn(kCount);
    auto job = [&](unsigned, int begin, int end) {
      fpu_control_t control = 0;
      _FPU_GETCW(control);
      for (int item = begin; item < end; ++item) {
        seen[static_cast<std::size_t>(item)] = control;
        ranOn[static_cast<std::size_t>(item)] = std::this_thread::get_id();
      }
    };
    for (int release = 0; release < 50; ++release) pool.Run(kCount, 1, job);
    for (std::size_t item = 0; item < kCount; ++item) {
      const bool onCaller = ranOn[item] == std::this_thread::get_id();
      EXPECT_EQ(seen[item], onCaller ? original : single) << "item " << item;
    }
  }
#endif
}

}  // namespace
