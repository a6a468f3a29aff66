/*
 * Starts and runs the program on a pc::Machine whose FakeHost supplies the clock, the console and
 * the key bytes, so a run follows its script. The start-up tests start the session and call
 * driver::StartUp themselves, then look at the state and memory left behind. The whole-run tests
 * go through driver::RunProgram and judge it from outside, by exit status, printed rate and the
 * machine afterwards. Scripts and clock values have to be set before the run, which returns only
 * once the program has ended.
 */
#include "driver/program.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "driver/private/walk_through.h"
#include "pc/machine.h"
#include "runtime/console.h"
#include "runtime/session.h"
#include "tests/render/maze_fixture.h"
#include "tests/support/fake_host.h"
#include "world/world_map.h"

namespace {

namespace bios_data = pc::bios_data;

constexpr std::uint8_t kEscape = 0x01;
constexpr std::uint8_t kSpace = 0x39;
constexpr std::uint8_t kSpaceRelease = 0xB9;
constexpr int kSwitchedOff = 99;  // the FakeHost's status when a key wait finds no key

// The members are declared in the order they depend on each other: the host takes the machine, the
// session takes both, and rt refers to what the session hands out. Reordering them would use an
// object before it is constructed.
struct StartedProgram {
  StartedProgram() : session(machine, host, world::MapRows()) {}
  // Kept out of the constructor so that a test can first set the clock, the flags and the key
  // buffer.
  void Start() {
    session.Start();
    driver::StartUp(rt, state);
  }
  pc::Machine machine;
  testing_support::FakeHost host{machine};
  runtime::Session session;
  runtime::RunTime& rt = session.Services();
  driver::ProgramState state;
};

TEST(StartUpTest, BuildsEveryTableAndDrawsNothing) {
  StartedProgram program;
  program.host.timeOfDay = {10, 0, 0, 50};
  program.host.monotonicMicroseconds = 777;
  // Num Lock on and a key already typed give the checks below something that start-up must undo.
  program.machine.Poke(pc::kBiosDataSegment, bios_data::kShiftFlags, bios_data::kNumLockFlag);
  program.machine.KeyboardSend(kSpace);  // typed before the content is built
  program.machine.TakeInterrupts();
  program.Start();
  const driver::ProgramState& state = program.state;

  EXPECT_EQ(program.machine.VideoMode(), pc::kGraphicsMode);
  EXPECT_EQ(state.worldMap.cells, maze_fixture::BuiltInMaze().cells);
  EXPECT_EQ(state.bobTable.entries, maze_fixture::BuiltInBobTable().entries);
  // The two ends checked are -255.9 times 1 and times 100; from row 100 on the table stays zero.
  EXPECT_EQ(state.rowDistanceTable.rows[0], -255.9f);
  EXPECT_EQ(state.rowDistanceTable.rows[99], -25590.0f);
  for (std::size_t r = 100; r < state.rowDistanceTable.rows.size(); ++r) {
    EXPECT_EQ(state.rowDistanceTable.rows[r], 0.0f) << "floor row " << r;
  }
  EXPECT_EQ(program.rt.random().RandomState(), 5583574u);  // all 2046 draws taken
  EXPECT_EQ(state.textureAtlas.Texel(0, 0, 4), 32);
  EXPECT_EQ(program.machine.Peek(pc::kBiosDataSegment, bios_data::kShiftFlags), 0);
  EXPECT_EQ(program.machine.PeekWord(pc::kBiosDataSegment, bios_data::kBufferHead),
            program.machine.PeekWord(pc::kBiosDataSegment, bios_data::kBufferTail));
  // 10 hours are 36000 seconds, and the 50 hundredths add 0.5.
  EXPECT_EQ(state.passClock.startTime, 36000.5f);
  EXPECT_EQ(state.passClock.startMicroseconds, 777);
  EXPECT_EQ(state.frameCounter, 0);
  const std::uint8_t* display = program.machine.SegmentBase(pc::kDisplaySegment);
  EXPECT_EQ(std::vector<std::uint8_t>(display, display + pc::kDisplayBytes),
            std::vector<std::uint8_t>(pc::kDisplayBytes, 0));
}

TEST(StartUpTest, TwoRunsBuildTheSameContent) {
  StartedProgram first;
  StartedProgram second;
  first.Start();
  second.Start();
  EXPECT_EQ(first.state.worldMap.cells, second.state.worldMap.cells);
  EXPECT_EQ(first.state.textureAtlas.texels, second.state.textureAtlas.texels);
  EXPECT_EQ(first.state.rowDistanceTable.rows, second.state.rowDistanceTable.rows);
  EXPECT_EQ(first.state.bobTable.entries, second.state.bobTable.entries);
  for (std::uint32_t entry = 0; entry < 192; ++entry) {
    EXPECT_EQ(first.machine.Colour(entry), second.machine.Colour(entry)) << "entry " << entry;
  }
}

class WholeRunTest : public ::testing::Test {
 protected:
  int Run() { return driver::RunProgram(machine_, host_); }
  // `quietPasses` passes that read nothing new, then Escape.
  void ScriptPasses(int quietPasses) {
    // An empty entry still stands for one port read, so the number of entries, Escape's included,
    // is the number of passes.
    for (int pass = 0; pass < quietPasses; ++pass) host_.bytesPerPortRead.emplace_back();
    host_.bytesPerPortRead.push_back({kEscape});
  }

