// The whole program against the independent model of the walk-through, pass by pass: every
// viewer field bit for bit and every byte of every composed frame, over the checked-in key
// scripts, long pseudo-random walks and a spin in place.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "driver/private/walk_through.h"
#include "host/run/key_script_reader.h"
#include "pc/machine.h"
#include "runtime/session.h"
#include "tests/reference/reference_model.h"
#include "tests/support/fake_host.h"
#include "tests/support/key_scripts.h"
#include "tests/support/test_names.h"
#include "world/world_map.h"

namespace reference {
namespace {

constexpr std::uint8_t kEscape = 0x01;
constexpr std::uint8_t kSpace = 0x39;
constexpr std::uint8_t kUp = 0x48;
constexpr std::uint8_t kDown = 0x50;
constexpr std::uint8_t kLeft = 0x4B;
constexpr std::uint8_t kRight = 0x4D;
constexpr std::uint8_t kBreak = 0x80;
constexpr std::uint8_t kPrefix = 0xE0;

// The bytes the keyboard sends before each port read, one list per pass.
using PortScript = std::vector<std::vector<std::uint8_t>>;

// The byte the port shows on each pass: the last one sent, kept until the next.
std::vector<std::uint8_t> PortBytes(const PortScript& script) {
  std::vector<std::uint8_t> bytes;
  std::uint8_t latch = 0;
  for (const std::vector<std::uint8_t>& sent : script) {
    if (!sent.empty()) latch = sent.back();
    bytes.push_back(latch);
  }
  return bytes;
}

// A checked-in key script, read by the headless host's own reader.
PortScript ReadKeyScript(const std::string& name) {
  const host::KeyScript keys =
      testing_support::LoadedKeyScript(std::string(MAZEWALK_TEST_DATA) + "/scripts/" + name);
  PortScript script;
  for (const host::KeyScriptLine& line : keys.lines) {
    if (script.size() < line.pass) script.resize(line.pass);
    script[line.pass - 1].push_back(line.byte);
  }
  return script;
}

std::string Bits(float value) {
  std::ostringstream text;
  text << value << " (0x" << std::hex << std::bit_cast<std::uint32_t>(value) << ")";
  return text.str();
}

std::string DescribeColumn(const Column& column) {
  std::ostringstream text;
  text << "model column: wallTop " << column.wallTop << ", wallBottom " << column.wallBottom
       << ", texU " << column.texU << ", wallTexture " << column.wallTexture << ", rayX "
       << Bits(column.rayX) << ", rayY " << Bits(column.rayY);
  return text.str();
}

std::string DescribePose(const Pose& pose) {
  std::ostringstream text;
  text << "x " << Bits(pose.x) << ", y " << Bits(pose.y) << ", angle " << Bits(pose.angle)
       << ", floorOffsetX " << Bits(pose.floorOffsetX) << ", floorOffsetY "
       << Bits(pose.floorOffsetY) << ", fracX " << Bits(pose.fracX) << ", fracY "
       << Bits(pose.fracY) << ", bobPhase " << pose.bobPhase << ", bobHeight " << pose.bobHeight;
  return text.str();
}

bool SameBits(float first, float second) {
  return std::bit_cast<std::uint32_t>(first) == std::bit_cast<std::uint32_t>(second);
}

bool SamePose(const motion::Viewer& viewer, const Pose& pose) {
  return SameBits(viewer.x, pose.x) && SameBits(viewer.y, pose.y) &&
         SameBits(viewer.angle, pose.angle) && SameBits(viewer.floorOffsetX, pose.floorOffsetX) &&
         SameBits(viewer.floorOffsetY, pose.floorOffsetY) && SameBits(viewer.fracX, pose.fracX) &&
         SameBits(viewer.fracY, pose.fracY) && viewer.bobPhase == pose.bobPhase &&
         viewer.bobHeight == pose.bobHeight;
}

Pose PoseOf(const motion::Viewer& viewer) {
  return {viewer.x,     viewer.y,     viewer.angle,    viewer.floorOffsetX, viewer.floorOffsetY,
          viewer.fracX, viewer.fracY, viewer.bobPhase, viewer.bobHeight};
}

// What the program's state shows after one composed pass.
struct PassRecord {
  std::uint64_t pass;
  std::int16_t turn;
  std::int16_t move;
  const motion::Viewer& viewer;
};

// Runs the model one pass behind each composed frame of the program and compares the two as
// soon as the frame is in display memory; only the first disagreement is described.
class Lockstep {
 public:
  Lockstep(pc::Machine& machine, const PortScript& script)
      : machine_(machine), portBytes_(PortBytes(script)) {}

  void PassComposed(const PassRecord& record) {
    ++composedPasses_;
    if (!disagreement_.empty()) return;
    if (record.pass != composedPasses_ || record.pass > portBytes_.size()) {
      disagreement_ = "pass " + std::to_string(record.pass) + " composed out of order";
      return;
    }
    const std::uint8_t portByte = portBytes_[record.pass - 1];
    if (machine_.LastKeyboardRead() != portByte) {
      disagreement_ = "pass " + std::to_string(record.pass) + ": the port read " +
                      std::to_string(machine_.LastKeyboardRead()) + ", the script meant " +
                      std::to_string(portByte);
      return;
    }
    if (!model_.Pass(portByte)) {
      disagreement_ = "pass " + std::to_string(record.pass) + ": the model saw Escape";
      return;
    }
    Compare(record);
  }

