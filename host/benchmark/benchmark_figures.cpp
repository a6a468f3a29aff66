/*
 * Turns the speeds of a benchmark's plays into a median, a minimum and a maximum, and puts the
 * conditions and those figures into the report's words. The functions share no state. The heading
 * needs only the conditions and the number of runs, not a result, while the closing line needs a
 * summary made beforehand.
 */
#include "host/benchmark/private/benchmark_figures.h"

#include <algorithm>
#include <cstdio>

namespace host {

BenchmarkSummary SummariseBenchmark(std::vector<double> passesPerSecond) {
  // No plays give a summary of zeros; the indexing below needs at least one value.
  if (passesPerSecond.empty()) return {};
  // Sorts the function's own copy, so the caller's list stays in the order of play.
  std::sort(passesPerSecond.begin(), passesPerSecond.end());
  // Of five values the median is [2]; of four, the mean of [1] and [2].
  const std::size_t middle = passesPerSecond.size() / 2;
  const double median = passesPerSecond.size() % 2 == 1
                            ? passesPerSecond[middle]
                            : (passesPerSecond[middle - 1] + passesPerSecond[middle]) / 2.0;
  return {median, passesPerSecond.front(), passesPerSecond.back()};
}

std::string FormatBenchmarkHeading(const BenchmarkConditions& conditions, unsigned runs) {
  const std::string commit =
      conditions.commit.empty()
          ? "commit unknown"
          : "commit " + conditions.commit + (conditions.modified ? " (modified)" : "");
  char text[512];
  std::snprintf(text, sizeof text,
                "mazewalk %s, %s\n"
                "benchmark: %s, %llu passes unpaced, %u %s\n"
                "drawing: %s path, %u thread%s, vector unit %s; numbers: %s; "
                "processors available: %u\n",
                conditions.version.c_str(), commit.c_str(), conditions.script.c_str(),
                static_cast<unsigned long long>(conditions.passes), runs,
                runs == 1 ? "run" : "runs", conditions.drawingPath.c_str(), conditions.threads,
                conditions.threads == 1 ? "" : "s", conditions.vectorUnit.c_str(),
                conditions.numberFormat.c_str(), conditions.processorsAvailable);
  return text;
}

std::string FormatBenchmarkSummary(const BenchmarkSummary& summary) {
  char text[256];
  // Speeds of 90, 100 and 115 give 100 * 25 / 100 = 25.0 %. A median of zero, as from no plays,
  // gives 0 instead of a division by zero.
  const double spread =
      summary.median > 0.0 ? 100.0 * (summary.maximum - summary.minimum) / summary.median : 0.0;
  std::snprintf(text, sizeof text,
                "passes per second: median %.1f, min %.1f, max %.1f; spread %.1f %%\n",
                summary.median, summary.minimum, summary.maximum, spread);
  return text;
}

}  // namespace host
