// A pass that stands still shows the frame of the pass before again, unmade, on every way the
// fast path draws: these hold it to the frame composing would give, beside a reference run
// that composes every pass, after each thing that could make the two differ.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/machine.h"
#include "render/renderer.h"
#include "runtime/run_time.h"
#include "tests/render/stepped_program.h"
#include "tests/support/test_names.h"
#include "world/lookup_tables.h"

namespace {

using render_testing::SteppedProgram;

struct Way {
  std::string name;
  render::RenderSettings settings;
  bool showsDisplay = true;
};

const Way kWays[] = {
    {"one thread", {.threads = 1}},
    {"three threads", {.threads = 3}},
    {"in flight", {.threads = 4, .framesInFlight = true}},
    {"in flight hashed unshown",
     {.threads = 4, .framesInFlight = true, .digestFrames = true},
     false},
};

// The keys of a few passes that set every field of the viewer, then stand still.
constexpr std::uint8_t kWalkKeys[] = {0x48, 0, 0, 0xC8, 0x4D, 0xCD, 0, 0};

// A fast run and a reference run side by side, given the same passes and the same touches.
class SideBySide {
 public:
  explicit SideBySide(const Way& way)
      : fast_(std::make_unique<SteppedProgram>(way.settings, way.showsDisplay)),
        reference_(std::make_unique<SteppedProgram>(
            render::RenderSettings{.path = render::RenderPath::Reference})) {}

  void Pass(std::uint8_t byte) {
    ASSERT_TRUE(fast_->Pass(byte));
    ASSERT_TRUE(reference_->Pass(byte));
  }
  void Both(const std::function<void(SteppedProgram&)>& step) {
    step(*fast_);
    step(*reference_);
  }
  // The frames in flight shown, and the frames reused so far.
  std::uint64_t Reused() {
    fast_->ShowFramesInFlight();
    return fast_->State().renderer.Counts().reusedFrames;
  }
  // Every frame shown so far the reference's of its pass, and display memory the same.
  void ExpectSameFrames() {
    fast_->ShowFramesInFlight();
    EXPECT_EQ(fast_->FrameHashes(), reference_->FrameHashes());
    EXPECT_EQ(std::memcmp(fast_->Display(), reference_->Display(), pc::kDisplayBytes), 0);
    EXPECT_EQ(reference_->State().renderer.Counts().reusedFrames, 0u);
  }
  SteppedProgram& Fast() { return *fast_; }
  SteppedProgram& Reference() { return *reference_; }

