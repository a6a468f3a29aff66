#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "driver/program.h"
#include "runtime/machine.h"
#include "runtime/run_time.h"
#include "tests/support/fake_host.h"
#include "world/world_map.h"

namespace {

struct RecordedPass {
  std::uint64_t pass;
  std::int16_t turn;
  std::int16_t move;
  input::Viewer viewer;
  std::vector<std::uint8_t> frame;
};

class PassRecorder : public driver::PassObserver {
 public:
  explicit PassRecorder(runtime::Machine& machine) : machine_(machine) {}
  void PassComposed(const driver::PassRecord& record) override {
    const std::uint8_t* display = machine_.SegmentBase(runtime::kDisplaySegment);
    passes.push_back({record.pass, record.turn, record.move, record.viewer,
                      std::vector<std::uint8_t>(display, display + runtime::kDisplayBytes)});
  }
  std::vector<RecordedPass> passes;

 private:
  runtime::Machine& machine_;
};

class FrameLoop : public ::testing::Test {
 protected:
  FrameLoop() : rt_(machine_, host_, world::MapRows()), recorder_(machine_) {
    rt_.StartRunTime();
    driver::StartUp(rt_, state_);
  }

  // One entry per port read: the bytes the keyboard sends just before it (none: the port
  // keeps its byte).
  void Run(std::vector<std::vector<std::uint8_t>> bytesPerPass) {
    for (const auto& bytes : bytesPerPass)
      host_.bytesPerPortRead.emplace_back(bytes.begin(), bytes.end());
    driver::RunFrameLoop(rt_, state_, &recorder_);
  }
  std::vector<std::uint8_t> Display() {
    const std::uint8_t* display = machine_.SegmentBase(runtime::kDisplaySegment);
    return {display, display + runtime::kDisplayBytes};
  }

  runtime::Machine machine_;
  testing_support::FakeHost host_;
  runtime::RunTime rt_;
  driver::ProgramState state_;
  PassRecorder recorder_;
};

constexpr std::uint8_t kEscape = 0x01;
constexpr std::uint8_t kUp = 0x48;
constexpr std::uint8_t kUpRelease = 0xC8;

TEST_F(FrameLoop, EscapeOnTheFirstPassCountsItAndDrawsNothing) {
  Run({{kEscape}});
  EXPECT_EQ(state_.frameCounter, 1);
  EXPECT_EQ(state_.passClock.passes, 1u);
  EXPECT_TRUE(recorder_.passes.empty());
  EXPECT_EQ(Display(), std::vector<std::uint8_t>(runtime::kDisplayBytes, 0));
}

TEST_F(FrameLoop, QuietPortNeverMovesAndFillsTheScreenWithOneColour) {
  Run({{}, {}, {}, {kEscape}});
  ASSERT_EQ(recorder_.passes.size(), 3u);
  for (const RecordedPass& pass : recorder_.passes) {
    EXPECT_EQ(pass.turn, 0);
    EXPECT_EQ(pass.move, 0);
    EXPECT_EQ(pass.viewer.x, 1.5f);
    EXPECT_EQ(pass.viewer.fracX, 0.0f);  // no motion step has set the derived fields
  }
  const auto floorColour = static_cast<std::uint8_t>(state_.textureAtlas.Texel(0, 0, 4) + 48);
  EXPECT_EQ(floorColour, 80);
  EXPECT_EQ(Display(), std::vector<std::uint8_t>(runtime::kDisplayBytes, floorColour));
  EXPECT_EQ(state_.frameCounter, 4);
}

TEST_F(FrameLoop, FirstNonzeroByteTakesOneStepBackward) {
  Run({{0x9C}, {}, {}, {kEscape}});  // a break code that nothing reads, kept in the port
  ASSERT_EQ(recorder_.passes.size(), 3u);
  const RecordedPass& first = recorder_.passes[0];
  EXPECT_EQ(first.pass, 1u);
  EXPECT_EQ(first.move, 1);
  EXPECT_EQ(first.viewer.x, 1.45f);
  EXPECT_EQ(first.viewer.y, 1.5f);
  EXPECT_EQ(first.viewer.bobPhase, 1);
  EXPECT_EQ(first.viewer.bobHeight, state_.bobTable.entries[1]);
  EXPECT_NE(first.frame, std::vector<std::uint8_t>(runtime::kDisplayBytes, 80));
  for (std::size_t i = 1; i < recorder_.passes.size(); ++i) {
    const RecordedPass& later = recorder_.passes[i];
    EXPECT_EQ(later.pass, i + 1);
    EXPECT_EQ(later.move, 0);
    EXPECT_EQ(later.viewer.x, 1.45f);
    EXPECT_EQ(later.frame, first.frame) << "a pass without a request redraws the same picture";
  }
}

// Up held from the start cancels the first step; its release then takes it; a zero byte in the
// port (the keyboard's error code) keeps the last request, so the walk goes on.
TEST_F(FrameLoop, RequestsStandOnAPassThatReadsZero) {
  Run({{kUp}, {kUpRelease}, {kUp}, {0x00}, {kEscape}});
  ASSERT_EQ(recorder_.passes.size(), 4u);
  const float expectedX[] = {1.5f, 1.45f, 1.5f, 1.55f};
  const std::int16_t expectedMove[] = {0, 1, -1, -1};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(recorder_.passes[i].viewer.x, expectedX[i]) << "pass " << i + 1;
    EXPECT_EQ(recorder_.passes[i].move, expectedMove[i]) << "pass " << i + 1;
  }
  EXPECT_EQ(recorder_.passes[0].frame, std::vector<std::uint8_t>(runtime::kDisplayBytes, 80));
  EXPECT_NE(recorder_.passes[3].frame, recorder_.passes[2].frame);
}

TEST_F(FrameLoop, FrameCounterWrapsWhileThePassCountDoesNot) {
  state_.frameCounter = 32767;
  state_.passClock.passes = 32767;
  Run({{kEscape}});
  EXPECT_EQ(state_.frameCounter, -32768);
  EXPECT_EQ(state_.passClock.passes, 32768u);
}

}  // namespace