  // After the run: the pass that ended the loop must end the model's walk too.
  void CheckEnd() {
    if (!disagreement_.empty()) return;
    if (composedPasses_ >= portBytes_.size()) {
      disagreement_ = "the program composed past the end of the script";
    } else if (model_.Pass(portBytes_[composedPasses_])) {
      disagreement_ = "the program ended the loop at pass " + std::to_string(composedPasses_ + 1) +
                      " but the model went on";
    }
  }

  const std::string& disagreement() const { return disagreement_; }
  std::uint64_t composedPasses() const { return composedPasses_; }
  const WalkModel& model() const { return model_; }

 private:
  void Compare(const PassRecord& record) {
    std::ostringstream text;
    text << "pass " << record.pass << " (port byte 0x" << std::hex
         << int{portBytes_[record.pass - 1]} << std::dec << "): ";
    if (record.turn != model_.turn() || record.move != model_.move()) {
      text << "program turn " << record.turn << " move " << record.move << ", model turn "
           << model_.turn() << " move " << model_.move();
      disagreement_ = text.str();
      return;
    }
    if (!SamePose(record.viewer, model_.pose())) {
      text << "viewer\n  program " << DescribePose(PoseOf(record.viewer)) << "\n  model   "
           << DescribePose(model_.pose());
      disagreement_ = text.str();
      return;
    }
    const std::uint8_t* display = machine_.SegmentBase(pc::kDisplaySegment);
    const Frame& expected = model_.frame();
    if (std::memcmp(display, expected.data(), expected.size()) == 0) return;
    int first = -1;
    int differing = 0;
    for (int offset = 0; offset < kFrameBytes; ++offset) {
      if (pc::Machine::LoadByte(display + offset) == expected[static_cast<std::size_t>(offset)]) {
        continue;
      }
      if (first < 0) first = offset;
      ++differing;
    }
    const int column = first % kWidth;
    text << differing << " pixels differ; first at column " << column << ", row " << first / kWidth
         << ": program " << int{display[first]} << ", model "
         << int{expected[static_cast<std::size_t>(first)]} << "\n  "
         << DescribeColumn(model_.columns()[static_cast<std::size_t>(column)]) << "\n  viewer "
         << DescribePose(model_.pose());
    disagreement_ = text.str();
  }

  pc::Machine& machine_;
  std::vector<std::uint8_t> portBytes_;
  WalkModel model_;
  std::uint64_t composedPasses_ = 0;
  std::string disagreement_;
};

// Runs the whole program on the script and the model beside it; returns the model's coverage.
Coverage CrossCheck(const PortScript& script) {
  pc::Machine machine;
  testing_support::FakeHost host{machine};
  host.monotonicStep = 1000;
  host.bytesWhenWaiting = {kSpace};
  for (const std::vector<std::uint8_t>& sent : script) {
    host.bytesPerPortRead.emplace_back(sent.begin(), sent.end());
  }
  Lockstep observer(machine, script);
  // The program's own steps, run as a whole run, with the comparison after every pass.
  runtime::Session session(machine, host, world::MapRows());
  const int status = session.Run([&observer](runtime::RunTime& rt) {
    driver::ProgramState state;
    driver::StartUp(rt, state);
    driver::FrameLoopState loop = driver::StartingLoopState();
    while (driver::RunPass(rt, state, loop)) {
      observer.PassComposed({state.passClock.passes, loop.turn, loop.move, loop.viewer});
    }
    driver::Shutdown(rt, state);
  });
  observer.CheckEnd();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(observer.disagreement(), "");
  EXPECT_EQ(observer.composedPasses() + 1, script.size())
      << "Escape ends the loop on the last pass";
  return observer.model().coverage();
}

class ScriptCrossCheckTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ScriptCrossCheckTest, ProgramAgreesWithTheModelOnEveryPass) {
  const PortScript script = ReadKeyScript(GetParam());
  ASSERT_FALSE(script.empty());
  ASSERT_EQ(script.back(), std::vector<std::uint8_t>{kEscape});
  CrossCheck(script);
}

INSTANTIATE_TEST_SUITE_P(CheckedIn, ScriptCrossCheckTest,
                         ::testing::Values("walk.keys", "turn.keys", "slide.keys"),
                         testing_support::NameEachCaseBy([](const char* name) {
                           return std::string(name);
                         }));

// Bursts of key traffic: mostly walking with Up or Down held, turning in short and long
// stretches, and noise that must not matter (prefix bytes, other keys, a port reading 0).
class RandomTraffic {
 public:
  explicit RandomTraffic(std::uint32_t seed) : generator_(seed) {}

