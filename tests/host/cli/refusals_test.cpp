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

// Settings files with a bad line.
constexpr const char* kBadValue = MAZEWALK_TEST_DATA "/host/cli/settings/bad_value.conf";
// Adjacent literals join at compile time, so the path is fixed by the MAZEWALK_TEST_DATA the test
// is built with. A pointer constant can't be joined to a literal in that way, which is why the two
// expected messages in the table spell the path out again: move or rename a settings file and both
// places must change. The messages also carry the number of the bad line, 3 in both rows, so a
// line added above it in the settings file makes its row fail.
constexpr const char* kNoSetting = MAZEWALK_TEST_DATA "/host/cli/settings/no_setting.conf";

// One row of the table, filled by position in nested braces, so the members must stay in the order
// arguments, status, message. It owns none of its text: the rows point at string literals and at
// the two constants above, which last as long as the program, so gtest may copy a row freely. A
// pointer into a temporary std::string would dangle by the time the test body runs.
struct Refusal {
  // One element for each argument, with no program name in front. An option and its value are two
  // elements, as in {"--pace", "0"}, unless the row is about the joined form, as
  // "--scren-shot=a.png" is. An empty string is an argument too: the row {""} passes one empty
  // SCRIPT and is refused for it, which differs from passing nothing. Blanks are kept, so " 2"
  // arrives with its leading blank.
  std::vector<const char*> arguments;
  // 2 in every row of this table: a bad value, an unknown option, a clash of options and a bad
  // settings file all end alike. It stays in the row so that a refusal with another status can
  // join without a change to the test body.
  int status;
  // The whole line without its line feed.
  const char* message;
};

// gtest finds this by argument-dependent lookup when it prints a parameter, so it must stay in the
// namespace of Refusal and keep this signature. Without it a failing row would be shown as the raw
// bytes of the struct, mostly pointers. The arguments are enough to point at a row, since no two
// rows have the same ones.
void PrintTo(const Refusal& refusal, std::ostream* out) {
  *out << Joined(refusal.arguments);
}

// Carries no state of its own and only ties Refusal to the test below. gtest builds a fresh object
// for each row, so a row can't lean on what an earlier one left in the fixture and can be run
// alone by its name.
class RefusalTest : public ::testing::TestWithParam<Refusal> {};

// Runs once for each row. The checks go from coarse to fine: that the parse ended the run at all,
// then its status, then silence on standard output, then the shape of the error text and last its
// wording. The two ASSERT checks guard the line that follows each of them, while the EXPECT checks
// let one run show a wrong status and a wrong message together.
TEST_P(RefusalTest, EndsAtOnceWithItsStatusAndOneLine) {
  // One call gives the result and the text of both streams, so the checks below all speak of the
  // same parse.
  const Parsed parsed = ParseArguments(GetParam().arguments);
  // The result is a variant: an int means that the run is over with that status, where an accepted
  // command line gives options to run with. If "0" were accepted for --pace, std::get<int> on the
  // next line would throw std::bad_variant_access, so the test stops here with a plain failure
  // instead.
  ASSERT_TRUE(std::holds_alternative<int>(parsed.result));
  EXPECT_EQ(std::get<int>(parsed.result), GetParam().status);
  // Nothing of a half-done command may show. {"--print-config", "--write-config"} has to be
  // refused before the listing or the "wrote" line appears, although either option alone writes to
  // standard output.
  EXPECT_EQ(parsed.out, "");
  // Exactly one line feed means one message: none would be silence or an unfinished line, two a
  // message with more after it, such as a usage text. It also proves that the text isn't empty,
  // which the size() - 1 below relies on, since 0 - 1 wraps to the largest std::size_t. The text
  // is streamed so that a failure shows what was said and not just a count.
  ASSERT_EQ(std::count(parsed.error.begin(), parsed.error.end(), '\n'), 1) << parsed.error;
  // Drops the last character, which should be the line feed, before comparing. The count above
  // doesn't tell where the line feed is, but this does: for "ab\nc" the cut leaves "ab\n", and as
  // no message in the table holds a line feed, the comparison fails. The left side is a
  // std::string, so the text is compared and not the pointer.
  EXPECT_EQ(parsed.error.substr(0, parsed.error.size() - 1), GetParam().message);
}

