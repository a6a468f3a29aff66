/*
 * Checks the services a program runs on, and the session around them, against a simulated machine
 * and a fake host. The fixture tests call the services directly and read the effects back from
 * display memory, the colour table, the video mode or the host's captured text. The later tests
 * hand a body to a session's Run and check the exit status and the error report. Endings travel as
 * exceptions, RunTimeError for faults and ProgramEnded for a finished program, so two helpers turn
 * them into numbers. Console or redirected streams are chosen before the session starts.
 */
#include "runtime/run_time.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/private/default_palette.h"
#include "tests/support/fake_host.h"

namespace runtime {
namespace {

using testing_support::FakeHost;
using namespace pc;  // the machine under the services

// Runs `body` and returns the number of the run-time error it raised, or 0.
template <typename Body>
int ErrorNumberOf(Body body) {
  try {
    body();
  } catch (const RunTimeError& error) {
    return error.Number();
  }
  return 0;
}

// Runs `body` until it throws ProgramEnded and returns the status that carries. A body that simply
// returns fails the test, and -1 keeps the caller's comparison from passing by chance.
template <typename Body>
int ExitStatusOf(Body body) {
  try {
    body();
  } catch (const ProgramEnded& ended) {
    return ended.ExitStatus();
  }
  ADD_FAILURE() << "the program did not end";
  return -1;
}

// The members are built in this order because the host refers to the machine, and the session to
// both; destruction runs the other way round.
class RunTimeTest : public ::testing::Test {
 protected:
  // Kept apart from construction so that a test can first change the host, for example redirect
  // its output.
  void Start() { session.Start(); }
  // Whether the console drew anything in the 8 x 8 cell at (row, column), both 1-based.
  bool CellDrawn(int row, int column) {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // Each text row is 8 pixel lines of 320 bytes, one byte a pixel. Cell (3, 39) starts at (2
        // * 8) * 320 + 38 * 8 = 5424.
        const int offset = ((row - 1) * 8 + y) * kScreenWidth + (column - 1) * 8 + x;
        if (machine.Peek(kDisplaySegment, static_cast<std::uint16_t>(offset)) != 0) return true;
      }
    }
    return false;
  }

  Machine machine;
  FakeHost host{machine};
  Session session{machine, host, {}};
  RunTime& runTime = session.Services();
};

TEST_F(RunTimeTest, ReadTimerGivesSecondsSinceMidnightAsFloat32) {
  struct Case {
    TimeOfDay time;
    float seconds;
  };
  Start();
  // 12:34:56.50 is 43200 + 2040 + 56.5 = 45296.5. Near 86400 a float moves in steps of 1/128, so
  // 86399.99 becomes 86399.9921875, and the comparison is exact.
  for (const Case& c : {Case{{0, 0, 0, 0}, 0.0f}, Case{{0, 0, 0, 1}, 0.01f},
                        Case{{12, 34, 56, 50}, 45296.5f}, Case{{23, 59, 59, 99}, 86399.9921875f}}) {
    host.timeOfDay = c.time;
    EXPECT_EQ(runTime.ReadTimer(), c.seconds) << c.time.hours << ":" << c.time.minutes;
  }
}

