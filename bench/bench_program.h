// A started program for the benchmarks: the content built, the first motion step taken and
// the first picture cast, on a machine whose host does nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/program.h"
#include "input/viewer.h"
#include "runtime/host.h"
#include "runtime/machine.h"
#include "runtime/run_time.h"

namespace bench {

class QuietHost : public runtime::Host {
 public:
  runtime::TimeOfDay LocalTimeOfDay() override { return {}; }
  std::int64_t MonotonicMicroseconds() override { return 0; }
  bool InputIsConsole() override { return true; }
  bool OutputIsConsole() override { return true; }
  void WriteOutput(std::string_view) override {}
  int ReadInputByte() override { return -1; }
  void WaitForKeystroke(runtime::Machine&) override {}
};

struct BenchProgram {
  BenchProgram();
  // Leaves `byte` in the keyboard port for every later read.
  void HoldKey(std::uint8_t byte);

  runtime::Machine machine;
  QuietHost host;
  runtime::RunTime rt;
  driver::ProgramState state;
  input::Viewer viewer;
};

}  // namespace bench
