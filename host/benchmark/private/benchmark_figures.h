// The figures of the built-in benchmark: passes per second of each play of the walk, their
// median, min and max, and the conditions they were measured under, as text and as JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct BenchmarkConditions {
  std::string version;
  std::string commit;  // empty: not built from a git checkout
  bool modified = false;
  std::string numberFormat;  // "x87" or "software"
  std::string vectorUnit;    // what the fast path uses here: "avx2+fma" or "portable"
  std::string drawingPath;   // "fast" or "reference"
  unsigned threads = 1;
  unsigned processorsAvailable = 1;
  std::string script;      // the walk's file name
  std::string scriptHash;  // FNV-1a 64 of its bytes, 16 hex digits
  std::uint64_t passes = 0;
};

struct BenchmarkFigures {
  BenchmarkConditions conditions;
  std::vector<double> passesPerSecond;  // one for each play, in order
};

struct BenchmarkSummary {
  double median = 0.0;  // of an even count, the mean of the two in the middle
  double minimum = 0.0;
  double maximum = 0.0;
};

BenchmarkSummary SummariseBenchmark(std::vector<double> passesPerSecond);

// The lines that open the benchmark's report (what is played, how it is drawn) and the one that
// ends it (median, min, max, and the spread: max - min in percent of the median), each ending
// in "\n".
std::string FormatBenchmarkHeading(const BenchmarkConditions& conditions, unsigned runs);
std::string FormatBenchmarkSummary(const BenchmarkSummary& summary);
// One JSON object and "\n": the figures and their conditions.
std::string FormatBenchmarkAsJson(const BenchmarkFigures& figures);

}  // namespace host
