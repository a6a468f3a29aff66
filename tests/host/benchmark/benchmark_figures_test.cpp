/*
 * Checks how the speeds of repeated benchmark runs become a median with its extremes, and how
 * these are written as JSON and as a line of text. The summary is tested on plain lists of
 * numbers, the JSON by parsing the text back, so its layout is free to change while its keys and
 * values are not. The text line is compared whole, down to the spaces and the newline.
 */
#include "host/benchmark/private/benchmark_figures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/test_names.h"

namespace host {
namespace {

struct SummaryCase {
  const char* name;
  std::vector<double> runs;
  double median;
  double minimum;
  double maximum;
};

class BenchmarkSummaryTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(BenchmarkSummaryTest, MedianMinAndMax) {
  const BenchmarkSummary summary = SummariseBenchmark(GetParam().runs);
  EXPECT_EQ(summary.median, GetParam().median);
  EXPECT_EQ(summary.minimum, GetParam().minimum);
  EXPECT_EQ(summary.maximum, GetParam().maximum);
}

// The runs need not come sorted. With an even count no single run is in the middle: 400, 100, 200,
// 300 sort to 100, 200, 300, 400, and (200 + 300) / 2 gives 250.
INSTANTIATE_TEST_SUITE_P(
    Cases, BenchmarkSummaryTest,
    ::testing::Values(
        SummaryCase{"One", {500.0}, 500.0, 500.0, 500.0},
        SummaryCase{"OddCountInAnyOrder", {300.0, 100.0, 250.0}, 250.0, 100.0, 300.0},
        SummaryCase{
            "EvenCountTheMeanOfTheMiddleTwo", {400.0, 100.0, 200.0, 300.0}, 250.0, 100.0, 400.0}),
    testing_support::NameEachCaseBy([](const SummaryCase& c) { return std::string(c.name); }));

TEST(BenchmarkFiguresTest, JsonHoldsTheFiguresAndTheirConditions) {
  BenchmarkFigures figures{{.version = "1.2.3",
                            .commit = "0123456789ab",
                            .modified = true,
                            .numberFormat = "software",
                            .vectorUnit = "portable",
                            .drawingPath = "reference",
                            .threads = 3,
                            .processorsAvailable = 4,
                            .script = "benchmark.keys",
                            .scriptHash = "00000000deadbeef",
                            .passes = 28760},
                           {1000.0, 3000.0, 2000.0}};
  nlohmann::json json = nlohmann::json::parse(FormatBenchmarkAsJson(figures));
  EXPECT_EQ(json["passes_per_second"]["median"], 2000.0);
  EXPECT_EQ(json["passes_per_second"]["min"], 1000.0);
  EXPECT_EQ(json["passes_per_second"]["max"], 3000.0);
  // The runs keep the order they were made in, although the median is taken by size.
  EXPECT_EQ(json["passes_per_second"]["runs"], nlohmann::json({1000.0, 3000.0, 2000.0}));
  // Refers into json, so it is good only until json is assigned again below.
  const nlohmann::json& conditions = json["conditions"];
  EXPECT_EQ(conditions["version"], "1.2.3");
  EXPECT_EQ(conditions["commit"], "0123456789ab");
  EXPECT_EQ(conditions["modified"], true);
  EXPECT_EQ(conditions["number_format"], "software");
  EXPECT_EQ(conditions["vector_unit"], "portable");
  EXPECT_EQ(conditions["drawing_path"], "reference");
  EXPECT_EQ(conditions["threads"], 3);
  EXPECT_EQ(conditions["processors_available"], 4);
  // The figures carry no pace field: the formatter itself states that a benchmark runs unpaced.
  EXPECT_EQ(conditions["pace"], "max");
  EXPECT_EQ(conditions["script"], "benchmark.keys");
  EXPECT_EQ(conditions["script_fnv1a64"], "00000000deadbeef");
  EXPECT_EQ(conditions["passes"], 28760);

  // A build outside git names no commit.
  figures.conditions.commit.clear();
  json = nlohmann::json::parse(FormatBenchmarkAsJson(figures));
  EXPECT_TRUE(json["conditions"]["commit"].is_null());
}

TEST(BenchmarkFiguresTest, SummaryLineGivesTheSpreadInPercentOfTheMedian) {
  // The spread is the distance between the extremes over the median: (2050 - 1900) / 2000 = 0.075,
  // printed as 7.5 %.
  EXPECT_EQ(FormatBenchmarkSummary({.median = 2000.0, .minimum = 1900.0, .maximum = 2050.0}),
            "passes per second: median 2000.0, min 1900.0, max 2050.0; spread 7.5 %\n");
}

}  // namespace
}  // namespace host
