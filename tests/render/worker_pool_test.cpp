#include "render/worker_pool.h"

#if defined(__x86_64__)
#include <fpu_control.h>
#endif
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(WorkerPoolTest, RunsEveryChunkOnceOnEachRelease) {
  for (const unsigned threads : {1u, 2u, 6u}) {
    render::WorkerPool pool(threads);
    ASSERT_EQ(pool.Threads(), threads);
    std::vector<int> runs(pool.Chunks(), 0);
    auto job = [&](unsigned chunk) { ++runs[chunk]; };
    for (int release = 0; release < 500; ++release) pool.Run(job);
    for (unsigned chunk = 0; chunk < pool.Chunks(); ++chunk) {
      EXPECT_EQ(runs[chunk], 500) << threads << " threads, chunk " << chunk;
    }
  }
}

// A thread held up inside a chunk does not keep the other chunks, its own included, from being
// run: the idle threads take them. (Should they not, the held-up chunk gives up after ten
// seconds and the test fails rather than hangs.)
TEST(WorkerPoolTest, IdleThreadsTakeTheChunksOfABusyOne) {
  render::WorkerPool pool(3);
  std::atomic<unsigned> othersDone{0};
  bool allDoneWhileHeldUp = false;
  auto job = [&](unsigned chunk) {
    if (chunk != 0) {
      ++othersDone;
      return;
    }
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (othersDone < pool.Chunks() - 1 && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::yield();
    }
    allDoneWhileHeldUp = othersDone == pool.Chunks() - 1;
  };
  pool.Run(job);
  EXPECT_TRUE(allDoneWhileHeldUp);
}

TEST(WorkerPoolTest, OneThreadRunsTheJobOnTheCaller) {
  render::WorkerPool pool(1);
  std::thread::id ranOn;
  auto job = [&](unsigned) { ranOn = std::this_thread::get_id(); };
  pool.Run(job);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// The workers take the precision and rounding of the thread that made the pool, as the exact
// fallbacks on them need.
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
    std::vector<fpu_control_t> seen(pool.Chunks(), 0);
    std::vector<std::thread::id> ranOn(pool.Chunks());
    auto job = [&](unsigned chunk) {
      fpu_control_t control = 0;
      _FPU_GETCW(control);
      seen[chunk] = control;
      ranOn[chunk] = std::this_thread::get_id();
    };
    for (int release = 0; release < 50; ++release) pool.Run(job);
    for (unsigned chunk = 0; chunk < pool.Chunks(); ++chunk) {
      const bool onCaller = ranOn[chunk] == std::this_thread::get_id();
      EXPECT_EQ(seen[chunk], onCaller ? original : single) << "chunk " << chunk;
    }
  }
#endif
}

}  // namespace