 private:
  std::unique_ptr<SteppedProgram> fast_;
  std::unique_ptr<SteppedProgram> reference_;
};

// What happens between two passes that would otherwise show the same frame.
struct Touch {
  std::string name;
  std::uint8_t key = 0;  // the second pass's key byte
  std::function<void(SteppedProgram&)> between;
  bool reused;
};

struct WayAndTouch {
  Way way;
  Touch touch;
};

constexpr std::uint16_t kDacIndex = static_cast<std::uint16_t>(pc::Port::DacWriteIndex);
constexpr std::uint16_t kDacData = static_cast<std::uint16_t>(pc::Port::DacData);

const Touch kTouches[] = {
    {"nothing", 0, [](SteppedProgram&) {}, true},
    {"a turn", 0x4D, [](SteppedProgram&) {}, false},
    {"a step", 0x48, [](SteppedProgram&) {}, false},
    {"the console's text", 0,
     [](SteppedProgram& program) {
       program.Services().SetTextCursor(1, 1);
       program.Services().PrintNumber(42.5f);
     },
     false},
    {"the display mode asked for again", 0,
     [](SteppedProgram& program) { program.Services().SetDisplayMode(runtime::kGraphicsScreen); },
     false},
    {"the mode set", 0,
     [](SteppedProgram& program) { pc::bios::SetVideoMode(program.Machine(), pc::kGraphicsMode); },
     false},
    {"a colour written", 0,
     [](SteppedProgram& program) {
       program.Services().WritePort(kDacIndex, 200);
       for (int component = 0; component < 3; ++component) {
         program.Services().WritePort(kDacData, 63);
       }
     },
     false},
    {"a pixel written", 0,
     [](SteppedProgram& program) {
       program.Services().SetByteSegment(pc::kDisplaySegment);
       program.Services().WriteByteAt(1234, 77);
     },
     false},
    {"a pixel poked", 0,
     [](SteppedProgram& program) { program.Machine().Poke(pc::kDisplaySegment, 4321, 99); }, false},
};

std::vector<WayAndTouch> EveryWayAndTouch() {
  std::vector<WayAndTouch> cases;
  for (const Way& way : kWays) {
    for (const Touch& touch : kTouches) cases.push_back({way, touch});
  }
  return cases;
}

class FrameReuseTest : public ::testing::TestWithParam<WayAndTouch> {};

TEST_P(FrameReuseTest, ShowsAFrameAgainOnlyWhereComposingWouldGiveIt) {
  const Touch& touch = GetParam().touch;
  SideBySide runs(GetParam().way);
  for (const std::uint8_t key : kWalkKeys) runs.Pass(key);
  const std::uint64_t before = runs.Reused();
  ASSERT_GT(before, 0u);  // the walk's standing passes
  runs.Both(touch.between);
  runs.Pass(touch.key);
  EXPECT_EQ(runs.Reused() - before, touch.reused ? 1u : 0u);
  // The pass after it stands still (a key released): its frame is the one just shown.
  runs.Pass(touch.key != 0 ? static_cast<std::uint8_t>(touch.key | 0x80) : 0);
  EXPECT_EQ(runs.Reused() - before, touch.reused ? 2u : 1u);
  runs.ExpectSameFrames();
}

INSTANTIATE_TEST_SUITE_P(Touches, FrameReuseTest, ::testing::ValuesIn(EveryWayAndTouch()),
                         testing_support::NameEachCaseBy([](const WayAndTouch& c) {
                           return c.way.name + " " + c.touch.name;
                         }));

// The same frame only from inputs equal bit for bit: each field of the viewer and each row
// distance one step away gives a frame composed anew.
struct InputStep {
  std::string name;
  std::function<void(motion::Viewer&, world::RowDistanceTable&, const world::BobTable&)> step;
};

float StepUp(float value) {
  return std::nextafter(value, std::numeric_limits<float>::infinity());
}

const InputStep kInputSteps[] = {
    {"x", [](motion::Viewer& v, world::RowDistanceTable&,
             const world::BobTable&) { v.x = StepUp(v.x); }},
    {"y", [](motion::Viewer& v, world::RowDistanceTable&,
             const world::BobTable&) { v.y = StepUp(v.y); }},
    {"angle", [](motion::Viewer& v, world::RowDistanceTable&,
                 const world::BobTable&) { v.angle = StepUp(v.angle); }},
    {"floor offset", [](motion::Viewer& v, world::RowDistanceTable&,
                        const world::BobTable&) { v.floorOffsetY = StepUp(v.floorOffsetY); }},
    {"head bob",
     [](motion::Viewer& v, world::RowDistanceTable& rows, const world::BobTable& bob) {
       v.bobPhase = static_cast<std::int16_t>(v.bobPhase + 1);
       v.bobHeight = bob.entries[static_cast<std::size_t>(v.bobPhase & 15)];
       world::RebuildFloorRows(rows, v.bobHeight);
     }},
    {"one row distance", [](motion::Viewer&, world::RowDistanceTable& rows,
                            const world::BobTable&) { rows.rows[150] = StepUp(rows.rows[150]); }},
};

struct WayAndStep {
  Way way;
  InputStep step;
};

std::vector<WayAndStep> EveryWayAndStep() {
  std::vector<WayAndStep> cases;
  for (const Way& way : kWays) {
    for (const InputStep& step : kInputSteps) cases.push_back({way, step});
  }
  return cases;
}

class FrameReuseInputsTest : public ::testing::TestWithParam<WayAndStep> {};

TEST_P(FrameReuseInputsTest, NeedInputsEqualBitForBit) {
  SideBySide runs(GetParam().way);
  for (const std::uint8_t key : kWalkKeys) runs.Pass(key);
  const motion::Viewer viewer = runs.Fast().Viewer();
  world::RowDistanceTable rows = runs.Fast().State().rowDistanceTable;
  motion::Viewer stepped = viewer;
  GetParam().step.step(stepped, rows, runs.Fast().State().bobTable);
  const std::uint64_t before = runs.Reused();
  std::uint64_t pass = std::size(kWalkKeys);
  runs.Both([&](SteppedProgram& program) {
    program.CastAndShow(stepped, pass + 1, &rows);
    program.CastAndShow(stepped, pass + 2, &rows);  // the same again
    program.CastAndShow(viewer, pass + 3);
  });
  EXPECT_EQ(runs.Reused() - before, 1u);
  runs.ExpectSameFrames();
}

INSTANTIATE_TEST_SUITE_P(Steps, FrameReuseInputsTest, ::testing::ValuesIn(EveryWayAndStep()),
                         testing_support::NameEachCaseBy([](const WayAndStep& c) {
                           return c.way.name + " " + c.step.name;
                         }));

// A composition that faults part way leaves part of its frame in display memory: the frame
// before it is composed again, not shown as it was.
TEST(FrameReuseFaultTest, AFaultedCompositionLeavesNoFrameToReuse) {
  for (const unsigned threads : {1u, 3u}) {
    SideBySide runs(Way{"", {.threads = threads}});
    for (const std::uint8_t key : kWalkKeys) runs.Pass(key);
    SteppedProgram& fast = runs.Fast();
    const motion::Viewer viewer = fast.Viewer();
    render::ColumnBuffers faulting = fast.State().columnBuffers;
    // Column 100's sky and floor, whose texel coordinates overflow an int32.
    faulting.wallTop[100] = 50;
    faulting.wallBottom[100] = 150;
    faulting.rayX[100] = 3.0e38f;
    faulting.fitFastComposition = false;  // written here, not by the fast cast
    EXPECT_THROW(fast.Show(viewer, faulting, fast.State().rowDistanceTable, 100),
                 runtime::RunTimeError);
    const std::uint64_t before = runs.Reused();
    runs.Both([&](SteppedProgram& program) {
      program.Show(viewer, program.State().columnBuffers, program.State().rowDistanceTable, 101);
    });
    EXPECT_EQ(runs.Reused(), before) << threads << " threads";
    EXPECT_EQ(std::memcmp(fast.Display(), runs.Reference().Display(), pc::kDisplayBytes), 0)
        << threads << " threads";
  }
}

}  // namespace