TEST_F(RunTimeTest, SetDisplayModeClearsTheScreenAndLoadsTheDefaultColours) {
  Start();
  // The counter is 32 bits wide because a 16-bit one would wrap before reaching 0x10000 and loop
  // for ever.
  for (std::uint32_t offset = 0; offset < 0x10000; offset += 7) {
    machine.Poke(kDisplaySegment, static_cast<std::uint16_t>(offset), 0xC3);
  }
  // Moves the cursor off the top left, so that a mode change that failed to reset it would put the
  // digit below in cell (5, 10).
  runTime.SetTextCursor(5, 9);
  runTime.SetDisplayMode(13);

  EXPECT_EQ(machine.VideoMode(), kGraphicsMode);
  for (std::uint32_t offset = 0; offset < 0x10000; ++offset) {
    ASSERT_EQ(machine.Peek(kDisplaySegment, static_cast<std::uint16_t>(offset)), 0) << offset;
  }
  const auto palette = DefaultPalette();
  for (std::uint32_t index = 0; index < pc::kDacEntries; ++index) {
    ASSERT_EQ(machine.Colour(index), palette[index]) << index;
  }
  EXPECT_EQ(machine.Colour(0), (DacColour{0, 0, 0}));
  EXPECT_EQ(machine.Colour(15), (DacColour{63, 63, 63}));
  for (std::uint32_t index = 248; index < 256; ++index)
    EXPECT_EQ(machine.Colour(index), DacColour{});
  // The console starts again at the top left: " 7 " puts its digit in the second cell.
  runTime.PrintNumber(7.0f);
  EXPECT_FALSE(CellDrawn(1, 1));
  EXPECT_TRUE(CellDrawn(1, 2));
  EXPECT_FALSE(CellDrawn(5, 10));
}

TEST_F(RunTimeTest, SetDisplayModeInTheModeAlreadyKeepsThePictureButClearsRow25) {
  Start();
  runTime.SetDisplayMode(13);
  machine.Poke(kDisplaySegment, 100, 44);
  machine.Poke(kDisplaySegment, 199 * 320, 44);
  runTime.SetDisplayMode(13);
  EXPECT_EQ(machine.Peek(kDisplaySegment, 100), 44);
  EXPECT_EQ(machine.Peek(kDisplaySegment, 199 * 320), 0);
}

TEST_F(RunTimeTest, SetDisplayModeFailsWithoutTheModeOrForAnotherMode) {
  Start();
  // Mode 12 is refused even while the machine still has its graphics mode; the second call then
  // asks for the right mode on a machine without it.
  EXPECT_EQ(ErrorNumberOf([&] { runTime.SetDisplayMode(12); }), 5);
  machine.SetHasGraphicsMode(false);
  EXPECT_EQ(ErrorNumberOf([&] { runTime.SetDisplayMode(13); }), 5);
  EXPECT_EQ(machine.VideoMode(), kTextMode);
}

TEST_F(RunTimeTest, SetTextCursorAcceptsOnlyCellsOfTheScreen) {
  struct Case {
    std::int16_t row;
    std::int16_t column;
    int error;
  };
  Start();
  runTime.SetDisplayMode(13);
  // The corners (1, 1) and (25, 40) are accepted, and one step past each edge raises error 5.
  for (const Case& c : {Case{1, 1, 0}, Case{25, 40, 0}, Case{0, 1, 5}, Case{26, 1, 5},
                        Case{1, 0, 5}, Case{1, 41, 5}, Case{-1, 300, 5}}) {
    EXPECT_EQ(ErrorNumberOf([&] { runTime.SetTextCursor(c.row, c.column); }), c.error)
        << c.row << "," << c.column;
  }
  // The three characters fill columns 38 to 40 exactly. Had the text been moved to the next row,
  // its digit would be in cell (4, 2).
  runTime.SetTextCursor(3, 38);
  runTime.PrintNumber(7.0f);  // " 7 " fits in the last three columns of row 3
  EXPECT_TRUE(CellDrawn(3, 39));
  EXPECT_FALSE(CellDrawn(4, 2));
}

TEST_F(RunTimeTest, PrintNumberGoesToRedirectedOutputWithoutDrawing) {
  host.outputIsConsole = false;
  Start();
  runTime.SetDisplayMode(13);
  runTime.PrintNumber(48.78049f);
  EXPECT_EQ(host.output, " 48.78049 \r\n");
  for (std::uint16_t offset = 0; offset < 8 * 320; ++offset) {
    ASSERT_EQ(machine.Peek(kDisplaySegment, offset), 0);
  }
}

