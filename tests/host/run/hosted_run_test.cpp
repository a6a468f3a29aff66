#include "host/run/hosted_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "host/run/key_script_reader.h"
#include "host/run/scripted_key_source.h"

namespace host {
namespace {

// Counts the passes it sees, in order.
class PassCounter final : public RunObserver {
 public:
  void PassComposed(const runtime::PassReport& pass, const pc::DisplayView&) override {
    inOrder = inOrder && pass.pass == passes + 1;
    ++passes;
  }
  void WaitsForKeystroke(const pc::DisplayView&) override { ++keyWaits; }
  void RunEnded(std::uint64_t) override { ++ends; }
  std::uint64_t passes = 0;
  bool inOrder = true;
  int keyWaits = 0;
  int ends = 0;
};

TEST(HostedRunTest, ScriptedRunEndsAtItsEscapeWithEveryPassObserved) {
  ScriptedKeySource keys(KeyScript{{{2, 0x48}, {9, 0xC8}, {12, 0x01}}});
  HostedRun run(keys, {Pace{}, ConsoleAt::Screen});
  PassCounter counter;
  run.Observe(counter);
  ASSERT_TRUE(run.Start());
  EXPECT_EQ(run.Join(), 0);
  EXPECT_EQ(counter.passes, 11u);  // the Escape pass composes nothing
  EXPECT_TRUE(counter.inOrder);
  EXPECT_EQ(counter.keyWaits, 1);
}

TEST(HostedRunTest, SwitchingOffEndsAPacedRunAtOnce) {
  ScriptedKeySource keys(KeyScript{{{1'000'000, 0x01}}});
  HostedRun run(keys, {Pace{1.0}, ConsoleAt::Screen});  // a pass a second: far from the end
  ASSERT_TRUE(run.Start());
  EXPECT_FALSE(run.Ended(std::chrono::milliseconds(50)));
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(run.SwitchOffAndJoin(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(900));
}

// A script read as the run goes: a fault the run reaches ends it with the script's status and
// the line's message, the passes before it made and seen to their end.
TEST(HostedRunTest, AFaultInTheScriptReachedDuringTheRunEndsIt) {
  std::stringbuf text("2 0x48\n9 0xC8\n12 0x48 up\n14 0x01\n");
  ScriptedKeySource keys(std::make_unique<KeyScriptReader>(text, "walk.keys"));
  HostedRun run(keys, {Pace{}, ConsoleAt::Screen});
  PassCounter counter;
  run.Observe(counter);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(run.Start());
  const int status = run.Join();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "mazewalk: walk.keys:3: expected \"PASS BYTE\", found \"12 0x48 up\"\n");
  EXPECT_EQ(status, 2);
  // Pass 9 types its line and looks at the next, to see whether it belongs to pass 9 too.
  EXPECT_EQ(counter.passes, 8u);
}

// A script from a pipe whose writer went quiet: switching off ends the wait for its next line.
TEST(HostedRunTest, SwitchingOffEndsAWaitForTheScriptsNextLine) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  ASSERT_EQ(write(pipeEnds[1], "1 0x48\n", 7), 7);
  Result<std::unique_ptr<KeyScriptLines>> script =
      OpenKeyScript("/dev/fd/" + std::to_string(pipeEnds[0]));
  ASSERT_TRUE(script) << script.failure().message;
  ScriptedKeySource keys(std::move(script).Take());
  close(pipeEnds[0]);  // the script holds its own descriptor
  HostedRun run(keys, {Pace{}, ConsoleAt::Screen});
  ASSERT_TRUE(run.Start());
  EXPECT_FALSE(run.Ended(std::chrono::milliseconds(200)));
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(run.SwitchOffAndJoin(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(900));
  close(pipeEnds[1]);
}

// Keys typed by a host, as the page types them; the key wait waits for the next one.
class TypedKeySource final : public KeySource {
 public:
  void WaitForKeystroke(pc::KeyboardSink& keyboard) override { keyboard.WaitForKeyboardByte(); }
};

// A thread that may never wait (the page's) switches the run off and asks for the status until
// there is one, which every later call (a Join too) then gives again; the observers see the end
// once. The same whether the program's thread is joined or let go.
TEST(HostedRunTest, TheStatusOfAnEndedRunIsTakenWithoutWaiting) {
  for (const ProgramThread thread : {ProgramThread::Joined, ProgramThread::LetGo}) {
    TypedKeySource keys;
    HostedRun run(keys, {Pace{1000.0}, ConsoleAt::Screen, thread});
    PassCounter counter;
    run.Observe(counter);
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(run.EndedStatus(), std::nullopt);
    for (int tries = 0; tries < 500 && !run.Ended(std::chrono::milliseconds(10)); ++tries) {
      run.SwitchOff();
    }
    EXPECT_EQ(run.EndedStatus(), 0);
    EXPECT_EQ(run.EndedStatus(), 0);
    EXPECT_EQ(run.Join(), 0);
    EXPECT_EQ(counter.ends, 1);
  }
}

// A run let go and never asked for its status is still switched off and waited for: the
// observer, gone right after it, sees nothing later (AddressSanitizer would say so).
TEST(HostedRunTest, ARunLetGoEndsWithItsOwner) {
  TypedKeySource keys;
  {
    PassCounter counter;
    HostedRun run(keys, {Pace{1000.0}, ConsoleAt::Screen, ProgramThread::LetGo});
    run.Observe(counter);
    ASSERT_TRUE(run.Start());
    EXPECT_FALSE(run.Ended(std::chrono::milliseconds(20)));  // it waits for keys none types
  }
  HostedRun neverStarted(keys, {Pace{}, ConsoleAt::Screen, ProgramThread::LetGo});
}

}  // namespace
}  // namespace host
