// A host for unit tests: clocks that the test sets, captured output, scripted input, and a
// keyboard that sends what the test queued when the program reads the port or waits for a key.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/keyboard_sink.h"
#include "runtime/host.h"
#include "runtime/session.h"

namespace testing_support {

class FakeHost : public runtime::Host {
 public:
  explicit FakeHost(pc::KeyboardSink& keyboard) : keyboard_(keyboard) {}

  runtime::TimeOfDay timeOfDay{};
  std::int64_t monotonicMicroseconds = 0;
  // Added to monotonicMicroseconds on every reading, so that each reading moves the clock on.
  std::int64_t monotonicStep = 0;
  bool inputIsConsole = true;
  bool outputIsConsole = true;
  std::string output;       // redirected standard output
  std::string consoleEcho;  // text the console drew
  std::deque<int> input;    // redirected standard input; empty means end of input
  // Bytes sent to the keyboard on the next port read, one list per read.
  std::deque<std::deque<std::uint8_t>> bytesPerPortRead;
  // Bytes sent when the program waits for a keystroke; when empty, WaitForKeystroke switches
  // the machine off (ProgramEnded with status `switchOffStatus`), so no test can hang.
  std::deque<std::uint8_t> bytesWhenWaiting;
  int switchOffStatus = 99;
  int portReads = 0;
  int keystrokeWaits = 0;
  std::function<void()> onPortRead;
  std::vector<runtime::PassReport> passes;  // every pass the program reported
  // Whether the display is shown while the program runs (else frames reach display memory
  // lazily), and where the last reported pass's frame was.
  bool showsDisplayWhileRunning = true;
  const std::uint8_t* lastFrame = nullptr;

  runtime::TimeOfDay LocalTimeOfDay() override { return timeOfDay; }
  std::int64_t MonotonicMicroseconds() override {
    const std::int64_t now = monotonicMicroseconds;
    monotonicMicroseconds += monotonicStep;
    return now;
  }
  bool InputIsConsole() override { return inputIsConsole; }
  bool OutputIsConsole() override { return outputIsConsole; }
  void WriteOutput(std::string_view bytes) override { output.append(bytes); }
  int ReadInputByte() override {
    if (input.empty()) return -1;
    const int byte = input.front();
    input.pop_front();
    return byte;
  }
  void ConsoleEcho(std::string_view text) override { consoleEcho.append(text); }
  void BeforeKeyboardRead() override {
    ++portReads;
    if (onPortRead) onPortRead();
    if (bytesPerPortRead.empty()) return;
    for (const std::uint8_t byte : bytesPerPortRead.front()) keyboard_.KeyboardSend(byte);
    bytesPerPortRead.pop_front();
  }
  void PassComposed(const runtime::PassReport& report,
                    std::span<const std::uint8_t, pc::kDisplayBytes> frame) override {
    passes.push_back(report);
    lastFrame = frame.data();
  }
  bool ShowsDisplayWhileRunning() override { return showsDisplayWhileRunning; }
  void WaitForKeystroke() override {
    ++keystrokeWaits;
    if (bytesWhenWaiting.empty()) throw runtime::ProgramEnded(switchOffStatus);
    keyboard_.KeyboardSend(bytesWhenWaiting.front());
    bytesWhenWaiting.pop_front();
  }

 private:
  pc::KeyboardSink& keyboard_;
};

}  // namespace testing_support
