// mazewalk: the walk-through in a window, or headless from a key script.
#include <csignal>
#include <exception>
#include <iostream>
#include <variant>

#include "host/exit_status.h"
#include "host/headless_host.h"
#include "host/options.h"
#include "host/output_check.h"
#include "host/standard_output.h"
#include "host/window_host.h"

namespace {

int Run(int argc, char** argv) {
  const auto parsed = host::ParseCommandLine(argc, argv, std::cout, std::cerr);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const auto& options = std::get<host::Options>(parsed);
  try {
    if (const auto refused = host::CheckOutputs(options, std::cerr)) return *refused;
    return options.headless ? host::RunHeadless(options) : host::RunWindow(options);
  } catch (const std::exception& failure) {
    std::cerr << "mazewalk: " << failure.what() << '\n';
    return host::exit_status::kInternalFailure;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file-size limit a write then fails (EFBIG) and the trace or screenshot says so,
  // instead of the signal ending the process in the middle of a line.
  std::signal(SIGXFSZ, SIG_IGN);
  const int status = Run(argc, argv);
  if (const auto failure = host::StandardOutputFailure()) {
    std::cerr << "mazewalk: " << *failure << '\n';
    return status == host::exit_status::kNormal ? host::exit_status::kOutputFailed : status;
  }
  return status;
}