// A host that shows no display while the program runs is shown a composed frame where it is;
// display memory gets it only when the services next touch display memory, and keeps it.
TEST_F(RunTimeTest, AFrameShownAwayFromDisplayMemoryGoesThereWhenTheServicesTouchIt) {
  struct Case {
    const char* what;
    std::function<void(RunTime&)> touch;
    bool putsTheFrame;
  };
  host.showsDisplayWhileRunning = false;
  // One key for the case that waits; with nothing queued the fake host would end the program
  // instead.
  host.bytesWhenWaiting = {0x1E};
  Start();
  runTime.SetDisplayMode(13);
  for (const Case& c :
       {Case{"selecting display memory", [](RunTime& rt) { rt.SetByteSegment(kDisplaySegment); },
             true},
        Case{"selecting the BIOS data", [](RunTime& rt) { rt.SetByteSegment(kBiosDataSegment); },
             false},
        Case{"printing the rate", [](RunTime& rt) { rt.PrintNumber(1.5f); }, true},
        Case{"waiting for a key", [](RunTime& rt) { rt.WaitKey(); }, true},
        Case{"the last word on its frames", [](RunTime& rt) { rt.PutShownFrame(); }, true}}) {
    // Clears what the previous case left, so that bytes found later can only come from this case's
    // frame.
    for (std::uint32_t offset = 0; offset < kDisplayBytes; ++offset) {
      machine.Poke(kDisplaySegment, static_cast<std::uint16_t>(offset), 0);
    }
    std::vector<std::uint8_t> frame(kDisplayBytes);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 7 + 1);
    runTime.ShowComposedFrame(
        std::span<const std::uint8_t, kDisplayBytes>(frame.data(), kDisplayBytes), PassReport{});
    EXPECT_EQ(host.lastFrame, frame.data()) << c.what;
    c.touch(runTime);
    // Below the console's first text row, which the rate draws over.
    bool put = true;
    bool untouched = true;
    for (std::uint32_t offset = 8 * kScreenWidth; offset < kDisplayBytes; ++offset) {
      const std::uint8_t byte = machine.Peek(kDisplaySegment, static_cast<std::uint16_t>(offset));
      put = put && byte == frame[offset];
      untouched = untouched && byte == 0;
    }
    EXPECT_TRUE(c.putsTheFrame ? put : untouched) << c.what;
    // The BIOS data case leaves the frame still to be put, and the vector holding it is destroyed
    // at the end of this pass of the loop.
    runTime.PutShownFrame();  // before `frame` goes
  }
}

TEST_F(RunTimeTest, WaitKeyReturnsAKeystrokeAlreadyInTheBuffer) {
  Start();
  bios::KeyboardInterrupt(machine, 0x1E);
  EXPECT_EQ(runTime.WaitKey(), "a");
  EXPECT_EQ(host.keystrokeWaits, 0);
}

TEST(WaitKeyTest, AnswersCharactersAndServedExtendedKeysOnly) {
  struct Case {
    const char* what;
    std::deque<std::uint8_t> bytes;
    std::string key;
  };
  // The fake host sends one byte a wait, so a key may take several waits. Extended keys answer
  // with their scan code as a single character. A dropped key is followed by a release and a
  // served key, whose answer shows that the wait went on.
  for (const Case& c : {
           // 0x2A presses Shift, 0xAA releases it and 0x1E presses the A key, hence a lower-case
           // letter.
           Case{"shift alone does not end it", {0x2A, 0xAA, 0x1E}, "a"},
           Case{"ctrl-break", {0x1D, 0xE0, 0x46}, std::string(1, '\0')},
           Case{"grey up arrow", {0xE0, 0x48}, "\x48"},
           Case{"shift-tab", {0x2A, 0x0F}, "\x0F"},
           Case{"alt-x", {0x38, 0x2D}, "\x2D"},
           Case{"alt-enter is dropped", {0x38, 0x1C, 0xB8, 0x39}, " "},
           Case{"ctrl with a grey up arrow is dropped", {0x1D, 0xE0, 0x48, 0x9D, 0x3B}, "\x3B"},
       }) {
    // A new machine for each case, since some scripts leave Shift, Ctrl or Alt held down.
    Machine machine;
    FakeHost host{machine};
    Session session(machine, host, {});
    RunTime& runTime = session.Start();
    host.bytesWhenWaiting = c.bytes;
    EXPECT_EQ(runTime.WaitKey(), c.key) << c.what;
    // Bytes left over would mean that WaitKey returned before the key the case expects.
    EXPECT_TRUE(host.bytesWhenWaiting.empty()) << c.what;
  }
}

