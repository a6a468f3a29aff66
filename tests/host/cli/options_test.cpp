/*
 * Checks what command lines turn into: either an Options value or, for help and version, an exit
 * status at once. Each test passes its arguments through Parse and looks at the variant in the
 * result, with the captured output and error text beside it. The cases here are ones the parser
 * accepts: defaults, overrides, the ends of ranges, and options that depend on each other. Most
 * tests assert which alternative is held before reading it, because std::get throws on the other
 * one and the parser's message would then not be shown.
 */
#include "host/cli/options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <utility>
#include <vector>

#include "tests/support/command_line.h"
#include "tests/support/test_names.h"

namespace host {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

using testing_support::Joined;
using testing_support::Parsed;

// Takes the arguments as a braced list, which lets a test write its command line in place.
Parsed Parse(std::vector<const char*> arguments) {
  return testing_support::ParseArguments(std::move(arguments));
}

TEST(OptionsTest, WindowIsPacedByDefaultAndHeadlessIsNot) {
  const Parsed window = Parse({});
  ASSERT_TRUE(std::holds_alternative<Options>(window.result));
  EXPECT_FALSE(std::get<Options>(window.result).headless);
  // A window gets a pace without asking for one. The headless run below gets Pace{}, the same
  // value that an explicit \"max\" gives in the pace cases.
  EXPECT_EQ(std::get<Options>(window.result).pace, Pace{kWindowPace});

  const Parsed headless =
      Parse({"--headless", "--script", "walk.keys", "--trace", "t.trace", "--screenshot", "s.png"});
  ASSERT_TRUE(std::holds_alternative<Options>(headless.result));
  const Options& options = std::get<Options>(headless.result);
  EXPECT_TRUE(options.headless);
  EXPECT_EQ(options.pace, Pace{});
  EXPECT_EQ(options.scriptPath, "walk.keys");
  EXPECT_EQ(options.outputs.tracePath, "t.trace");
  EXPECT_EQ(options.outputs.screenshotPath, "s.png");
}

// The arguments serve twice: as the command line to parse and, joined, as the name of the case, so
// two cases with the same arguments would clash.
struct PaceCase {
  std::vector<const char*> arguments;
  Pace pace;
};

class PaceTest : public ::testing::TestWithParam<PaceCase> {};

TEST_P(PaceTest, OverridesTheDefault) {
  const Parsed parsed = Parse(GetParam().arguments);
  ASSERT_TRUE(std::holds_alternative<Options>(parsed.result)) << parsed.error;
  EXPECT_EQ(std::get<Options>(parsed.result).pace, GetParam().pace);
}

// Covers both spellings, with a space and with an equals sign, and both defaults: \"max\" lifts
// the window's pace, and 35 slows a headless run that would otherwise have none.
INSTANTIATE_TEST_SUITE_P(
    Values, PaceTest,
    ::testing::Values(PaceCase{{"--pace", "max"}, Pace{}}, PaceCase{{"--pace", "70"}, Pace{70.0}},
                      PaceCase{{"--pace=12.5"}, Pace{12.5}},
                      PaceCase{{"--headless", "--script", "k", "--pace", "35"}, Pace{35.0}}),
    testing_support::NameEachCaseBy([](const PaceCase& c) { return Joined(c.arguments); }));

TEST(OptionsTest, HelpAndVersionEndAtOnceWithStatusZero) {
  const Parsed help = Parse({"--help"});
  // The int alternative is the exit status: nothing is left to run, and the text has already gone
  // to the output.
  ASSERT_TRUE(std::holds_alternative<int>(help.result));
  EXPECT_EQ(std::get<int>(help.result), 0);
  for (const char* option : {"--pace", "--headless", "--script", "--trace", "--screenshot"}) {
    EXPECT_THAT(help.out, HasSubstr(option));
  }
  // For people: in groups, the keys listed, a pointer to the manual, no line past 80 columns,
  // and none of the parser's own tags.
  for (const char* part :
       {"\nWalking:\n", "\nOutputs:\n", "\nWindow (not with --headless):\n", "\nSpeed:\n",
        "\n  Escape ", "\n  F12 ", "\n  W, S, A, D ", "\n  D-pad, left stick ", "\n  Start, B ",
        "man mazewalk", "--config FILE "}) {
    EXPECT_THAT(help.out, HasSubstr(part));
  }
  for (const char* tag : {"Needs:", "Excludes:", ":POSITIVE", ":INT", ":{", "TEXT", "{false}"}) {
    EXPECT_THAT(help.out, Not(HasSubstr(tag)));
  }
  std::istringstream lines(help.out);
  // getline drops the newline, so the size is the length of the line as shown and exactly 80 still
  // passes.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;

  for (const char* flag : {"--version", "-V"}) {
    const Parsed version = Parse({flag});
    ASSERT_TRUE(std::holds_alternative<int>(version.result)) << flag;
    EXPECT_EQ(std::get<int>(version.result), 0) << flag;
    // The pattern has to match the whole output, so an added, missing or reordered line fails
    // here. The version number and the details after each label are left open, since they differ
    // between builds.
    EXPECT_THAT(version.out, MatchesRegex("mazewalk [0-9.]+\ncommit: +[^\n]+\nnumbers: +80-bit "
                                          "extended[^\n]+\nvector units: +[^\n]+\n"))
        << flag;
  }
}

TEST(OptionsTest, BenchmarkTakesItsRunsTheDrawingAndTheJsonFigures) {
  const Parsed plain = Parse({"--benchmark"});
  ASSERT_TRUE(std::holds_alternative<Options>(plain.result)) << plain.error;
  EXPECT_TRUE(std::get<Options>(plain.result).benchmark);
  // Without --repeat the number of runs comes from the constant, so changing the default needs no
  // change here.
  EXPECT_EQ(std::get<Options>(plain.result).ForBenchmark().runs, kBenchmarkDefaultRuns);

  const Parsed parsed = Parse({"--benchmark", "--repeat", "5", "--threads", "3", "--reference",
                               "--stats-json", "figures.json"});
  ASSERT_TRUE(std::holds_alternative<Options>(parsed.result)) << parsed.error;
  const BenchmarkOptions benchmark = std::get<Options>(parsed.result).ForBenchmark();
  EXPECT_EQ(benchmark.runs, 5u);
  EXPECT_EQ(benchmark.render.threads, 3u);
  EXPECT_EQ(benchmark.render.path, render::RenderPath::Reference);
  EXPECT_EQ(benchmark.statsJsonPath, "figures.json");

  // Decimal, as every count: a leading zero is no octal.
  for (const auto& [text, runs] : {std::pair{"010", 10u}, std::pair{"1", 1u},
                                   std::pair{"1000", 1000u}, std::pair{"0001000", 1000u}}) {
    const Parsed counted = Parse({"--benchmark", "--repeat", text});
    ASSERT_TRUE(std::holds_alternative<Options>(counted.result)) << text << ": " << counted.error;
    EXPECT_EQ(std::get<Options>(counted.result).ForBenchmark().runs, runs) << text;
  }
}

TEST(OptionsTest, PaceRangeEndsAreAccepted) {
  // \"1e6\" is the upper end once more, in exponent form: a pace is read as a floating-point
  // number, unlike the counts.
  for (const char* pace : {"0.01", "1000000", "1e6"}) {
    const Parsed parsed = Parse({"--pace", pace});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed.result)) << pace << ": " << parsed.error;
  }
}

