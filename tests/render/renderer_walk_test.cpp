// Long pseudo-random walks run twice side by side, once on the reference path and once on the
// fast one, compared after every pass: the viewer, every column of the cast and every byte of
// the frame, for one, two and several threads.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/private/walk_through.h"
#include "pc/machine.h"
#include "render/renderer.h"
#include "runtime/session.h"
#include "tests/render/random_inputs.h"
#include "tests/support/fake_host.h"
#include "tests/support/test_names.h"
#include "world/world_map.h"

namespace {

constexpr std::size_t kPasses = 2500;

// The program stepped pass by pass on its own machine.
class SteppedProgram {
 public:
  explicit SteppedProgram(render::RenderSettings settings)
      : session_(machine_, host_, world::MapRows()) {
    session_.Start();
    state_.renderer = render::Renderer(settings);
    driver::StartUp(rt_, state_);
  }

  bool Pass(std::uint8_t byte) {
    host_.bytesPerPortRead.emplace_back();
    if (byte != 0) host_.bytesPerPortRead.back().push_back(byte);
    return driver::RunPass(rt_, state_, loop_);
  }
  const std::uint8_t* Display() { return machine_.SegmentBase(pc::kDisplaySegment); }
  const driver::ProgramState& State() const { return state_; }
  const motion::Viewer& Viewer() const { return loop_.viewer; }
  const std::vector<runtime::PassReport>& Reported() const { return host_.passes; }

  // A pass of the renderer alone, cast from `viewer`: a viewer no walk reaches.
  void CastAndShow(const motion::Viewer& viewer, std::uint64_t pass) {
    state_.renderer.Cast(viewer, state_.worldMap, state_.columnBuffers);
    state_.renderer.Show(rt_, viewer, state_.columnBuffers, state_.rowDistanceTable,
                         state_.textureAtlas, runtime::PassReport{.pass = pass});
  }
  void ShowFramesInFlight() { state_.renderer.ShowFramesInFlight(rt_); }

 private:
  pc::Machine machine_;
  testing_support::FakeHost host_{machine_};
  runtime::Session session_;
  runtime::RunTime& rt_ = session_.Services();
  driver::ProgramState state_;
  driver::FrameLoopState loop_ = driver::StartingLoopState();
};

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
  unsigned threads;
};

class FastWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(FastWalkTest, AgreesWithTheReferenceOnEveryPass) {
  const auto reference = std::make_unique<SteppedProgram>(
      render::RenderSettings{.path = render::RenderPath::Reference, .threads = 1});
  const auto fast = std::make_unique<SteppedProgram>(
      render::RenderSettings{.path = render::RenderPath::Fast, .threads = GetParam().threads});
  random_inputs::Source source(GetParam().seed);
  const std::vector<std::uint8_t> walk = random_inputs::KeyWalk(source, kPasses);
  for (std::size_t pass = 0; pass < walk.size(); ++pass) {
    ASSERT_TRUE(reference->Pass(walk[pass]));
    ASSERT_TRUE(fast->Pass(walk[pass]));
    ASSERT_TRUE(SameViewer(fast->Viewer(), reference->Viewer())) << "pass " << pass + 1;
    ASSERT_TRUE(SameColumns(fast->State().columnBuffers, reference->State().columnBuffers))
        << "pass " << pass + 1;
    ASSERT_EQ(std::memcmp(fast->Display(), reference->Display(), pc::kDisplayBytes), 0)
        << "pass " << pass + 1;
  }
  // Every pass of the walk lies where the fast path applies: it drew them all.
  const render::RenderCounts& counts = fast->State().renderer.Counts();
  EXPECT_EQ(counts.fastCompositions, kPasses);
  EXPECT_EQ(counts.referenceCompositions, 0u);
  EXPECT_GT(counts.fastCasts, kPasses / 2);
  EXPECT_EQ(counts.referenceCasts, 0u);
  EXPECT_EQ(reference->State().renderer.Counts().fastCompositions, 0u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, FastWalkTest,
                         ::testing::Values(WalkCase{1, 1}, WalkCase{1, 2}, WalkCase{1, 5},
                                           WalkCase{2, 1}, WalkCase{2, 2}, WalkCase{2, 5}),
                         testing_support::NameEachCaseBy([](const WalkCase& c) {
                           return "seed " + std::to_string(c.seed) + " threads " +
                                  std::to_string(c.threads);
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
