// mazewalk: the walk-through in a window, or headless from a key script.
#include <exception>
#include <iostream>
#include <variant>

#include "host/exit_status.h"
#include "host/headless_host.h"
#include "host/options.h"
#include "host/window_host.h"

int main(int argc, char** argv) {
  const auto parsed = host::ParseCommandLine(argc, argv, std::cout, std::cerr);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const auto& options = std::get<host::Options>(parsed);
  try {
    return options.headless ? host::RunHeadless(options) : host::RunWindow(options);
  } catch (const std::exception& failure) {
    std::cerr << "mazewalk: " << failure.what() << '\n';
    return host::exit_status::kInternalFailure;
  }
}