TEST_F(RunTimeTest, WaitKeyWithRedirectedInputReadsOneByteAndEndsAtItsEnd) {
  host.inputIsConsole = false;
  host.input = {'x'};
  Start();
  runTime.SetDisplayMode(13);
  EXPECT_EQ(runTime.WaitKey(), "x");
  // The single byte is used up, so this read meets the end of input, which ends the program with
  // status 0 and restores text mode.
  EXPECT_EQ(ExitStatusOf([&] { runTime.WaitKey(); }), 0);
  EXPECT_EQ(machine.VideoMode(), kTextMode);
  EXPECT_EQ(host.keystrokeWaits, 0);
}

TEST_F(RunTimeTest, EndProgramRestoresTheClearedTextModeSilently) {
  Start();
  runTime.SetDisplayMode(13);
  runTime.PrintNumber(1.5f);
  // Printing the number may have echoed text; emptying the capture leaves just what EndProgram
  // writes.
  host.consoleEcho.clear();
  EXPECT_EQ(ExitStatusOf([&] { runTime.EndProgram(); }), 0);
  EXPECT_EQ(machine.VideoMode(), kTextMode);
  // A text cell holds its character in the low byte, here 0x20 for a space, and its attribute 0x07
  // in the high byte.
  EXPECT_EQ(machine.PeekWord(kTextSegment, 0), 0x0720);
  EXPECT_TRUE(host.output.empty());
  EXPECT_TRUE(host.consoleEcho.empty());
}

// --- the run and its error report -----------------------------------------------------------

int RunRaising(Machine& machine, FakeHost& host, RunTimeError error) {
  // The error is raised in graphics mode, so callers can also check that the run goes back to text
  // mode.
  return Session(machine, host, {}).Run([&](RunTime& runTime) {
    runTime.SetDisplayMode(13);
    throw error;
  });
}

TEST(RunTest, EndsWithStatusZeroWhenTheProgramEndsOrReturns) {
  Machine machine;
  FakeHost host{machine};
  EXPECT_EQ(Session(machine, host, {}).Run([](RunTime& runTime) { runTime.EndProgram(); }), 0);
  EXPECT_EQ(Session(machine, host, {}).Run([](RunTime&) {}), 0);
  EXPECT_EQ(Session(machine, host, {}).Run([](RunTime&) { throw ProgramEnded(7); }), 7);
  EXPECT_TRUE(host.output.empty());
}

TEST(RunTest, RedirectedReportIsExactAndEndsWithTheErrorStatus) {
  struct Case {
    int number;
    const char* report;
  };
  // The location 0x1234ABCD prints as its high and low 16 bits, 1234:ABCD. A number without a
  // message of its own, such as 42, is reported as unprintable.
  for (const Case& c :
       {Case{11, "\r\nDivision by zero in module MAZEWLK  at address 1234:ABCD\r\n"},
        Case{42, "\r\nUnprintable error in module MAZEWLK  at address 1234:ABCD\r\n"}}) {
    Machine machine;
    FakeHost host{machine};
    host.outputIsConsole = false;
    EXPECT_EQ(RunRaising(machine, host, RunTimeError(c.number, 0x1234ABCD)),
              kRunTimeErrorExitStatus);
    EXPECT_EQ(host.output, c.report);
    EXPECT_EQ(host.keystrokeWaits, 0);
    EXPECT_EQ(machine.VideoMode(), kTextMode);
  }
}

