// The host's side of the run-time services: one run of a program on an emulated PC, from
// StartRunTime to its end through EndProgram or the report of a run-time error.
//
// A host calls these, and nothing else:
//   Run       the whole run: StartRunTime, the program and its end, to the exit status
//   Start     StartRunTime alone, for a run driven step by step (tests and benchmarks)
//   Services  the services of such a run, for the program's steps
#pragma once

#include <exception>
#include <functional>
#include <span>
#include <string_view>

#include "runtime/host.h"
#include "runtime/run_time.h"
#include "runtime/run_time_error.h"

namespace pc {
class Machine;
}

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

class Session {
 public:
  // `itemStore` is the program's built-in rows, which ReadMapItem reads.
  Session(pc::Machine& machine, Host& host, std::span<const std::string_view> itemStore);

  // The whole run: StartRunTime, the program, and its end. Returns the exit status.
  int Run(const std::function<void(RunTime&)>& program);

  // StartRunTime alone; the services are then ready for the program.
  RunTime& Start();
  RunTime& Services() { return runTime_; }

 private:
  RunTime runTime_;
};

}  // namespace runtime
