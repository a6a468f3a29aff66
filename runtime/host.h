// What a host provides underneath the emulated PC: the clocks, standard input and output, and
// the moments at which it may act on the keyboard. The window host and the headless host differ
// only here and in how they present the display.
#pragma once

#include <cstdint>
#include <string_view>

namespace runtime {

class Machine;

struct TimeOfDay {
  int hours = 0;       // 0 ... 23
  int minutes = 0;     // 0 ... 59
  int seconds = 0;     // 0 ... 59
  int hundredths = 0;  // 0 ... 99
};

class Host {
 public:
  virtual ~Host() = default;

  // Local time of day, to the hundredth of a second.
  virtual TimeOfDay LocalTimeOfDay() = 0;
  // A monotonic clock with at least microsecond resolution; its origin is arbitrary.
  virtual std::int64_t MonotonicMicroseconds() = 0;

  // Whether standard input and standard output are the console (a terminal) or redirected.
  virtual bool InputIsConsole() = 0;
  virtual bool OutputIsConsole() = 0;
  // Redirected output and input: bytes as they are; ReadInputByte gives -1 at end of input.
  virtual void WriteOutput(std::string_view bytes) = 0;
  virtual int ReadInputByte() = 0;
  // Every text the console draws on the screen, with "\n" for each line end. The headless host
  // copies it to standard output so that a run always reports there.
  virtual void ConsoleEcho(std::string_view /*text*/) {}

  // Called on the program's thread just before each read of the keyboard data port: a script
  // may send the byte of this pass, a paced machine may hold the pass back. May throw
  // ProgramEnded when the machine is being switched off.
  virtual void BeforeKeyboardRead(Machine& /*machine*/) {}
  // Called when the program waits for a keystroke and the BIOS buffer is empty. Returns once
  // bytes may have been sent; may throw ProgramEnded when the machine is being switched off.
  virtual void WaitForKeystroke(Machine& machine) = 0;
};

}  // namespace runtime
