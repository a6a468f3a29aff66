/*
 * Checks settings files at two levels: the parser alone, given text in memory, and whole command
 * lines with a file on disk. The parser's cases compare the number, name and value of each setting
 * line, or the message and status that refuse the text. The command lines then show what becomes
 * of those values as options: arguments override them, headless runs and the benchmark leave the
 * window's out, and a bad value ends the run even where it wouldn't be used. The file fixture
 * leaves the environment alone, so a test that needs XDG_CONFIG_HOME or HOME saves and sets it
 * itself.
 */
#include "host/cli/private/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command_line.h"
#include "tests/support/fifo_ends.h"
#include "tests/support/saved_variable.h"
#include "tests/support/test_names.h"

namespace host {
namespace {

using testing_support::ParseArguments;
using testing_support::Parsed;
using testing_support::SavedVariable;

struct LinesCase {
  const char* name;
  std::string text;
  // Line number, name and value, in the order of the text and with the value out of its quotes.
  // Blank and comment lines give no entry but are counted: "# a\nwasd = false" gives {2, "wasd",
  // "false"}.
  std::vector<SettingsLine> settings;
};

class SettingsLinesTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(SettingsLinesTest, TakesNameAndValueOfEachSettingLine) {
  std::istringstream text(GetParam().text);
  const Result<std::vector<SettingsLine>> parsed = ParseSettings(text);
  // The result holds either the lines or a failure. The test stops here before a failure could be
  // read as lines, and prints why the text was refused.
  ASSERT_TRUE(parsed) << parsed.failure().message;
  EXPECT_EQ(*parsed, GetParam().settings);
}

// A hash opens a comment after a blank and outside quotes: "true  # always" gives "true", while
// "shots#1" and the quoted "my shots # 2" stay whole. In the longest line "screenshot-dir = "
// takes 17 bytes, so 4096 - 17 letters fill it to exactly 4096; the line feed isn't counted.
INSTANTIATE_TEST_SUITE_P(
    Lines, SettingsLinesTest,
    ::testing::Values(
        LinesCase{"blank and comments", "\n# scaling = nearest\n   \n\t# x\n", {}},
        LinesCase{"spaces or none",
                  "pace=50\n  scaling   =   integer  \n",
                  {{1, "pace", "50"}, {2, "scaling", "integer"}}},
        LinesCase{"a comment after the value",
                  "fullscreen = true  # always\n",
                  {{1, "fullscreen", "true"}}},
        LinesCase{"a hash inside the value",
                  "screenshot-dir = shots#1\n",
                  {{1, "screenshot-dir", "shots#1"}}},
        LinesCase{"quoted",
                  "screenshot-dir = \"my shots # 2\"  # there\n",
                  {{1, "screenshot-dir", "my shots # 2"}}},
        LinesCase{"single-quoted, as TOML's literal strings",
                  "scaling = 'integer'\nscreenshot-dir = 'a # b'  # mine\n",
                  {{1, "scaling", "integer"}, {2, "screenshot-dir", "a # b"}}},
        LinesCase{"one quote inside the other",
                  "screenshot-dir = \"it's\"\n",
                  {{1, "screenshot-dir", "it's"}}},
        LinesCase{"CR LF",
                  "threads = 4\r\nhints = false\r\n",
                  {{1, "threads", "4"}, {2, "hints", "false"}}},
        LinesCase{"no final line feed", "# a\nwasd = false", {{2, "wasd", "false"}}},
        // The UTF-8 byte-order mark is the encoding's signature, as in a key script.
        LinesCase{"a UTF-8 byte-order mark", "\xEF\xBB\xBFthreads = 2\n", {{1, "threads", "2"}}},
        LinesCase{"a UTF-8 value",
                  "screenshot-dir = Bilder/\xC3\x84\n",
                  {{1, "screenshot-dir", "Bilder/\xC3\x84"}}},
        LinesCase{"a line as long as a line goes",
                  ("screenshot-dir = " + std::string(4096 - 17, 'a') + "\n").c_str(),
                  {{1, "screenshot-dir", std::string(4096 - 17, 'a')}}}),
    testing_support::NameEachCaseBy([](const LinesCase& c) { return std::string(c.name); }));

struct BadLineCase {
  std::string text;
  std::string message;
};

class SettingsBadLineTest : public ::testing::TestWithParam<BadLineCase> {};

TEST_P(SettingsBadLineTest, IsRefusedWithItsNumber) {
  std::istringstream text(GetParam().text);
  const Result<std::vector<SettingsLine>> parsed = ParseSettings(text);
  ASSERT_FALSE(parsed);
  // The message starts with the line number. The parser is given a stream and no path, so the
  // program's and the file's names are put in front later, as the last tests of a bad file show.
  EXPECT_EQ(parsed.failure().message, GetParam().message);
  EXPECT_EQ(parsed.failure().status, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SettingsBadLineTest,
    ::testing::Values(
        BadLineCase{"# settings\nfullscreen\n",
                    "2: expected \"name = value\", found \"fullscreen\""},
        BadLineCase{"[window]\n", "1: expected \"name = value\", found \"[window]\""},
        BadLineCase{"pace = 50\ntrace = t.trace\n",
                    "2: \"trace\" is no setting; the settings are pace, threads, scaling, "
                    "fullscreen, window, scale, screenshot-dir, hints, wasd"},
        BadLineCase{"config = other.conf\n",
                    "1: \"config\" is no setting; the settings are pace, threads, scaling, "
                    "fullscreen, window, scale, screenshot-dir, hints, wasd"},
        BadLineCase{"pace =\n", "1: pace: no value after \"=\""},
        BadLineCase{"pace = # none\n", "1: pace: no value after \"=\""},
        BadLineCase{"screenshot-dir = \"shots\n",
                    "1: screenshot-dir: a quoted value must end with its quote and the line"},
        BadLineCase{"screenshot-dir = \"a\" b\n",
                    "1: screenshot-dir: a quoted value must end with its quote and the line"},
        BadLineCase{"hints = true\nscaling = 'integer\n",
                    "2: scaling: a quoted value must end with its quote and the line"},
        BadLineCase{"scaling = 'integer\"\n",
                    "1: scaling: a quoted value must end with its quote and the line"},
        // A line or a file past its length is refused unread beyond it, its excerpt short; a
        // control character shows escaped, wherever it is in the line.
        BadLineCase{"pace = 50\n# " + std::string(100'000, 'x') + "\x01\n",
                    "2: the line is longer than 4096 bytes: \"# "
                    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"..."},
        BadLineCase{"pace = " + std::string(4090, '5') + "\n",
                    "1: the line is longer than 4096 bytes: \"pace = "
                    "555555555555555555555555555555555\"..."},
        BadLineCase{"# a\n" + std::string(70'000, '\n'),
                    "65534: the settings file is longer than 65536 bytes"},
        BadLineCase{std::string("threads = 4\0garbage\n", 20),
                    "1: a control character, \"\\0\", at byte 12 of the line"},
        BadLineCase{"pace = 50\nscaling = \x1b[31mnearest\n",
                    "2: a control character, \"\\x1b\", at byte 11 of the line"},
        BadLineCase{"pace = 50\rscaling = integer\r",
                    "1: a carriage return inside the line: lines must end in a line feed (LF or "
                    "CR LF), not in a carriage return alone"},
        BadLineCase{std::string("\xFF\xFEp\0a\0", 6),
                    "1: the settings file is UTF-16 text (it starts with a UTF-16 byte-order "
                    "mark); save it as UTF-8 or ASCII"}),
    testing_support::NameEachCaseBy([](const BadLineCase& c) { return c.text.substr(0, 40); }));

// A settings file of the test's own, removed at the end.
class SettingsFileTest : public ::testing::Test {
 protected:
  // Makes the "mazewalk" folder at once, since Write creates none. XDG_CONFIG_HOME isn't set here,
  // so a test that doesn't set it must name its file with --config.
  void SetUp() override {
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("mazewalk-settings-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_ / "mazewalk");
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Writes the file and returns its path.
  std::string Write(const std::string& text, const char* name = "mazewalk/mazewalk.conf") {
    // Opening the stream truncates, so a second Write to the same name replaces the first text and
    // returns the same path. Callers pass c_str() of the returned string, and so must keep the
    // string until the parse is done.
    const std::filesystem::path path = folder_ / name;
    std::ofstream(path) << text;
    return path.string();
  }

  static Options ParsedOptions(std::vector<const char*> arguments) {
    const Parsed parsed = ParseArguments(std::move(arguments));
    // ASSERT_TRUE works only in a function that returns void, so the failure is recorded here and
    // the next line leaves with default options before std::get could throw. The caller's checks
    // then run on those defaults and may fail as well; the first failure printed is the one that
    // tells why.
    EXPECT_TRUE(std::holds_alternative<Options>(parsed.result)) << parsed.error;
    if (!std::holds_alternative<Options>(parsed.result)) return {};
    return std::get<Options>(parsed.result);
  }

  std::filesystem::path folder_;
};

TEST_F(SettingsFileTest, ItsValuesAreTaken) {
  // scale is left out because it and window exclude each other, so only one could be checked. The
  // screenshot folder must exist or its option is refused, so the fixture's own is used.
  const std::string file = Write(
      "scaling = integer\nfullscreen = true\npace = 50\nthreads = 3\nhints = false\nwasd = false\n"
      "window = 800x600\nscreenshot-dir = " +
      folder_.string() + "\n");
  const Options options = ParsedOptions({"--config", file.c_str()});
  EXPECT_EQ(options.window.scaling, Scaling::Integer);
  EXPECT_TRUE(options.window.fullscreen);
  EXPECT_EQ(options.pace, Pace{50.0});
  EXPECT_EQ(options.render.threads, 3u);
  EXPECT_FALSE(options.window.hints);
  EXPECT_FALSE(options.window.wasd);
  EXPECT_EQ(options.window.size, (PixelSize{800, 600}));
  EXPECT_EQ(options.window.screenshotDirectory, folder_);
}

// A quoted value reaches its option without the quotes, and is checked as that option's.
TEST_F(SettingsFileTest, QuotedValuesAreTakenWithoutTheirQuotes) {
  const std::string file =
      Write("scaling = \"integer\"\npace = '50'\nfullscreen = \"true\"\nwindow = '800x600'\n");
  const Options options = ParsedOptions({"--config", file.c_str()});
  EXPECT_EQ(options.window.scaling, Scaling::Integer);
  EXPECT_EQ(options.pace, Pace{50.0});
  EXPECT_TRUE(options.window.fullscreen);
  EXPECT_EQ(options.window.size, (PixelSize{800, 600}));
  // Overwrites the same file, so the path in file still fits the message below. The temporary
  // string lives to the end of the statement, which covers the parse.
  const Parsed bad = ParseArguments({"--config", Write("scaling = \"bilinear\"\n").c_str()});
  ASSERT_TRUE(std::holds_alternative<int>(bad.result));
  // The value is shown without its quotes, and there is no "(see --help)" at the end, as there is
  // when the same value comes from the command line.
  EXPECT_EQ(bad.error,
            "mazewalk: " + file + ":1: --scaling: bilinear not in {sharp,nearest,integer}\n");
}

TEST_F(SettingsFileTest, TheCommandLineWins) {
  const std::string file =
      Write("scaling = integer\npace = 50\nthreads = 3\nhints = false\nscale = 2\n");
  const Options options =
      ParsedOptions({"--config", file.c_str(), "--scaling", "nearest", "--pace", "max", "--threads",
                     "1", "--hints", "--window", "1000x700"});
  EXPECT_EQ(options.window.scaling, Scaling::Nearest);
  EXPECT_EQ(options.pace, Pace{});
  EXPECT_EQ(options.render.threads, 1u);
  EXPECT_TRUE(options.window.hints);
  // --window stands in for the file's scale, as the two exclude each other.
  EXPECT_EQ(options.window.size, (PixelSize{1000, 700}));
}

TEST_F(SettingsFileTest, ALaterLineReplacesAnEarlierOne) {
  const std::string file = Write("pace = 50\nscale = 2\npace = 20\nwindow = 700x500\n");
  const Options options = ParsedOptions({"--config", file.c_str()});
  EXPECT_EQ(options.pace, Pace{20.0});
  EXPECT_EQ(options.window.size, (PixelSize{700, 500}));
}

TEST_F(SettingsFileTest, AHeadlessRunTakesOnlyTheThreads) {
  // On the command line --headless refuses --fullscreen and --scaling, but the same settings in a
  // file are passed over, so one file serves both kinds of run. The pace ends as Pace{}, which is
  // max, and not as 50.
  const std::string file = Write("fullscreen = true\nscaling = nearest\npace = 50\nthreads = 2\n");
  const Options options =
      ParsedOptions({"--config", file.c_str(), "--headless", "--script", "walk.keys"});
  EXPECT_TRUE(options.headless);
  EXPECT_EQ(options.pace, Pace{});
  EXPECT_EQ(options.render.threads, 2u);
}

// The benchmark's pace is its own and it opens no window: the window's settings are left out of
// it, as out of a headless run, instead of refused as options it excludes.
TEST_F(SettingsFileTest, TheBenchmarkTakesOnlyTheThreads) {
  const std::string file = Write("pace = 50\nscaling = nearest\nscale = 2\nthreads = 2\n");
  const Options options = ParsedOptions({"--config", file.c_str(), "--benchmark"});
  EXPECT_TRUE(options.benchmark);
  EXPECT_EQ(options.render.threads, 2u);
  EXPECT_EQ(options.window.scaling, Scaling::Sharp);
  EXPECT_EQ(options.window.size, std::nullopt);
}

TEST_F(SettingsFileTest, ABadLineIsRefusedWithFileAndLineWhateverTheCommandLine) {
  // The bad line is the fourth, counting the comment and the blank line. A --pace that would
  // override it doesn't save the file, nor does a headless run that has no use for the setting: a
  // value is checked even when it won't be used.
  const std::string file = Write("# mine\nscaling = integer\n\npace = fast\n");
  for (const std::vector<const char*>& arguments :
       {std::vector<const char*>{"--config", file.c_str()},
        std::vector<const char*>{"--config", file.c_str(), "--pace", "35"},
        std::vector<const char*>{"--config", file.c_str(), "--headless", "--script", "k"}}) {
    const Parsed parsed = ParseArguments(arguments);
    ASSERT_TRUE(std::holds_alternative<int>(parsed.result));
    EXPECT_EQ(std::get<int>(parsed.result), 2);
    EXPECT_EQ(parsed.error, "mazewalk: " + file +
                                ":4: --pace: expected passes per second from 0.01 to 1000000, or "
                                "\"max\", found \"fast\"\n");
  }
}

// The file is refused before what CLI11 would find wrong after reading it, or be asked for.
TEST_F(SettingsFileTest, ABadLineIsSaidBeforeAnythingCLI11FindsAfterTheFile) {
  const std::string file = Write("pace = fast\n");
  // Each of these would end the run by itself: two print to standard output, --headless lacks its
  // --script and --zzz is unknown. The empty out shows that no help or version text came first.
  for (const char* argument : {"--help", "--version", "--headless", "--zzz"}) {
    const Parsed parsed = ParseArguments({"--config", file.c_str(), argument});
    ASSERT_TRUE(std::holds_alternative<int>(parsed.result)) << argument;
    EXPECT_EQ(std::get<int>(parsed.result), 2) << argument;
    EXPECT_EQ(parsed.out, "") << argument;
    EXPECT_EQ(parsed.error, "mazewalk: " + file +
                                ":1: --pace: expected passes per second from 0.01 to 1000000, or "
                                "\"max\", found \"fast\"\n")
        << argument;
  }
}

// The steps go down the order of search: an absolute XDG_CONFIG_HOME, then .config under HOME,
// then no file. Both variables are saved before the first is changed.
TEST_F(SettingsFileTest, TheDefaultFileIsInTheConfigFolderUnlessNoneIsAskedFor) {
  const SavedVariable configHome("XDG_CONFIG_HOME");
  const SavedVariable home("HOME");
  setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
  EXPECT_EQ(DefaultSettingsFile(), folder_ / "mazewalk" / "mazewalk.conf");
  Write("scaling = integer\n");
  EXPECT_EQ(ParsedOptions({}).window.scaling, Scaling::Integer);
  EXPECT_EQ(ParsedOptions({"--no-config"}).window.scaling, Scaling::Sharp);

  // A relative XDG_CONFIG_HOME does not count.
  setenv("XDG_CONFIG_HOME", "config", 1);
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(DefaultSettingsFile(), "/home/someone/.config/mazewalk/mazewalk.conf");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(DefaultSettingsFile(), "/home/someone/.config/mazewalk/mazewalk.conf");
  unsetenv("HOME");
  // An empty path means that there is no default file. The parse below then goes on with the
  // defaults instead of failing.
  EXPECT_EQ(DefaultSettingsFile(), "");
  EXPECT_EQ(ParsedOptions({}).window.scaling, Scaling::Sharp);
}

// What is not a regular file is refused unread, named, in every run: a FIFO would hold the run
// until someone wrote to it, a device such as /dev/zero would be read without end. The null
// device alone is taken, as the empty file it reads as.
TEST_F(SettingsFileTest, AFifoOrADeviceIsRefusedUnread) {
  const SavedVariable configHome("XDG_CONFIG_HOME");
  setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
  const std::filesystem::path fifo = folder_ / "mazewalk" / "mazewalk.conf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::filesystem::path link = folder_ / "zero.conf";
  // A link is judged by what it leads to, here a device, but the message names the link itself.
  std::filesystem::create_symlink("/dev/zero", link);
  const testing_support::FifoEnds ends(fifo);
  const std::string fifoRefused =
      "mazewalk: " + fifo.string() + ": is a FIFO, not a regular file\n";
  const std::string linkRefused =
      "mazewalk: " + link.string() + ": is a device, not a regular file\n";
  // The first two cases meet the FIFO at the default place, through XDG_CONFIG_HOME; the others
  // name their file. Headless runs are among them because they read the file too, for its threads.
  // The pointers from c_str() hold because fifo and link outlive the table.
  const struct {
    std::vector<const char*> arguments;
    std::string error;
  } cases[] = {
      {{}, fifoRefused},
      {{"--headless", "--script", "walk.keys"}, fifoRefused},
      {{"--config", fifo.c_str(), "--headless", "--script", "walk.keys"}, fifoRefused},
      {{"--config", "/dev/zero"}, "mazewalk: /dev/zero: is a device, not a regular file\n"},
      {{"--config", link.c_str(), "--headless", "--script", "walk.keys"}, linkRefused},
  };
  for (const auto& [arguments, error] : cases) {
    const Parsed parsed = ParseArguments(arguments);
    ASSERT_TRUE(std::holds_alternative<int>(parsed.result)) << testing_support::Joined(arguments);
    EXPECT_EQ(std::get<int>(parsed.result), 2) << testing_support::Joined(arguments);
    EXPECT_EQ(parsed.error, error) << testing_support::Joined(arguments);
  }
  // --no-config leaves the default file alone, and so does the null device in its place.
  EXPECT_EQ(ParsedOptions({"--no-config"}).window.scaling, Scaling::Sharp);
  EXPECT_EQ(ParsedOptions({"--config", "/dev/null"}).window.scaling, Scaling::Sharp);
}

// The parser's refusals reach the user with the file's name and the line, escaped.
TEST_F(SettingsFileTest, ALineCutShortByANulIsRefusedWithFileAndLine) {
  // The first line is 10 bytes and the second 20, which makes 30. Without the length the string
  // would end at the NUL and the file would hold a valid "threads = 4". The byte in the message
  // counts from the start of its own line, so it is 12 and not 22.
  const std::string file = Write(std::string("pace = 50\nthreads = 4\0garbage\n", 30));
  const Parsed parsed = ParseArguments({"--config", file.c_str(), "--headless", "--script", "k"});
  ASSERT_TRUE(std::holds_alternative<int>(parsed.result));
  EXPECT_EQ(std::get<int>(parsed.result), 2);
  EXPECT_EQ(parsed.error,
            "mazewalk: " + file + ":2: a control character, \"\\0\", at byte 12 of the line\n");
}

TEST_F(SettingsFileTest, TildeIsTheHomeFolder) {
  const SavedVariable home("HOME");
  setenv("HOME", folder_.c_str(), 1);
  // The folder named has to exist, and SetUp has made it. HOME is folder_, so the tilde must be
  // replaced for the path to lead there; taken as it stands, "~" would be a folder under the
  // working directory.
  const std::string file = Write("screenshot-dir = ~/mazewalk\n");
  EXPECT_EQ(ParsedOptions({"--config", file.c_str()}).window.screenshotDirectory,
            folder_ / "mazewalk");
}

}  // namespace
}  // namespace host
