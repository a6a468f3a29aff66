// The run-time services that the program's own code calls. They work on the emulated PC and
// reach the world outside only through the Host; the host's side of a run is runtime::Session.
//
// The program calls these, and nothing else:
//   SetDisplayMode             the 320 x 200 graphics screen, and a fresh console on it
//   SetTextCursor              where the console prints next
//   PrintNumber                a number printed on the console (the rate at the end)
//   ReadTimer                  the seconds since midnight, to the hundredth, from the host's clock
//   ReadMonotonicMicroseconds  the host's monotonic clock, for measuring the frame loop
//   WaitKey                    the character of the next keystroke (the last key of the run)
//   EndProgram                 the end of the run, the start-up display back
//   ReportPass                 a pass composed in display memory, shown to the host
//   WithPortByte               a frame in flight's report, with the byte its pass read
//   ShowComposedFrame          a frame composed away from display memory, shown in pass order
//   PutShownFrame              that frame put into display memory before its pixels go
//   ReportComposedPass         a frame in flight composed into display memory, shown to the host
//   DisplayWrites              how often display memory or the colours may have changed
//   ReadMapItem                the next item of the built-in rows (the map)
//   random                     the run's random sequence (the texture atlas's draws)
//   SetByteSegment             the segment that the byte accesses below reach
//   ReadByteAt                 one byte of that segment read
//   WriteByteAt                one byte of that segment written (a pixel)
//   WriteEightBytesAt          eight bytes written at once (eight pixels)
//   ReadPort                   a port read (the keyboard's data: where the host sees a pass begin)
//   WritePort                  a port written (the colour table's)
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pc/facts.h"
#include "pc/relaxed_bytes.h"
#include "runtime/console.h"
#include "runtime/host.h"
#include "runtime/numeric.h"
#include "runtime/pass_report.h"
#include "runtime/row_reader.h"
#include "runtime/run_time_error.h"

namespace pc {
class Machine;
}

namespace runtime {

// The screen number of SetDisplayMode: 320 x 200 with 256 colours.
inline constexpr std::int16_t kGraphicsScreen = 13;

class RunTime {
 public:
  RunTime(const RunTime&) = delete;
  RunTime& operator=(const RunTime&) = delete;

  void SetDisplayMode(std::int16_t mode);
  void SetTextCursor(std::int16_t row, std::int16_t column);
  void PrintNumber(float value);

  float ReadTimer();
  // Microseconds on the host's monotonic clock, for measuring the frame loop.
  std::int64_t ReadMonotonicMicroseconds() { return host_.MonotonicMicroseconds(); }
  std::string WaitKey();

  [[noreturn]] void EndProgram();
  // Shows a composed pass to the host (a trace, a recording); the services add the port byte.
  void ReportPass(PassReport report) { host_.PassComposed(WithPortByte(report), DisplayFrame()); }
  // A frame composed away from display memory and shown later (a frame in flight): its pass's
  // report with the byte that pass read from the keyboard port, taken before the next read; and,
  // in pass order, its pixels put into display memory (relaxed eight-byte stores, the selected
  // segment left as it is) and then the pass shown to the host.
  PassReport WithPortByte(PassReport report) const;
  // Where the host does not show the display while the program runs, the pixels stay where
  // they are (the caller keeps them as they are until the next frame is shown) and go into
  // display memory only when the services next touch it: see PutShownFrame.
  void ShowComposedFrame(std::span<const std::uint8_t, pc::kDisplayBytes> pixels,
                         const PassReport& report);
  // Puts the frame ShowComposedFrame last left in its own pixels into display memory, before
  // those pixels go: the caller's last word on its frames. The services call it themselves
  // before they read or write display memory (selecting its segment, the console, a key wait,
  // the end of the run).
  void PutShownFrame();
  // A frame in flight composed into display memory at its showing: its report as
  // WithPortByte gave it.
  void ReportComposedPass(const PassReport& report) { host_.PassComposed(report, DisplayFrame()); }
  // The machine's count of the moments display memory, the colour table or the video mode may
  // have changed (pc::Machine::DisplayWrites): the same count twice, nothing changed between.
  std::uint64_t DisplayWrites() const;

  std::int16_t ReadMapItem() { return rowReader_.ReadMapItem(); }
  // The run's random sequence; the texture atlas takes its draws from it.
  RandomSequence& random() { return random_; }

  // Single plain accesses: the frame composition writes all 64,000 pixels through these. Each
  // is a relaxed atomic access, because a host may show display memory while it is written.
  void SetByteSegment(std::uint16_t segment);
  std::int16_t ReadByteAt(std::int32_t offset) const {
    return pc::LoadByte(segmentBase_ + static_cast<std::uint16_t>(offset));
  }
  void WriteByteAt(std::int32_t offset, std::int32_t value) {
    pc::StoreByte(segmentBase_ + static_cast<std::uint16_t>(offset),
                  static_cast<std::uint8_t>(value));
  }
  // Eight bytes at once, byte k of `bytes` (bits 8k ... 8k + 7) at `offset` + k, for a composition
  // that draws a frame eight pixels at a time; `offset` is a multiple of 8 within the segment. One
  // relaxed 8-byte atomic store: a reader of single bytes sees each byte old or new. Every other
  // access to this memory is through a byte type, which may alias any object, so the wider store is
  // well defined. Safe to call from several threads at once for different offsets.
  void WriteEightBytesAt(std::int32_t offset, std::uint64_t bytes) {
    auto* word =
        reinterpret_cast<std::uint64_t*>(segmentBase_ + static_cast<std::uint16_t>(offset));
    pc::StoreRelaxed(word, bytes);
  }
  // A read of the keyboard data port is where the host sees each pass begin.
  std::int16_t ReadPort(std::uint16_t port);
  void WritePort(std::uint16_t port, std::int32_t value);

 private:
  friend class Session;

  RunTime(pc::Machine& machine, Host& host, std::span<const std::string_view> itemStore);

  void StartRunTime();
  // Writes the report of a raised error and ends the run (the waits and texts of the console).
  [[noreturn]] void FinishWithReport(const RunTimeError& error);
  // The console key wait of WaitKey: takes keystrokes until one gives a character.
  std::string WaitConsoleKey();
  // The end of the run after EndProgram or a report: the start-up display comes back.
  [[noreturn]] void EndRun(int exitStatus);
  // Display memory, as a composed frame a host is shown.
  std::span<const std::uint8_t, pc::kDisplayBytes> DisplayFrame() const;

  pc::Machine& machine_;
  Host& host_;
  Console console_;
  std::span<const std::string_view> itemStore_;
  RowReader rowReader_;
  RandomSequence random_;
  std::uint8_t* segmentBase_;
  std::uint8_t startVideoMode_ = pc::kTextMode;
  bool displayChanged_ = false;
  bool inputIsConsole_ = true;
  bool displayShownWhileRunning_ = true;
  const std::uint8_t* unshownFrame_ = nullptr;  // a shown frame not yet in display memory
  bool outputIsConsole_ = true;
};

}  // namespace runtime
