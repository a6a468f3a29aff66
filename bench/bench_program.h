// A started program for the benchmarks: the content built, the first motion step taken and
// the first picture cast, on a machine whose host does nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/private/walk_through.h"
#include "pc/machine.h"
#include "runtime/host.h"
#include "runtime/session.h"

namespace bench {

class QuietHost : public runtime::Host {
 public:
  runtime::TimeOfDay LocalTimeOfDay() override { return {}; }
  std::int64_t MonotonicMicroseconds() override { return 0; }
  bool InputIsConsole() override { return true; }
  bool OutputIsConsole() override { return true; }
  void WriteOutput(std::string_view) override {}
  int ReadInputByte() override { return -1; }
  void WaitForKeystroke() override {}
};

struct BenchProgram {
  BenchProgram();
  // Leaves `byte` in the keyboard port for every later read.
  void HoldKey(std::uint8_t byte);

  pc::Machine machine;
  QuietHost host;
  runtime::Session session;
  runtime::RunTime& rt = session.Services();
  driver::ProgramState state;
  driver::FrameLoopState loop;
  motion::Viewer& viewer = loop.viewer;
};

}  // namespace bench
