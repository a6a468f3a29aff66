// The figures as JSON, apart from the rest of the statistics so that a host built without the
// JSON library (the browser's) still has them.
#include <nlohmann/json.hpp>

#include "host/outputs/run_statistics.h"

namespace host {

std::string FormatFiguresAsJson(const RunFigures& figures) {
  const PassTimeSummary& time = figures.passTime;
  const nlohmann::json json = {{"passes", figures.passes},
                               {"frame_loop_seconds", figures.loopSeconds},
                               {"passes_per_second", figures.passesPerSecond},
                               {"composed_passes", figures.timedPasses},
                               {"pass_microseconds",
                                {{"min", time.minimum},
                                 {"median", time.median},
                                 {"p95", time.percentile95},
                                 {"p99", time.percentile99},
                                 {"max", time.maximum}}}};
  return json.dump() + "\n";
}

}  // namespace host