// Many rows stand just outside a range: 0.0099 and 1000001 for --pace, 0 and 9 for
// --capture-scale, 0 and 17 for --scale. Others guard against wrapping in 64 bits:
// 18446744073709551617 is 2^64 + 1 and would become 1, a valid --repeat. --screenshot-at refuses
// 18446744073709551615, as its range ends one lower than that of --capture-every. Rows with two
// faults fix which is said first: {"--scale", "0", "--sclae", "2"} names the unknown option, not
// the bad factor. Test names come from the arguments, so a new row needs arguments of its own.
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
        {{"--headless", "walk.keys"}, 2, "mazewalk: --headless requires --script (see --help)"},
        {{"--script", "a.keys", "b.keys"}, 2, "mazewalk: --script excludes SCRIPT (see --help)"},
        {{"--screenshot-at", "5"},
         2,
         "mazewalk: --screenshot-at requires --screenshot (see --help)"},
        {{"--capture-every", "2"}, 2, "mazewalk: --capture-every requires --capture (see --help)"},
        {{"--from", "5"},
         2,
         "mazewalk: --from: only a recording played in the window starts at a pass"},
        {{"walk.keys", "--from", "0"},
         2,
         "mazewalk: --from: expected a pass number from 1 to 18446744073709551614, found \"0\""},
        {{"--headless", "--script", "walk.keys", "--from", "3"},
         2,
         "mazewalk: --headless excludes --from (see --help)"},
        {{"--screenshot", "s.png", "--screenshot-at", "0"},
         2,
         "mazewalk: --screenshot-at: expected a pass number from 1 to 18446744073709551614, found "
         "\"0\""},
        {{"--screenshot", "s.png", "--screenshot-at", "18446744073709551615"},
         2,
         "mazewalk: --screenshot-at: expected a pass number from 1 to 18446744073709551614, found "
         "\"18446744073709551615\""},
        {{"--screenshot", "s.png", "--screenshot-at", "+1"},
         2,
         "mazewalk: --screenshot-at: expected a pass number from 1 to 18446744073709551614, found "
         "\"+1\""},
        {{"--screenshot", "s.png", "--screenshot-at", "1e3"},
         2,
         "mazewalk: --screenshot-at: expected a pass number from 1 to 18446744073709551614, found "
         "\"1e3\""},
        {{"--capture", "c.gif", "--capture-every", "0"},
         2,
         "mazewalk: --capture-every: expected a number of frames from 1 to 18446744073709551615, "
         "found \"0\""},
        {{"--capture", "c.gif", "--capture-every", "18446744073709551616"},
         2,
         "mazewalk: --capture-every: expected a number of frames from 1 to 18446744073709551615, "
         "found \"18446744073709551616\""},
        {{"--capture", "c.gif", "--capture-every", " 2"},
         2,
         "mazewalk: --capture-every: expected a number of frames from 1 to 18446744073709551615, "
         "found \" 2\""},
        {{"--capture", "c.gif", "--capture-every", "0x2"},
         2,
         "mazewalk: --capture-every: expected a number of frames from 1 to 18446744073709551615, "
         "found \"0x2\""},
        {{"--capture", "c.gif", "--capture-every", "+1"},
         2,
         "mazewalk: --capture-every: expected a number of frames from 1 to 18446744073709551615, "
         "found \"+1\""},
        {{"--headless", "--script", "walk.keys", "--capture", "walk.avi"},
         2,
         "mazewalk: --capture: cannot tell the format of \"walk.avi\"; the supported ones are .gif "
         "(an animated GIF), .mp4 (H.264) and .webm (VP9)"},
        {{"--capture-scale", "2"}, 2, "mazewalk: --capture-scale requires --capture (see --help)"},
        {{"--capture", "walk.mp4", "--capture-scale", "0"},
         2,
         "mazewalk: --capture-scale: expected a scale from 1 to 8, found \"0\""},
        {{"--capture", "walk.gif", "--capture-scale", "9"},
         2,
         "mazewalk: --capture-scale: expected a scale from 1 to 8, found \"9\""},
        {{"--capture", "walk.gif", "--capture-scale", "+2"},
         2,
         "mazewalk: --capture-scale: expected a scale from 1 to 8, found \"+2\""},
        {{"--headless", "--script", "walk.keys", "--pace", "1001", "--capture", "walk.webm"},
         2,
         kWritesVideoFiles
             ? "mazewalk: --capture: a WebM file holds at most 1000 frames a second, and this pace "
               "keeps more; keep fewer with --capture-every, or capture to .mp4"
             : "mazewalk: --capture: this build writes no video files (it has no FFmpeg); .gif is "
               "supported"},
        {{"--headless", "--script", "walk.keys", "--screenshot", "shot.jpg"},
         2,
         "mazewalk: --screenshot: cannot tell the format of \"shot.jpg\"; the supported one is "
         ".png (an indexed PNG)"},
        {{"--headless", "--script", "walk.keys", "--screenshot", "shot"},
         2,
         "mazewalk: --screenshot: cannot tell the format of \"shot\"; the supported one is .png "
         "(an indexed PNG)"},
        // A mistyped option is named before what its absence leaves wrong, with the nearest
        // option: a slip of a character in three, or the start of a single option's name.
        {{"--full-screen"},
         2,
         "mazewalk: unknown option --full-screen; did you mean --fullscreen?"},
        {{"--fulscreen"}, 2, "mazewalk: unknown option --fulscreen; did you mean --fullscreen?"},
        {{"--headles", "--script", "walk.keys"},
         2,
         "mazewalk: unknown option --headles; did you mean --headless?"},
        {{"--scren-shot=a.png"},
         2,
         "mazewalk: unknown option --scren-shot; did you mean --screenshot?"},
        {{"--stats-jsn", "f.json"},
         2,
         "mazewalk: unknown option --stats-jsn; did you mean --stats-json?"},
        {{"--refer"}, 2, "mazewalk: unknown option --refer; did you mean --reference?"},
        {{"--scale", "0", "--sclae", "2"},
         2,
         "mazewalk: unknown option --sclae; did you mean --scale?"},
        // The benchmark plays its own walk unpaced, and its figures are its one output.
        {{"--benchmark", "--pace", "35"}, 2, "mazewalk: --pace excludes --benchmark (see --help)"},
        {{"--benchmark", "--headless", "--script", "walk.keys"},
         2,
         "mazewalk: --headless excludes --benchmark (see --help)"},
        {{"--benchmark", "--trace", "t"}, 2, "mazewalk: --trace excludes --benchmark (see --help)"},
        {{"--benchmark", "--stats"}, 2, "mazewalk: --stats excludes --benchmark (see --help)"},
        {{"--benchmark", "--scale", "2"}, 2, "mazewalk: --scale excludes --benchmark (see --help)"},
        {{"--repeat", "3"}, 2, "mazewalk: --repeat requires --benchmark (see --help)"},
        // A count as the others are: decimal digits only, no sign, blank, "0x" or exponent.
        {{"--benchmark", "--repeat", "0"},
         2,
         "mazewalk: --repeat: expected a number of runs from 1 to 1000, found \"0\""},
        {{"--benchmark", "--repeat", "1001"},
         2,
         "mazewalk: --repeat: expected a number of runs from 1 to 1000, found \"1001\""},
        {{"--benchmark", "--repeat", "0x2"},
         2,
         "mazewalk: --repeat: expected a number of runs from 1 to 1000, found \"0x2\""},
        {{"--benchmark", "--repeat", "+2"},
         2,
         "mazewalk: --repeat: expected a number of runs from 1 to 1000, found \"+2\""},
        {{"--benchmark", "--repeat", " 2"},
         2,
         "mazewalk: --repeat: expected a number of runs from 1 to 1000, found \" 2\""},
        {{"--benchmark", "--repeat", "2e1"},
         2,
         "mazewalk: --repeat: expected a number of runs from 1 to 1000, found \"2e1\""},
        {{"--benchmark", "--repeat", "18446744073709551617"},
         2,
         "mazewalk: --repeat: expected a number of runs from 1 to 1000, found "
         "\"18446744073709551617\""},
        {{"--benchmark", "--stats-json", ""}, 2, "mazewalk: --stats-json: the path is empty"},
        {{"--zzz"}, 2, "mazewalk: unknown option --zzz (see --help)"},
        {{"--screen"}, 2, "mazewalk: unknown option --screen (see --help)"},
        // A letter in the wrong case is named with the option meant; others are CLI11's.
        {{"-v"}, 2, "mazewalk: unknown option -v; did you mean -V (--version)?"},
        {{"-H"}, 2, "mazewalk: unknown option -H; did you mean -h (--help)?"},
        {{"-x"}, 2, "mazewalk: The following argument was not expected: -x (see --help)"},
        // --write-config writes the default file and nothing else.
        {{"--write-config", "--pace", "3"},
         2,
         "mazewalk: --pace excludes --write-config (see --help)"},
        {{"--write-config", "--no-config"},
         2,
         "mazewalk: --no-config excludes --write-config (see --help)"},
        {{"--print-config", "--write-config"},
         2,
         "mazewalk: --print-config excludes --write-config (see --help)"},
        {{"a.keys", "b.keys"},
         2,
         "mazewalk: The following argument was not expected: b.keys (see --help)"},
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
        {{"--threads", "+2"},
         2,
         "mazewalk: --threads: expected \"auto\" or a number of threads from 1 to 256, found "
         "\"+2\""},
        {{"--threads", " 2"},
         2,
         "mazewalk: --threads: expected \"auto\" or a number of threads from 1 to 256, found "
         "\" 2\""},
        {{"--scaling", "bilinear"},
         2,
         "mazewalk: --scaling: bilinear not in {sharp,nearest,integer} (see --help)"},
        {{"--window", "100x100"},
         2,
         "mazewalk: --window: expected WIDTHxHEIGHT from 320x240 to 8192x8192, found \"100x100\" "
         "(see --help)"},
        {{"--window", "100000x100000"},
         2,
         "mazewalk: --window: expected WIDTHxHEIGHT from 320x240 to 8192x8192, found "
         "\"100000x100000\" (see --help)"},
        {{"--window", "1280"},
         2,
         "mazewalk: --window: expected WIDTHxHEIGHT from 320x240 to 8192x8192, found \"1280\" "
         "(see --help)"},
        {{"--window", "1280x960x2"},
         2,
         "mazewalk: --window: expected WIDTHxHEIGHT from 320x240 to 8192x8192, found "
         "\"1280x960x2\" (see --help)"},
        {{"--window", "+640x480"},
         2,
         "mazewalk: --window: expected WIDTHxHEIGHT from 320x240 to 8192x8192, found "
         "\"+640x480\" (see --help)"},
        {{"--scale", "0"},
         2,
         "mazewalk: --scale: expected a factor from 1 to 16, found \"0\" (see --help)"},
        {{"--scale", "0x2"},
         2,
         "mazewalk: --scale: expected a factor from 1 to 16, found \"0x2\" (see --help)"},
        {{"--scale", "17"},
         2,
         "mazewalk: --scale: expected a factor from 1 to 16, found \"17\" (see --help)"},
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
        {{"--headless", "--script", "k", "--no-hints"},
         2,
         "mazewalk: --headless excludes --hints (see --help)"},
        {{"--headless", "--script", "k", "--no-wasd"},
         2,
         "mazewalk: --headless excludes --wasd (see --help)"},
        {{""}, 2, "mazewalk: SCRIPT: the path is empty"},
        {{"--config", "/nonexistent/mazewalk.conf"},
         2,
         "mazewalk: --config: File does not exist: /nonexistent/mazewalk.conf (see --help)"},
        {{"--config", "/dev/null", "--no-config"},
         2,
         "mazewalk: --config excludes --no-config (see --help)"},
        {{"--config", kBadValue},
         2,
         "mazewalk: " MAZEWALK_TEST_DATA
         "/host/cli/settings/bad_value.conf:3: --pace: expected passes per second from 0.01 to "
         "1000000, or \"max\", found \"fast\""},
        {{"--config", kNoSetting, "--fullscreen"},
         2,
         "mazewalk: " MAZEWALK_TEST_DATA
         "/host/cli/settings/no_setting.conf:3: \"trace\" is no setting; the settings are pace, "
         "threads, scaling, fullscreen, window, scale, screenshot-dir, hints, wasd"},
    }),
    testing_support::NameEachCaseBy([](const Refusal& c) { return Joined(c.arguments); }));

}  // namespace
}  // namespace host
