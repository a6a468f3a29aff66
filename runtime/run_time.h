// The run-time services that the program's own code calls: start and end of the run, display
// mode, text console, timer, key wait, the built-in rows, and single byte and port accesses.
// They work on the emulated PC (Machine) and reach the world outside only through the Host.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/console.h"
#include "runtime/host.h"
#include "runtime/machine.h"
#include "runtime/numeric.h"
#include "runtime/row_reader.h"
#include "runtime/run_time_error.h"

namespace runtime {

// Thrown by EndProgram (and by a host switching the machine off) to end the run; the run
// wrapper turns it into the process's exit status.
class ProgramEnded : public std::exception {
 public:
  explicit ProgramEnded(int exitStatus) : exitStatus_(exitStatus) {}
  int ExitStatus() const { return exitStatus_; }
  const char* what() const noexcept override { return "program ended"; }

 private:
  int exitStatus_;
};

// Exit status of a run that ends in a run-time error report. (A normal end is 0.)
inline constexpr int kRunTimeErrorExitStatus = 1;

class RunTime {
 public:
  // `itemStore` is the program's built-in rows, which ReadMapItem reads.
  RunTime(Machine& machine, Host& host, std::span<const std::string_view> itemStore);

  // Runs `program` as a whole run: StartRunTime, the program, and the end, through EndProgram
  // or the report of a run-time error. Returns the exit status.
  static int Run(Machine& machine, Host& host, std::span<const std::string_view> itemStore,
                 const std::function<void(RunTime&)>& program);

  void StartRunTime();
  [[noreturn]] void EndProgram();
  // Writes the report of a raised error and ends the run (the waits and texts of the console).
  [[noreturn]] void FinishWithReport(const RunTimeError& error);

  void SetDisplayMode(std::int16_t mode);
  void SetTextCursor(std::int16_t row, std::int16_t column);
  void PrintNumber(float value);
  float ReadTimer();
  std::string WaitKey();
  // Microseconds on the host's monotonic clock, for measuring the frame loop.
  std::int64_t ReadMonotonicMicroseconds() { return host_.MonotonicMicroseconds(); }

  std::int16_t ReadMapItem() { return rowReader_.ReadMapItem(); }
  float NextRandom() { return random_.NextRandom(); }

  // Single plain accesses: the frame composition writes all 64,000 pixels through these.
  void SetByteSegment(std::uint16_t segment) { segmentBase_ = machine_.SegmentBase(segment); }
  std::int16_t ReadByteAt(std::int32_t offset) const {
    return Machine::LoadByte(segmentBase_ + static_cast<std::uint16_t>(offset));
  }
  void WriteByteAt(std::int32_t offset, std::int32_t value) {
    Machine::StoreByte(segmentBase_ + static_cast<std::uint16_t>(offset),
                       static_cast<std::uint8_t>(value));
  }
  std::int16_t ReadPort(std::uint16_t port) { return machine_.In(port); }
  void WritePort(std::uint16_t port, std::int32_t value) {
    machine_.Out(port, static_cast<std::uint8_t>(value));
  }

  Machine& machine() { return machine_; }
  Host& host() { return host_; }
  Console& console() { return console_; }
  const RandomSequence& random() const { return random_; }
  RandomSequence& random() { return random_; }  // the texture atlas draws from it

 private:
  // The console key wait of WaitKey: takes keystrokes until one gives a character.
  std::string WaitConsoleKey();
  // The end of the run after EndProgram or a report: the start-up display comes back.
  [[noreturn]] void EndRun(int exitStatus);

  Machine& machine_;
  Host& host_;
  Console console_;
  std::span<const std::string_view> itemStore_;
  RowReader rowReader_;
  RandomSequence random_;
  std::uint8_t* segmentBase_;
  std::uint8_t startVideoMode_ = kTextMode;
  bool displayChanged_ = false;
  bool inputIsConsole_ = true;
  bool outputIsConsole_ = true;
};

}  // namespace runtime
