// mazewalk: the walk-through in a window, or headless from a key script.
#include <csignal>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <variant>

#include "host/benchmark/benchmark.h"
#include "host/cli/options.h"
#include "host/cli/output_check.h"
#include "host/common/exit_status.h"
#include "host/common/failure.h"
#include "host/common/standard_output.h"
#include "host/headless/headless_host.h"
#include "host/window/window_host.h"

namespace {

int Run(int argc, char** argv) {
  // The help and the version are written in one piece, so that a failed write keeps its reason
  // (the help is larger than the standard output's buffer, which loses it when it fills).
  std::ostringstream printed;
  const auto parsed = host::ParseCommandLine(argc, argv, printed, std::cerr);
  if (const std::string text = printed.str(); !text.empty()) host::WriteStandardOutput(text);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const auto& options = std::get<host::Options>(parsed);
  try {
    if (const auto checked = host::CheckOutputs(options); !checked) {
      return host::Report(checked.failure());
    }
    if (options.benchmark) return host::RunBenchmark(options.ForBenchmark());
    return options.headless ? host::RunHeadless(options.ForHeadless())
                            : host::RunWindow(options.ForWindow());
  } catch (const std::exception& failure) {
    // The last resort, for a library's exception where nothing of ours can fail
    // (std::bad_alloc): the hosts' own failures come back as Results.
    return host::Report(host::Failure{failure.what(), host::exit_status::kInternalFailure});
  }
}

}  // namespace

int main(int argc, char** argv) {
  host::HoldClosedStandardDescriptors();
  // Past a file-size limit a write then fails (EFBIG) and the trace or screenshot says so,
  // instead of the signal ending the process in the middle of a line.
  std::signal(SIGXFSZ, SIG_IGN);
  // An output's pipe whose reader has gone is that output's failure in the same way; standard
  // output's still ends the process by SIGPIPE.
  host::IgnoreBrokenPipes();
  return host::WithStandardOutputChecked(Run(argc, argv));
}
