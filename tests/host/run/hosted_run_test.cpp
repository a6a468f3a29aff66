#include "host/run/hosted_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/run/key_script.h"
#include "host/run/script_keys.h"
#include "pc/bios.h"
#include "pc/machine.h"
#include "runtime/session.h"

namespace host {
namespace {

using ::testing::ElementsAre;

constexpr auto kKeyboardPort = static_cast<std::uint16_t>(pc::Port::KeyboardData);

class ScriptKeysTest : public ::testing::Test {
 protected:
  // The port byte of each of the first `reads` reads, the script typing before each one.
  std::vector<std::uint8_t> ReadPort(int reads) {
    std::vector<std::uint8_t> bytes;
    for (std::uint64_t read = 1; read <= static_cast<std::uint64_t>(reads); ++read) {
      keys_.BeforeKeyboardRead(read, machine_);
      bytes.push_back(machine_.In(kKeyboardPort));
    }
    return bytes;
  }
  std::optional<std::uint8_t> NextKeystrokeScanCode() {
    machine_.TakeInterrupts();
    const auto keystroke = pc::bios::TakeKeystroke(machine_);
    if (!keystroke) return std::nullopt;
    return static_cast<std::uint8_t>(*keystroke >> 8);
  }

  pc::Machine machine_;
  ScriptKeys keys_{KeyScript{{{3, 0x48}, {5, 0xC8}, {6, 0x01}}}};
};

TEST_F(ScriptKeysTest, PortHoldsEachLinesByteFromItsPassOn) {
  EXPECT_THAT(ReadPort(7), ElementsAre(0, 0, 0x48, 0x48, 0xC8, 0x01, 0x01));
}

TEST_F(ScriptKeysTest, ScriptBytesGoThroughTheKeyboardInterruptOnce) {
  ReadPort(4);
  EXPECT_EQ(NextKeystrokeScanCode(), 0x48);
  EXPECT_EQ(NextKeystrokeScanCode(), std::nullopt);  // sent once, not per pass
}

// A grey arrow's prefix and make code, and a tap's make and break, in one pass each: the BIOS
// sees every byte in order and the port shows the last.
TEST(ScriptKeysPassTest, SeveralBytesOfOnePassReachTheKeyboardInOrder) {
  pc::Machine machine;
  ScriptKeys keys(KeyScript{{{1, 0xE0}, {1, 0x48}, {2, 0x39}, {2, 0xB9}, {3, 0x01}}});
  keys.BeforeKeyboardRead(1, machine);
  EXPECT_EQ(machine.In(kKeyboardPort), 0x48);
  keys.BeforeKeyboardRead(2, machine);
  EXPECT_EQ(machine.In(kKeyboardPort), 0xB9);
  const auto greyUp = pc::bios::TakeKeystroke(machine);
  const auto space = pc::bios::TakeKeystroke(machine);
  ASSERT_TRUE(greyUp && space);
  EXPECT_EQ(*greyUp, 0x48E0);  // the grey key's keystroke: its scan code and the prefix
  EXPECT_EQ(*space, 0x3920);
  EXPECT_FALSE(pc::bios::TakeKeystroke(machine).has_value());
}

TEST_F(ScriptKeysTest, KeyWaitIsAnsweredByTheHeldEscapeRepeating) {
  ReadPort(6);
  while (NextKeystrokeScanCode()) {
  }
  keys_.WaitForKeystroke(machine_);
  EXPECT_EQ(NextKeystrokeScanCode(), 0x01);
}

TEST_F(ScriptKeysTest, AKeyWaitThatNothingSatisfiesEndsTheRun) {
  EXPECT_THROW(for (int wait = 0; wait < 1000; ++wait) keys_.WaitForKeystroke(machine_),
               runtime::ProgramEnded);
}

// Escape pressed while Alt (or Ctrl, or a grey key) is still down gives no keystroke; the
// keys left held are let go when the script is over, so the repeating Escape answers.
TEST(ScriptKeysReleaseTest, KeysLeftHeldAreReleasedBeforeEscapeRepeats) {
  struct Case {
    const char* what;
    KeyScript script;
  };
  for (const Case& c :
       {Case{"alt", {{{1, 0x38}, {2, 0x01}}}},
        Case{"ctrl and grey up", {{{1, 0x1D}, {2, 0xE0}, {3, 0x48}, {4, 0x01}}}},
        Case{"grey alt", {{{1, 0xE0}, {2, 0x38}, {3, 0x01}}}},
        // Alt's break falls inside a Pause sequence, which swallows it.
        Case{"alt released inside pause", {{{20, 0x38}, {40, 0xE1}, {43, 0xB8}, {51, 0x01}}}}}) {
    pc::Machine machine;
    ScriptKeys keys(c.script);
    for (std::uint64_t read = 1; read <= c.script.lines.back().pass; ++read) {
      keys.BeforeKeyboardRead(read, machine);
      machine.In(kKeyboardPort);
    }
    while (pc::bios::TakeKeystroke(machine)) {
    }
    keys.WaitForKeystroke(machine);
    machine.TakeInterrupts();
    const auto keystroke = pc::bios::TakeKeystroke(machine);
    ASSERT_TRUE(keystroke.has_value()) << c.what;
    EXPECT_EQ(*keystroke >> 8, 0x01) << c.what;
  }
}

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
  ScriptKeys keys(KeyScript{{{2, 0x48}, {9, 0xC8}, {12, 0x01}}});
  HostedRun run(keys, {Pace{}, ConsoleAt::Screen});
  PassCounter counter;
  run.Observe(counter);
  run.Start();
  EXPECT_EQ(run.Join(), 0);
  EXPECT_EQ(counter.passes, 11u);  // the Escape pass composes nothing
  EXPECT_TRUE(counter.inOrder);
  EXPECT_EQ(counter.keyWaits, 1);
}

TEST(HostedRunTest, SwitchingOffEndsAPacedRunAtOnce) {
  ScriptKeys keys(KeyScript{{{1'000'000, 0x01}}});
  HostedRun run(keys, {Pace{1.0}, ConsoleAt::Screen});  // a pass a second: far from the end
  run.Start();
  EXPECT_FALSE(run.Ended(std::chrono::milliseconds(50)));
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(run.SwitchOffAndJoin(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(900));
}

// A script read as the run goes: a fault the run reaches ends it with the script's status and
// the line's message, the passes before it made and seen to their end.
TEST(HostedRunTest, AFaultInTheScriptReachedDuringTheRunEndsIt) {
  std::stringbuf text("2 0x48\n9 0xC8\n12 0x48 up\n14 0x01\n");
  ScriptKeys keys(std::make_unique<KeyScriptReader>(text, "walk.keys"));
  HostedRun run(keys, {Pace{}, ConsoleAt::Screen});
  PassCounter counter;
  run.Observe(counter);
  ::testing::internal::CaptureStderr();
  run.Start();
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
  ScriptKeys keys(OpenKeyScript("/dev/fd/" + std::to_string(pipeEnds[0])));
  close(pipeEnds[0]);  // the script holds its own descriptor
  HostedRun run(keys, {Pace{}, ConsoleAt::Screen});
  run.Start();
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
    run.Start();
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
    run.Start();
    EXPECT_FALSE(run.Ended(std::chrono::milliseconds(20)));  // it waits for keys none types
  }
  HostedRun neverStarted(keys, {Pace{}, ConsoleAt::Screen, ProgramThread::LetGo});
}

}  // namespace
}  // namespace host