  PortScript Walk(std::size_t passes) {
    PortScript script;
    while (script.size() < passes) {
      script.push_back(NextBytes());
      const std::size_t quiet = Below(4) == 0 ? Below(60) : Below(6);
      for (std::size_t pass = 0; pass < quiet && script.size() < passes; ++pass) {
        script.emplace_back();
      }
    }
    script.push_back({kEscape});
    return script;
  }

 private:
  std::vector<std::uint8_t> NextBytes() {
    static constexpr std::uint8_t kKeys[] = {kUp, kUp, kUp, kDown, kLeft, kRight, kLeft, kRight};
    const std::uint8_t key = kKeys[Below(std::size(kKeys))];
    switch (Below(10)) {
      case 0:
        return {static_cast<std::uint8_t>(key | kBreak)};
      case 1:
        return {kPrefix, key};  // a grey arrow, both bytes before one read
      case 2:
        return {kPrefix};  // the prefix alone in the port
      case 3:
        return {0x00};
      case 4:
        return {static_cast<std::uint8_t>((0x02 + Below(0x7E)) | (Below(2) << 7))};
      case 5:
        return {kPrefix, static_cast<std::uint8_t>(key | kBreak)};
      default:
        return {key};
    }
  }
  std::size_t Below(std::size_t bound) { return generator_() % bound; }

  std::mt19937 generator_;
};

// The noise bytes start at 0x02, so no walk ends early on an Escape make code; each one ends
// with Escape on its last pass.
class RandomWalkCrossCheckTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(RandomWalkCrossCheckTest, ProgramAgreesWithTheModelOnEveryPass) {
  const Coverage reached = CrossCheck(RandomTraffic(GetParam()).Walk(2000));
  EXPECT_GT(reached.nearZeroComponents, 0);
  EXPECT_GT(reached.blockedX + reached.blockedY, 0);
  EXPECT_GT(reached.slides, 0);
}

INSTANTIATE_TEST_SUITE_P(FixedSeeds, RandomWalkCrossCheckTest,
                         ::testing::Values(1u, 20u, 333u, 4444u),
                         testing_support::NameEachCaseBy([](std::uint32_t seed) {
                           return "seed" + std::to_string(seed);
                         }));

TEST(SpinCrossCheckTest, ProgramAgreesWithTheModelThroughManyTurns) {
  // Right held for about eleven full turns, then Left back through all of them and past zero.
  PortScript script(1500);
  script[1] = {kRight};
  script[700] = {static_cast<std::uint8_t>(kRight | kBreak)};
  script[702] = {kLeft};
  script.back() = {kEscape};
  const Coverage reached = CrossCheck(script);
  EXPECT_GT(reached.nearZeroComponents, 0);
}

// Figures worked out by hand for the start of the walk, so that the model is not only
// consistent with the program but right on its own.
TEST(WalkModelTest, ReproducesHandWorkedFigures) {
  WalkModel model;
  int sumA = 0;
  int sumB = 0;
  for (int texel = 0; texel < kTexels * kTexels; ++texel) {
    sumA += model.atlas()[static_cast<std::size_t>(3 * kTexels * kTexels + texel)];
    sumB += model.atlas()[static_cast<std::size_t>(4 * kTexels * kTexels + texel)];
  }
  EXPECT_EQ(sumA, 35716);
  EXPECT_EQ(sumB, 28570);
  EXPECT_EQ(MakeBobHeights(),
            (BobHeights{64, 59, 45, 24, 0, 24, 45, 59, 64, 59, 45, 24, 0, 24, 45, 59}));

  ASSERT_TRUE(model.Pass(kSpace));  // the first nonzero byte steps back once
  EXPECT_EQ(model.pose().x, 1.45f);
  EXPECT_EQ(model.pose().fracX, 921.60009765625f);
  EXPECT_EQ(model.pose().bobHeight, 59);
  struct Expected {
    int column;
    std::int16_t wallTop, wallBottom, texU, wallTexture;
  };
  for (const Expected& expected : {Expected{0, 14, 176, 30, 3}, Expected{80, 57, 139, 14, 2},
                                   Expected{160, 94, 106, 16, 3}, Expected{319, 21, 169, 1, 4}}) {
    const Column& column = model.columns()[static_cast<std::size_t>(expected.column)];
    EXPECT_EQ(column.wallTop, expected.wallTop) << "column " << expected.column;
    EXPECT_EQ(column.wallBottom, expected.wallBottom) << "column " << expected.column;
    EXPECT_EQ(column.texU, expected.texU) << "column " << expected.column;
    EXPECT_EQ(column.wallTexture, expected.wallTexture) << "column " << expected.column;
  }

  ASSERT_TRUE(model.Pass(kUp));
  for (int pass = 1; pass < 148; ++pass) ASSERT_TRUE(model.Pass(0));
  EXPECT_EQ(model.pose().x, 8.850015640258789f);
  ASSERT_TRUE(model.Pass(0));
  EXPECT_EQ(model.pose().x, 8.850015640258789f) << "the east wall stops the walk";
  EXPECT_FALSE(model.Pass(kEscape));
}

}  // namespace
}  // namespace reference