  pc::Machine machine_;
  testing_support::FakeHost host_{machine_};
};

TEST_F(WholeRunTest, ReportsThreeHundredPassesInTenSecondsAsThirty) {
  host_.outputIsConsole = false;
  host_.inputIsConsole = false;
  host_.input = {'x'};
  ScriptPasses(299);
  // The clock stands still until the 300th port read, the one that brings Escape, then jumps to
  // ten seconds: 300 passes / 10 s = 30.
  host_.onPortRead = [this] {
    if (host_.portReads == 300) host_.monotonicMicroseconds = 10'000'000;
  };
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(host_.output, " 30 \r\n");
  EXPECT_TRUE(host_.input.empty()) << "the final wait took its key";
}

TEST_F(WholeRunTest, LoopEndedWithinOneClockReadingStillReportsARate) {
  host_.outputIsConsole = false;
  host_.inputIsConsole = false;
  host_.input = {'x'};
  // Escape on the first read makes one pass while the clock never moves. The elapsed time of zero
  // counts as one microsecond, which keeps the rate finite.
  ScriptPasses(0);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(host_.output, runtime::FormatNumber(1000000.0f) + " \r\n");  // 1 pass in 1 us
}

TEST_F(WholeRunTest, RateIsDrawnOverTheLastFrameAndAKeyEndsTheRun) {
  ScriptPasses(3);
  host_.monotonicStep = 500'000;
  host_.bytesWhenWaiting = {kSpace};
  EXPECT_EQ(Run(), 0);
  EXPECT_NE(host_.consoleEcho.find(runtime::FormatNumber(8.0f) + " "), std::string::npos)
      << host_.consoleEcho;  // 4 passes between two readings half a second apart
  EXPECT_EQ(host_.keystrokeWaits, 1);
  EXPECT_EQ(machine_.VideoMode(), pc::kTextMode);
}

// Keystrokes waiting in the BIOS buffer from before the loop, and the Escape keystroke that
// ends it, are all emptied away: the final wait finds no key (and the fake host then switches
// the machine off).
TEST_F(WholeRunTest, NoEarlierKeystrokeAnswersTheFinalWait) {
  machine_.KeyboardSend(kSpace);
  machine_.KeyboardSend(kSpaceRelease);
  machine_.KeyboardSend(kSpace);
  machine_.TakeInterrupts();
  // Checks the test's own premise: with an empty buffer the run would end the same way and prove
  // nothing about the emptying.
  ASSERT_NE(machine_.PeekWord(pc::kBiosDataSegment, bios_data::kBufferHead),
            machine_.PeekWord(pc::kBiosDataSegment, bios_data::kBufferTail));
  ScriptPasses(2);
  EXPECT_EQ(Run(), kSwitchedOff);
  EXPECT_EQ(host_.keystrokeWaits, 1);
}

}  // namespace
