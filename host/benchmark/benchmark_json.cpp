// The benchmark's figures as JSON, as host/outputs/figures_json.cpp writes a run's.
#include <nlohmann/json.hpp>

#include "host/benchmark/private/benchmark_figures.h"

namespace host {

// The summary is worked out here from the same list that is written as "runs", so the two cannot
// disagree. With no plays, the three figures are 0 and "runs" is an empty array.
std::string FormatBenchmarkAsJson(const BenchmarkFigures& figures) {
  const BenchmarkConditions& conditions = figures.conditions;
  const BenchmarkSummary summary = SummariseBenchmark(figures.passesPerSecond);
  // nlohmann reads a braced list of pairs that each begin with a string as an object. An unknown
  // commit becomes null, not an empty string.
  const nlohmann::json json = {
      {"passes_per_second",
       {{"median", summary.median},
        {"min", summary.minimum},
        {"max", summary.maximum},
        {"runs", figures.passesPerSecond}}},
      {"conditions",
       {{"version", conditions.version},
        {"commit",
         conditions.commit.empty() ? nlohmann::json() : nlohmann::json(conditions.commit)},
        {"modified", conditions.modified},
        {"number_format", conditions.numberFormat},
        {"vector_unit", conditions.vectorUnit},
        {"drawing_path", conditions.drawingPath},
        {"threads", conditions.threads},
        {"processors_available", conditions.processorsAvailable},
        {"pace", "max"},
        {"script", conditions.script},
        {"script_fnv1a64", conditions.scriptHash},
        {"passes", conditions.passes}}}};
  // Without an indent, dump() puts the whole object on one line.
  return json.dump() + "\n";
}

}  // namespace host
