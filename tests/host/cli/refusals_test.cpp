// Every refusal of the command line, in one table: the arguments, the exit status, and the one
// line on standard error, before any file is touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/command_line.h"
#include "tests/support/test_names.h"

namespace host {
namespace {

using testing_support::Joined;
using testing_support::ParseArguments;
using testing_support::Parsed;

struct Refusal {
  std::vector<const char*> arguments;
  int status;
  // The whole line without its line feed; one ending in "..." is matched up to there.
  const char* message;
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
  *out << Joined(refusal.arguments);
}

class RefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusalTest, EndsAtOnceWithItsStatusAndOneLine) {
  const Parsed parsed = ParseArguments(GetParam().arguments);
  ASSERT_TRUE(std::holds_alternative<int>(parsed.result));
  EXPECT_EQ(std::get<int>(parsed.result), GetParam().status);
  EXPECT_EQ(parsed.out, "");
  ASSERT_EQ(std::count(parsed.error.begin(), parsed.error.end(), '\n'), 1) << parsed.error;
  const std::string line = parsed.error.substr(0, parsed.error.size() - 1);
  const std::string message = GetParam().message;
  if (message.ends_with("...")) {
    EXPECT_EQ(line.substr(0, message.size() - 3), message.substr(0, message.size() - 3));
  } else {
    EXPECT_EQ(line, message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, RefusalTest,
    ::testing::ValuesIn(std::vector<Refusal>{
        {{"--pace", "0"},
         2,
         "mazewalk: --pace: expected passes per second from 0.01 to 1000000, or \"max\", found "
         "\"0\""},
        {{"--pace", "-3"},
         2,
         "mazewalk: --pace: expected passes per second from 0.01 to 1000000, or \"max\", found "
         "\"-3\""},
        {{"--pace", "fast"},
         2,
         "mazewalk: --pace: expected passes per second from 0.01 to 1000000, or \"max\", found "
         "\"fast\""},
        {{"--pace", "inf"},
         2,
         "mazewalk: --pace: expected passes per second from 0.01 to 1000000, or \"max\", found "
         "\"inf\""},
        {{"--pace"}, 2, "mazewalk: --pace: 1 required N|max missing (see --help)"},
        {{"--pace", "1e-10"},
         2,
         "mazewalk: --pace: expected passes per second from 0.01 to 1000000, or \"max\", found "
         "\"1e-10\""},
        {{"--pace", "1e-300"},
         2,
         "mazewalk: --pace: expected passes per second from 0.01 to 1000000, or \"max\", found "
         "\"1e-300\""},
        {{"--pace", "0.0099"},
         2,
         "mazewalk: --pace: expected passes per second from 0.01 to 1000000, or \"max\", found "
         "\"0.0099\""},
        {{"--pace", "1000001"},
         2,
         "mazewalk: --pace: expected passes per second from 0.01 to 1000000, or \"max\", found "
         "\"1000001\""},
        {{"--pace", "1e300"},
         2,
         "mazewalk: --pace: expected passes per second from 0.01 to 1000000, or \"max\", found "
         "\"1e300\""},
        {{"--headless"}, 2, "mazewalk: --headless requires --script (see --help)"},
        {{"--script", "walk.keys"}, 2, "mazewalk: --script requires --headless (see --help)"},
        {{"--screenshot-at", "5"},
         2,
         "mazewalk: --screenshot-at requires --screenshot (see --help)"},
        {{"--capture-every", "2"}, 2, "mazewalk: --capture-every requires --capture (see --help)"},
        {{"--headless", "--script", "walk.keys", "--screenshot", "s.png", "--screenshot-at", "0"},
         2,
         "mazewalk: --screenshot-at: Value 0 not in range ..."},
        {{"--headless", "--script", "walk.keys", "--capture", "walk.avi"},
         2,
         "mazewalk: --capture: cannot tell the format of \"walk.avi\"; the supported ones are .gif "
         "(an animated GIF), .mp4 (H.264) and .webm (VP9)"},
        {{"--capture-scale", "2"}, 2, "mazewalk: --capture-scale requires --capture (see --help)"},
        {{"--capture", "walk.mp4", "--capture-scale", "0"},
         2,
         "mazewalk: --capture-scale: Value 0 not in range 1 to 8 (see --help)"},
        {{"--capture", "walk.gif", "--capture-scale", "9"},
         2,
         "mazewalk: --capture-scale: Value 9 not in range 1 to 8 (see --help)"},
        {{"--headless", "--script", "walk.keys", "--pace", "1001", "--capture", "walk.webm"},
         2,
         kWritesVideoFiles
             ? "mazewalk: --capture: a WebM file holds at most 1000 frames a second, and this pace "
               "keeps more; keep fewer with --capture-every, or capture to .mp4"
             : "mazewalk: --capture: this build writes no video files (it has no FFmpeg); .gif is "
               "supported"},
        {{"--full-screen"},
         2,
         "mazewalk: The following argument was not expected: --full-screen (see --help)"},
        {{"walk.keys"},
         2,
         "mazewalk: The following argument was not expected: walk.keys (see --help)"},
        {{"--headless", "--script", ""}, 2, "mazewalk: --script: the path is empty"},
        {{"--headless", "--script", "walk.keys", "--trace", ""},
         2,
         "mazewalk: --trace: the path is empty"},
        {{"--headless", "--script", "walk.keys", "--screenshot", ""},
         2,
         "mazewalk: --screenshot: the path is empty"},
        {{"--record", ""}, 2, "mazewalk: --record: the path is empty"},
        {{"--headless", "--script", "walk.keys", "--capture", ""},
         2,
         "mazewalk: --capture: the path is empty"},
        {{"--headless", "--script", "walk.keys", "--stats-json", ""},
         2,
         "mazewalk: --stats-json: the path is empty"},
        {{"--threads", "0"},
         2,
         "mazewalk: --threads: expected \"auto\" or a number of threads from 1 to 256, found "
         "\"0\""},
        {{"--threads", "-1"},
         2,
         "mazewalk: --threads: expected \"auto\" or a number of threads from 1 to 256, found "
         "\"-1\""},
        {{"--threads", "all"},
         2,
         "mazewalk: --threads: expected \"auto\" or a number of threads from 1 to 256, found "
         "\"all\""},
        {{"--threads", "2.5"},
         2,
         "mazewalk: --threads: expected \"auto\" or a number of threads from 1 to 256, found "
         "\"2.5\""},
        {{"--threads", "100000"},
         2,
         "mazewalk: --threads: expected \"auto\" or a number of threads from 1 to 256, found "
         "\"100000\""},
        {{"--threads", ""},
         2,
         "mazewalk: --threads: expected \"auto\" or a number of threads from 1 to 256, found \"\""},
        {{"--scaling", "bilinear"},
         2,
         "mazewalk: --scaling: bilinear not in {sharp,nearest,integer} (see --help)"},
        {{"--window", "100x100"},
         2,
         "mazewalk: --window: expected WIDTHxHEIGHT, at least 320x240 (see --help)"},
        {{"--window", "1280"},
         2,
         "mazewalk: --window: expected WIDTHxHEIGHT, at least 320x240 (see --help)"},
        {{"--window", "1280x960x2"},
         2,
         "mazewalk: --window: expected WIDTHxHEIGHT, at least 320x240 (see --help)"},
        {{"--scale", "0"}, 2, "mazewalk: --scale: Value 0 not in range 1 to 16 (see --help)"},
        {{"--scale", "2", "--window", "800x600"},
         2,
         "mazewalk: --window excludes --scale (see --help)"},
        {{"--screenshot-dir", "/nonexistent/dir"},
         2,
         "mazewalk: --screenshot-dir: Directory does not exist: /nonexistent/dir (see --help)"},
        {{"--headless", "--script", "k", "--fullscreen"},
         2,
         "mazewalk: --headless excludes --fullscreen (see --help)"},
        {{"--headless", "--script", "k", "--scaling", "nearest"},
         2,
         "mazewalk: --headless excludes --scaling (see --help)"},
    }),
    testing_support::NameEachCaseBy([](const Refusal& c) { return Joined(c.arguments); }));

}  // namespace
}  // namespace host
