// The command line.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <variant>

#include "driver/program.h"
#include "host/window_options.h"

namespace host {

// Passes per second; no value means unpaced.
using Pace = std::optional<double>;

struct Options {
  bool headless = false;
  Pace pace;  // already resolved: the window's default, or what --pace said
  std::string scriptPath;
  std::string tracePath;                      // empty: no trace
  std::string screenshotPath;                 // empty: no screenshot
  std::optional<std::uint64_t> screenshotAt;  // the pass whose picture --screenshot keeps
  std::string recordPath;                     // empty: no recording
  std::optional<std::string> statsPath;       // empty text: standard error
  std::string statsJsonPath;
  std::string capturePath;
  std::uint64_t captureEvery = 1;
  WindowOptions window;
  render::RenderSettings render;  // threads already resolved: "auto" is ProcessorsAvailable()
};

// The processors this process may run on (its affinity mask, which taskset limits); at least 1.
unsigned ProcessorsAvailable();

inline constexpr double kWindowPace = 35.0;

// Options to run with, or the exit status to end with at once (help, version, a bad option;
// their text has gone to `out` or `error`).
std::variant<Options, int> ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                                            std::ostream& error);

}  // namespace host
