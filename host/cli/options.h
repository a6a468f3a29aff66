// The command line, the same for every host.
#pragma once

#include <ostream>
#include <string>
#include <variant>

#include "host/benchmark/benchmark.h"
#include "host/common/processors.h"
#include "host/headless/headless_host.h"
#include "host/outputs/output_options.h"
#include "host/run/pacer.h"
#include "host/window/window_host.h"
#include "host/window/window_options.h"
#include "render/render_settings.h"

namespace host {

struct Options {
  bool headless = false;
  bool benchmark = false;
  unsigned benchmarkRuns = kBenchmarkDefaultRuns;
  Pace pace;               // already resolved: the window's default, or what --pace said
  std::string scriptPath;  // headless: the keys; in the window: a script to play, or empty
  OutputOptions outputs;
  WindowOptions window;
  render::RenderSettings render;      // threads already resolved: "auto" is ProcessorsAvailable()
  std::optional<std::uint64_t> from;  // --from: the pass a played recording starts paused at

  HeadlessOptions ForHeadless() const { return {scriptPath, pace, render, outputs}; }
  WindowRunOptions ForWindow() const { return {scriptPath, pace, render, outputs, window, from}; }
  BenchmarkOptions ForBenchmark() const {
    return {benchmarkRuns, render, outputs.statsJsonPath, ProcessorsAvailable()};
  }
};

// Options to run with, or the exit status to end with at once (help, version, a bad option;
// their text has gone to `out` or `error`).
std::variant<Options, int> ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                                            std::ostream& error);

}  // namespace host