TEST(RunTest, RaisedErrorsShowTheirLocationInUpperCaseHex) {
  Machine machine;
  FakeHost host{machine};
  host.outputIsConsole = false;
  Session(machine, host, {}).Run([](RunTime& runTime) { runTime.SetTextCursor(0, 0); });
  // The address depends on the source file and line that raise the error, so its form is matched
  // rather than its value.
  EXPECT_THAT(host.output,
              ::testing::MatchesRegex("\r\nIllegal function call in module MAZEWLK  at "
                                      "address [0-9A-F]{4}:[0-9A-F]{4}\r\n"));
}

// Notes what the screen shows while the report waits for its key.
class ScreenWatchingHost : public FakeHost {
 public:
  int litPixelsWhileWaiting = -1;
  explicit ScreenWatchingHost(Machine& machine) : FakeHost(machine), machine_(machine) {}
  void WaitForKeystroke() override {
    // -1 means not sampled yet. Just the first wait is counted, before its byte is sent, when the
    // report should already be on the screen.
    if (litPixelsWhileWaiting < 0) {
      litPixelsWhileWaiting = 0;
      for (std::uint32_t offset = 0; offset < kDisplayBytes; ++offset) {
        // The comparison adds 1 for each pixel of colour 15.
        litPixelsWhileWaiting +=
            machine_.Peek(kDisplaySegment, static_cast<std::uint16_t>(offset)) == 15;
      }
    }
    FakeHost::WaitForKeystroke();
  }

 private:
  Machine& machine_;
};

TEST(RunTest, ConsoleReportIsDrawnAndWaitsForAFreshKey) {
  Machine machine;
  ScreenWatchingHost host{machine};
  host.bytesWhenWaiting = {0x2A, 0x1C};  // Shift alone, then Enter
  const int status = Session(machine, host, {}).Run([&machine](RunTime& runTime) {
    runTime.SetDisplayMode(13);
    bios::KeyboardInterrupt(machine, 0x1E);  // typed before the report: discarded
    ReportRunTimeError(ErrorNumber::DivisionByZero);
  });
  EXPECT_EQ(status, kRunTimeErrorExitStatus);
  // Shift alone does not end the wait, so Enter needs a second one. Had the earlier keystroke been
  // kept, it would have answered without waiting.
  EXPECT_EQ(host.keystrokeWaits, 2);
  EXPECT_GT(host.litPixelsWhileWaiting, 0);
  EXPECT_THAT(
      host.consoleEcho,
      ::testing::MatchesRegex("\nDivision by zero in module MAZEWLK  at address "
                              "[0-9A-F]{4}:[0-9A-F]{4}\n\nHit any key to return to system\n"));
  EXPECT_TRUE(host.output.empty());
  EXPECT_EQ(machine.VideoMode(), kTextMode);
}

TEST(RunTest, ReportWithRedirectedInputDoesNotWaitForAKey) {
  Machine machine;
  FakeHost host{machine};
  host.inputIsConsole = false;
  EXPECT_EQ(RunRaising(machine, host, RunTimeError(11, 0)), kRunTimeErrorExitStatus);
  // The report is still drawn, but the prompt is left out along with the wait, as no key could
  // come from the console.
  EXPECT_EQ(host.consoleEcho.find("Hit any key"), std::string::npos);
  EXPECT_NE(host.consoleEcho.find("Division by zero"), std::string::npos);
  EXPECT_EQ(host.keystrokeWaits, 0);
}

TEST(RunTest, MachineSwitchedOffDuringTheReportWaitEndsTheRunWithItsStatus) {
  Machine machine;
  FakeHost host{machine};  // no keys to send: the wait switches the machine off
  // ProgramEnded leaves the wait while the error is being reported, and its status, 99 here,
  // replaces the error status.
  EXPECT_EQ(RunRaising(machine, host, RunTimeError(11, 0)), host.switchOffStatus);
}

}  // namespace
}  // namespace runtime