// The ends of every count's range are taken, exactly: 2^64 - 1 frames is a count of its own,
// not what a larger number is cut down to.
TEST(OptionsTest, CountRangeEndsAreTakenExactly) {
  // The two large counts differ by one on purpose. A double cannot tell 2^64 - 1 from 2^64 - 2, so
  // a parser that went through one would fail at least one of the exact comparisons below.
  const Parsed parsed = Parse({"--capture", "c.gif", "--capture-every", "18446744073709551615",
                               "--screenshot", "s.png", "--screenshot-at", "18446744073709551614",
                               "--threads", "256", "--window", "8192x8192"});
  ASSERT_TRUE(std::holds_alternative<Options>(parsed.result)) << parsed.error;
  const Options& options = std::get<Options>(parsed.result);
  EXPECT_EQ(options.outputs.captureEvery, 18446744073709551615u);
  EXPECT_EQ(options.outputs.screenshotAt, 18446744073709551614u);
  EXPECT_EQ(options.window.size, (PixelSize{8192, 8192}));
  // The lower ends, where 1 is the least count taken. The window is sized by --scale this time, in
  // place of --window.
  const Parsed least = Parse({"--capture", "c.gif", "--capture-every", "1", "--screenshot", "s.png",
                              "--screenshot-at", "1", "--threads", "1", "--scale", "1"});
  ASSERT_TRUE(std::holds_alternative<Options>(least.result)) << least.error;
  EXPECT_EQ(std::get<Options>(least.result).outputs.captureEvery, 1u);
  EXPECT_EQ(std::get<Options>(least.result).outputs.screenshotAt, 1u);
  EXPECT_EQ(std::get<Options>(least.result).render.threads, 1u);
}

// A WebM file times its frames in whole milliseconds: 1000 kept frames a second is the most.
TEST(OptionsTest, AWebMCaptureKeepsUpTo1000FramesASecond) {
  if (!kWritesVideoFiles) GTEST_SKIP() << "this build writes no video files";
  // The limit applies to the frames kept, not to the pace: 5000 passes a second with every fifth
  // one kept makes 5000 / 5 = 1000, just allowed.
  const Parsed atTheLimit = Parse({"--headless", "--script", "k", "--pace", "5000", "--capture",
                                   "w.webm", "--capture-every", "5", "--capture-scale", "2"});
  ASSERT_TRUE(std::holds_alternative<Options>(atTheLimit.result)) << atTheLimit.error;
  EXPECT_EQ(std::get<Options>(atTheLimit.result).outputs.captureScale, 2);
  // With no pace there is no rate to hold against the limit, so the capture is accepted. The scale
  // stays empty when not given, which keeps \"not asked for\" apart from any number.
  const Parsed unpaced = Parse({"--headless", "--script", "k", "--capture", "w.webm"});
  ASSERT_TRUE(std::holds_alternative<Options>(unpaced.result)) << unpaced.error;
  EXPECT_EQ(std::get<Options>(unpaced.result).outputs.captureScale, std::nullopt);
  // One frame a second over the WebM limit is still accepted for an MP4 file, so the check has to
  // look at the kind of file.
  EXPECT_TRUE(std::holds_alternative<Options>(
      Parse({"--headless", "--script", "k", "--pace", "1001", "--capture", "w.mp4"}).result));
}

}  // namespace
}  // namespace host
