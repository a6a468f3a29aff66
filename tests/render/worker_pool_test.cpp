#include "render/worker_pool.h"

#include <gtest/gtest.h>

#include <fpu_control.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(WorkerPool, RunsEveryPartOnceOnEachRelease) {
  for (const unsigned threads : {1u, 2u, 6u}) {
    render::WorkerPool pool(threads);
    ASSERT_EQ(pool.Parts(), threads);
    std::vector<int> runs(threads, 0);
    auto job = [&](unsigned part) { ++runs[part]; };
    for (int release = 0; release < 500; ++release) pool.Run(job);
    for (unsigned part = 0; part < threads; ++part) {
      EXPECT_EQ(runs[part], 500) << threads << " threads, part " << part;
    }
  }
}

TEST(WorkerPool, OneThreadRunsTheJobOnTheCaller) {
  render::WorkerPool pool(1);
  std::thread::id ranOn;
  auto job = [&](unsigned) { ranOn = std::this_thread::get_id(); };
  pool.Run(job);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// The workers take the precision and rounding of the thread that made the pool, as the exact
// fallbacks on them need.
TEST(WorkerPool, WorkersTakeTheCreatorsFloatingPointControl) {
  fpu_control_t original = 0;
  _FPU_GETCW(original);
  const fpu_control_t single = static_cast<fpu_control_t>((original & ~_FPU_EXTENDED) | _FPU_SINGLE);
  _FPU_SETCW(single);
  std::vector<fpu_control_t> seen;
  {
    render::WorkerPool pool(3);
    seen.assign(3, 0);
    auto job = [&](unsigned part) {
      fpu_control_t control = 0;
      _FPU_GETCW(control);
      seen[part] = control;
    };
    _FPU_SETCW(original);
    pool.Run(job);
  }
  EXPECT_EQ(seen[0], original);
  EXPECT_EQ(seen[1], single);
  EXPECT_EQ(seen[2], single);
}

}  // namespace
