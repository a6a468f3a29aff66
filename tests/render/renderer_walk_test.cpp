// Long pseudo-random walks run twice side by side, once on the reference path and once on the
// fast one, compared after every pass: the viewer, every column of the cast and every byte of
// the frame, for one, two and several threads, and with frames in flight every frame shown.
// The walks stand still between keys, so the fast path shows some frames again unmade.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pc/machine.h"
#include "render/renderer.h"
#include "tests/render/random_inputs.h"
#include "tests/render/stepped_program.h"
#include "tests/support/test_names.h"

namespace {

constexpr std::size_t kPasses = 2500;

using render_testing::SteppedProgram;

bool SameViewer(const motion::Viewer& a, const motion::Viewer& b) {
  return std::memcmp(&a, &b, sizeof(a)) == 0;
}

bool SameColumns(const render::ColumnBuffers& a, const render::ColumnBuffers& b) {
  return a.wallTop == b.wallTop && a.wallBottom == b.wallBottom && a.texU == b.texU &&
         a.wallTexture == b.wallTexture &&
         std::memcmp(a.rayX.data(), b.rayX.data(), sizeof(a.rayX)) == 0 &&
         std::memcmp(a.rayY.data(), b.rayY.data(), sizeof(a.rayY)) == 0;
}

struct WalkCase {
  std::uint32_t seed;
  unsigned threads;  // 0: all the processors
  bool framesInFlight = false;
  bool digestFrames = false;
};

unsigned ThreadsOf(const WalkCase& walk) {
  return walk.threads != 0 ? walk.threads : std::max(std::thread::hardware_concurrency(), 4u);
}

class FastWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(FastWalkTest, AgreesWithTheReferenceOnEveryPass) {
  const WalkCase& walk = GetParam();
  const auto reference = std::make_unique<SteppedProgram>(
      render::RenderSettings{.path = render::RenderPath::Reference, .threads = 1});
  const auto fast =
      std::make_unique<SteppedProgram>(render::RenderSettings{.path = render::RenderPath::Fast,
                                                              .threads = ThreadsOf(walk),
                                                              .framesInFlight = walk.framesInFlight,
                                                              .digestFrames = walk.digestFrames});
  random_inputs::Source source(walk.seed);
  const std::vector<std::uint8_t> keys = random_inputs::KeyWalk(source, kPasses);
  for (std::size_t pass = 0; pass < keys.size(); ++pass) {
    ASSERT_TRUE(reference->Pass(keys[pass]));
    ASSERT_TRUE(fast->Pass(keys[pass]));
    ASSERT_TRUE(SameViewer(fast->Viewer(), reference->Viewer())) << "pass " << pass + 1;
    // Frames in flight cast and show later, into columns and pixels of their own.
    if (walk.framesInFlight) continue;
    ASSERT_TRUE(SameColumns(fast->State().columnBuffers, reference->State().columnBuffers))
        << "pass " << pass + 1;
    ASSERT_EQ(std::memcmp(fast->Display(), reference->Display(), pc::kDisplayBytes), 0)
        << "pass " << pass + 1;
  }
  fast->ShowFramesInFlight();
  // Every frame shown, reused or made, is the reference's of its pass, and so is its hash.
  ASSERT_EQ(fast->FrameHashes().size(), kPasses);
  for (std::size_t pass = 0; pass < kPasses; ++pass) {
    ASSERT_EQ(fast->FrameHashes()[pass], reference->FrameHashes()[pass]) << "pass " << pass + 1;
    const runtime::PassReport& report = fast->Reported()[pass];
    EXPECT_EQ(report.pass, pass + 1);
    EXPECT_EQ(report.hasDigest, walk.digestFrames) << "pass " << pass + 1;
    if (report.hasDigest) {
      EXPECT_EQ(report.digest, fast->FrameHashes()[pass]);
    }
  }
  // Every pass of the walk lies where the fast path applies: it drew them all, or showed again
  // the frame of the pass before, which stood still.
  const render::RenderCounts& counts = fast->State().renderer.Counts();
  EXPECT_EQ(counts.fastCompositions + counts.reusedFrames, kPasses);
  EXPECT_GT(counts.reusedFrames, kPasses / 20);
  EXPECT_EQ(counts.referenceCompositions, 0u);
  EXPECT_GT(counts.fastCasts, kPasses / 2);
  EXPECT_EQ(counts.referenceCasts, 0u);
  EXPECT_EQ(reference->State().renderer.Counts().fastCompositions, 0u);
  EXPECT_EQ(reference->State().renderer.Counts().reusedFrames, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, FastWalkTest,
    ::testing::Values(WalkCase{1, 1}, WalkCase{1, 2}, WalkCase{1, 3}, WalkCase{1, 5},
                      WalkCase{1, 7, true}, WalkCase{1, 7, true, true}, WalkCase{1, 0, true, true},
                      WalkCase{2, 1}, WalkCase{2, 2}, WalkCase{2, 3}, WalkCase{2, 5},
                      WalkCase{2, 7, true, true}, WalkCase{2, 0, true}),
    testing_support::NameEachCaseBy([](const WalkCase& c) {
      return "seed " + std::to_string(c.seed) + " threads " +
             (c.threads == 0 ? std::string("all") : std::to_string(c.threads)) +
             (c.framesInFlight ? " in flight" : "") + (c.digestFrames ? " hashed" : "");
    }));

// Frames in flight cast on other threads: a cast that faults (a viewer far outside the map,
// whose cast overflows) is raised when its frame's turn to be shown comes, after every earlier
// frame was shown, and no later frame is shown, however many are in flight behind it: frame by
// frame, and four at a time where the frames are hashed.
TEST(FramesInFlightRenderTest, AFaultOfACastOnAnotherThreadIsRaisedAtItsFrame) {
  for (const auto& [threads, digests] :
       {std::pair{4u, false}, std::pair{8u, false}, std::pair{4u, true}, std::pair{8u, true}}) {
    SteppedProgram program(render::RenderSettings{.path = render::RenderPath::Fast,
                                                  .threads = threads,
                                                  .framesInFlight = true,
                                                  .digestFrames = digests});
    // The walk's first passes set the viewer's every field.
    constexpr std::uint8_t kWalkKeys[] = {0x48, 0, 0xC8, 0x4D, 0xCD};
    for (const std::uint8_t key : kWalkKeys) ASSERT_TRUE(program.Pass(key));
    const motion::Viewer viewer = program.Viewer();
    constexpr std::uint64_t kFaultAt = 20;
    bool raised = false;
    try {
      for (std::uint64_t pass = std::size(kWalkKeys) + 1; pass <= kFaultAt + 12; ++pass) {
        motion::Viewer cast = viewer;
        if (pass == kFaultAt) cast.x = 3.0e38f;
        program.CastAndShow(cast, pass);
      }
      program.ShowFramesInFlight();
    } catch (const runtime::RunTimeError& error) {
      raised = true;
      EXPECT_EQ(error.Number(), static_cast<int>(runtime::ErrorNumber::Overflow));
      program.ShowFramesInFlight();  // as the frame loop does on the fault's way out
    }
    EXPECT_TRUE(raised) << threads << " threads";
    ASSERT_EQ(program.Reported().size(), kFaultAt - 1) << threads << " threads";
    for (std::uint64_t pass = 1; pass < kFaultAt; ++pass) {
      EXPECT_EQ(program.Reported()[pass - 1].pass, pass);
      EXPECT_EQ(program.Reported()[pass - 1].hasDigest, digests);
    }
  }
}

}  // namespace
