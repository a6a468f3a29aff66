// The seam between the run-time services and a host: what a host provides underneath them.
// It is the one call that goes up: a host implements Host, and the services call it.
//
// The services call these, and nothing else:
//   LocalTimeOfDay            the local time, for the program's timer
//   MonotonicMicroseconds     a monotonic clock, for measuring the frame loop
//   InputIsConsole            whether standard input is a terminal (or redirected)
//   OutputIsConsole           whether standard output is a terminal (or redirected)
//   WriteOutput               the console's text, where standard output is redirected
//   ReadInputByte             a byte of redirected standard input, for a key wait
//   ConsoleEcho               every text the console draws, for a host to copy where it is seen
//   BeforeKeyboardRead        each read of the keyboard port: a pass begins (scripts, the pace)
//   PassComposed              each composed pass, with its frame (traces, recordings)
//   ShowsDisplayWhileRunning  whether another thread reads display memory during the run
//   WaitForKeystroke          a key wait with the BIOS buffer empty
// A host reaches the emulated PC under the services only through its keyboard (KeyboardSink)
// and its display (DisplayView); the PC never calls a host.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "pc/facts.h"
#include "runtime/pass_report.h"

namespace runtime {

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
  // Every text the console draws on the screen, with "\n" for each line end; a host may copy
  // it where a person sees it.
  virtual void ConsoleEcho(std::string_view /*text*/) {}

  // On the program's thread, each time the program reads the keyboard data port and before
  // the byte is taken: a script may type the bytes of this pass, a paced run may hold the pass
  // back. May throw ProgramEnded when the machine is being switched off.
  virtual void BeforeKeyboardRead() {}
  // On the program's thread, after each composed pass: `frame` is its frame, in display memory,
  // or, for a host that does not show the display while running, pixels not yet there. What
  // reads display memory now reads `frame` instead; it stays as it is until the next call, and
  // display memory gets it before the services do anything else with it.
  virtual void PassComposed(const PassReport& /*report*/,
                            std::span<const std::uint8_t, pc::kDisplayBytes> /*frame*/) {}
  // Whether another thread may read display memory while the program runs (a window presents
  // it): then every frame goes into display memory as it is shown, by relaxed atomic stores. A
  // host that reads it only on the program's thread (PassComposed) and after the run saves
  // those copies. Asked once, as the run starts.
  virtual bool ShowsDisplayWhileRunning() { return true; }
  // The program waits for a keystroke and the BIOS buffer is empty. Returns once bytes may
  // have been sent; may throw ProgramEnded when the machine is being switched off.
  virtual void WaitForKeystroke() = 0;
};

}  // namespace runtime
