// The built-in benchmark: the long walk installed with the program, played unpaced a number of
// times; prints the passes per second of each play and their median, min and max, and can
// write them with the conditions they were measured under as JSON.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "render/render_settings.h"

namespace host {

inline constexpr unsigned kBenchmarkDefaultRuns = 10;

struct BenchmarkOptions {
  unsigned runs = kBenchmarkDefaultRuns;
  render::RenderSettings render;
  std::string statsJsonPath;  // empty: none
  unsigned processorsAvailable = 1;
};

// The places where the walk is looked for, in order, for the program at `executable`: the
// install's data folder beside its bin folder, then the build tree's data folder.
std::vector<std::filesystem::path> BundledWalkPlaces(const std::filesystem::path& executable);

// The whole benchmark; returns the process's exit status.
int RunBenchmark(const BenchmarkOptions& options);

}  // namespace host
