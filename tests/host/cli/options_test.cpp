#include "host/cli/options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "tests/support/test_names.h"

namespace host {
namespace {

// The arguments as one line, for the names of the cases.
std::string Joined(const std::vector<const char*>& arguments) {
  std::string line;
  for (const char* argument : arguments) line += std::string(line.empty() ? "" : " ") + argument;
  return line;
}

using ::testing::HasSubstr;
using ::testing::StartsWith;

struct Parsed {
  std::variant<Options, int> result;
  std::string out;
  std::string error;
};

Parsed Parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "mazewalk");
  std::ostringstream out;
  std::ostringstream error;
  auto result = ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(), out, error);
  return {std::move(result), out.str(), error.str()};
}

TEST(OptionsTest, WindowIsPacedByDefaultAndHeadlessIsNot) {
  const Parsed window = Parse({});
  ASSERT_TRUE(std::holds_alternative<Options>(window.result));
  EXPECT_FALSE(std::get<Options>(window.result).headless);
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

INSTANTIATE_TEST_SUITE_P(
    Values, PaceTest,
    ::testing::Values(PaceCase{{"--pace", "max"}, Pace{}}, PaceCase{{"--pace", "70"}, Pace{70.0}},
                      PaceCase{{"--pace=12.5"}, Pace{12.5}},
                      PaceCase{{"--headless", "--script", "k", "--pace", "35"}, Pace{35.0}}),
    testing_support::NameEachCaseBy([](const PaceCase& c) { return Joined(c.arguments); }));

class BadCommandLineTest : public ::testing::TestWithParam<std::vector<const char*>> {};

TEST_P(BadCommandLineTest, EndsWithStatusTwoAndOneLineOnStandardError) {
  const Parsed parsed = Parse(GetParam());
  ASSERT_TRUE(std::holds_alternative<int>(parsed.result));
  EXPECT_EQ(std::get<int>(parsed.result), 2);
  EXPECT_THAT(parsed.error, StartsWith("mazewalk: "));
  EXPECT_EQ(std::count(parsed.error.begin(), parsed.error.end(), '\n'), 1) << parsed.error;
  EXPECT_EQ(parsed.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Refused, BadCommandLineTest,
    ::testing::Values(
        std::vector<const char*>{"--pace", "0"}, std::vector<const char*>{"--pace", "-3"},
        std::vector<const char*>{"--pace", "fast"}, std::vector<const char*>{"--pace", "inf"},
        std::vector<const char*>{"--pace"}, std::vector<const char*>{"--headless"},
        std::vector<const char*>{"--script", "walk.keys"},
        std::vector<const char*>{"--screenshot-at", "5"},
        std::vector<const char*>{"--capture-every", "2"},
        std::vector<const char*>{"--screenshot", "s.png", "--screenshot-at", "0"},
        std::vector<const char*>{"--capture", "walk.mp4"},
        std::vector<const char*>{"--full-screen"}, std::vector<const char*>{"walk.keys"}),
    testing_support::NameEachCaseBy(Joined));

TEST(OptionsTest, HelpAndVersionEndAtOnceWithStatusZero) {
  const Parsed help = Parse({"--help"});
  ASSERT_TRUE(std::holds_alternative<int>(help.result));
  EXPECT_EQ(std::get<int>(help.result), 0);
  for (const char* option : {"--pace", "--headless", "--script", "--trace", "--screenshot"}) {
    EXPECT_THAT(help.out, HasSubstr(option));
  }

  const Parsed version = Parse({"--version"});
  ASSERT_TRUE(std::holds_alternative<int>(version.result));
  EXPECT_EQ(std::get<int>(version.result), 0);
  EXPECT_THAT(version.out, StartsWith("mazewalk "));
}

struct OutOfRangePaceCase {
  const char* name;
  const char* pace;
};

void PrintTo(const OutOfRangePaceCase& pace, std::ostream* out) {
  *out << pace.pace;
}

class OutOfRangePaceTest : public ::testing::TestWithParam<OutOfRangePaceCase> {};

// A pace outside 0.01 ... 1000000 passes per second is refused before the run.
TEST_P(OutOfRangePaceTest, IsRefusedWithTheRangeInOneLine) {
  const Parsed parsed = Parse({"--headless", "--script", "k", "--pace", GetParam().pace});
  ASSERT_TRUE(std::holds_alternative<int>(parsed.result));
  EXPECT_EQ(std::get<int>(parsed.result), 2);
  EXPECT_EQ(parsed.error, std::string("mazewalk: --pace: expected passes per second from 0.01 to "
                                      "1000000, or \"max\", found \"") +
                              GetParam().pace + "\"\n");
}

INSTANTIATE_TEST_SUITE_P(
    Paces, OutOfRangePaceTest,
    ::testing::Values(OutOfRangePaceCase{"Tiny", "1e-10"}, OutOfRangePaceCase{"Tinier", "1e-300"},
                      OutOfRangePaceCase{"JustBelowTheSlowest", "0.0099"},
                      OutOfRangePaceCase{"JustAboveTheFastest", "1000001"},
                      OutOfRangePaceCase{"Huge", "1e300"}),
    testing_support::NameEachCaseBy([](const OutOfRangePaceCase& c) { return c.name; }));

TEST(OptionsTest, PaceRangeEndsAreAccepted) {
  for (const char* pace : {"0.01", "1000000", "1e6"}) {
    const Parsed parsed = Parse({"--pace", pace});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed.result)) << pace << ": " << parsed.error;
  }
}

// An empty path would otherwise mean "no trace" or "no screenshot" without a word.
TEST(OptionsTest, AnEmptyPathIsRefused) {
  const std::vector<std::pair<const char*, std::vector<const char*>>> cases = {
      {"--script", {"--headless", "--script", ""}},
      {"--trace", {"--headless", "--script", "walk.keys", "--trace", ""}},
      {"--screenshot", {"--headless", "--script", "walk.keys", "--screenshot", ""}},
      {"--record", {"--record", ""}},
      {"--capture", {"--headless", "--script", "walk.keys", "--capture", ""}}};
  for (const auto& [option, arguments] : cases) {
    const Parsed parsed = Parse(arguments);
    ASSERT_TRUE(std::holds_alternative<int>(parsed.result)) << option;
    EXPECT_EQ(std::get<int>(parsed.result), 2);
    EXPECT_EQ(parsed.error, std::string("mazewalk: ") + option + ": the path is empty\n");
  }
}

}  // namespace
}  // namespace host
