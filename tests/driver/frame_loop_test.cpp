#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "driver/private/walk_through.h"
#include "motion/viewer.h"
#include "pc/machine.h"
#include "runtime/session.h"
#include "tests/support/fake_host.h"
#include "world/world_map.h"

namespace {

struct RecordedPass {
  std::uint64_t pass;
  std::int16_t turn;
  std::int16_t move;
  motion::Viewer viewer;
  std::vector<std::uint8_t> frame;
};

class FrameLoopTest : public ::testing::Test {
 protected:
  FrameLoopTest() : session_(machine_, host_, world::MapRows()) {
    session_.Start();
    driver::StartUp(rt_, state_);
  }

  // One entry per port read: the bytes the keyboard sends just before it (none: the port
  // keeps its byte). Passes run one by one, as the frame loop runs them, until Escape.
  void Run(std::vector<std::vector<std::uint8_t>> bytesPerPass) {
    for (const auto& bytes : bytesPerPass)
      host_.bytesPerPortRead.emplace_back(bytes.begin(), bytes.end());
    driver::FrameLoopState loop = driver::StartingLoopState();
    while (driver::RunPass(rt_, state_, loop)) {
      ASSERT_EQ(host_.passes.size(), passes_.size() + 1) << "every composed pass is reported";
      passes_.push_back({host_.passes.back().pass, loop.turn, loop.move, loop.viewer, Display()});
    }
    EXPECT_EQ(host_.passes.size(), passes_.size());
  }
  std::vector<std::uint8_t> Display() {
    const std::uint8_t* display = machine_.SegmentBase(pc::kDisplaySegment);
    return {display, display + pc::kDisplayBytes};
  }

  pc::Machine machine_;
  testing_support::FakeHost host_{machine_};
  runtime::Session session_;
  runtime::RunTime& rt_ = session_.Services();
  driver::ProgramState state_;
  std::vector<RecordedPass> passes_;
};

constexpr std::uint8_t kEscape = 0x01;
constexpr std::uint8_t kUp = 0x48;
constexpr std::uint8_t kUpRelease = 0xC8;

TEST_F(FrameLoopTest, EscapeOnTheFirstPassCountsItAndDrawsNothing) {
  Run({{kEscape}});
  EXPECT_EQ(state_.frameCounter, 1);
  EXPECT_EQ(state_.passClock.passes, 1u);
  EXPECT_TRUE(passes_.empty());
  EXPECT_EQ(Display(), std::vector<std::uint8_t>(pc::kDisplayBytes, 0));
}

TEST_F(FrameLoopTest, QuietPortNeverMovesAndFillsTheScreenWithOneColour) {
  Run({{}, {}, {}, {kEscape}});
  ASSERT_EQ(passes_.size(), 3u);
  for (const RecordedPass& pass : passes_) {
    EXPECT_EQ(pass.turn, 0);
    EXPECT_EQ(pass.move, 0);
    EXPECT_EQ(pass.viewer.x, 1.5f);
    EXPECT_EQ(pass.viewer.fracX, 0.0f);  // no motion step has set the derived fields
  }
  const auto floorColour = static_cast<std::uint8_t>(state_.textureAtlas.Texel(0, 0, 4) + 48);
  EXPECT_EQ(floorColour, 80);
  EXPECT_EQ(Display(), std::vector<std::uint8_t>(pc::kDisplayBytes, floorColour));
  EXPECT_EQ(state_.frameCounter, 4);
}

TEST_F(FrameLoopTest, FirstNonzeroByteTakesOneStepBackward) {
  Run({{0x9C}, {}, {}, {kEscape}});  // a break code that nothing reads, kept in the port
  ASSERT_EQ(passes_.size(), 3u);
  const RecordedPass& first = passes_[0];
  EXPECT_EQ(first.pass, 1u);
  EXPECT_EQ(first.move, 1);
  EXPECT_EQ(first.viewer.x, 1.45f);
  EXPECT_EQ(first.viewer.y, 1.5f);
  EXPECT_EQ(first.viewer.bobPhase, 1);
  EXPECT_EQ(first.viewer.bobHeight, state_.bobTable.entries[1]);
  EXPECT_NE(first.frame, std::vector<std::uint8_t>(pc::kDisplayBytes, 80));
  for (std::size_t i = 1; i < passes_.size(); ++i) {
    const RecordedPass& later = passes_[i];
    EXPECT_EQ(later.pass, i + 1);
    EXPECT_EQ(later.move, 0);
    EXPECT_EQ(later.viewer.x, 1.45f);
    EXPECT_EQ(later.frame, first.frame) << "a pass without a request redraws the same picture";
  }
}

// Up held from the start cancels the first step; its release then takes it; a zero byte in the
// port (the keyboard's error code) keeps the last request, so the walk goes on.
TEST_F(FrameLoopTest, RequestsStandOnAPassThatReadsZero) {
  Run({{kUp}, {kUpRelease}, {kUp}, {0x00}, {kEscape}});
  ASSERT_EQ(passes_.size(), 4u);
  const float expectedX[] = {1.5f, 1.45f, 1.5f, 1.55f};
  const std::int16_t expectedMove[] = {0, 1, -1, -1};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(passes_[i].viewer.x, expectedX[i]) << "pass " << i + 1;
    EXPECT_EQ(passes_[i].move, expectedMove[i]) << "pass " << i + 1;
  }
  EXPECT_EQ(passes_[0].frame, std::vector<std::uint8_t>(pc::kDisplayBytes, 80));
  EXPECT_NE(passes_[3].frame, passes_[2].frame);
}

TEST_F(FrameLoopTest, FrameCounterWrapsWhileThePassCountDoesNot) {
  state_.frameCounter = 32767;
  state_.passClock.passes = 32767;
  Run({{kEscape}});
  EXPECT_EQ(state_.frameCounter, -32768);
  EXPECT_EQ(state_.passClock.passes, 32768u);
}

}  // namespace
