/*
 * Drives --print-config and --write-config through the command-line parser, with a real settings
 * file in a temporary folder. The fixture points XDG_CONFIG_HOME at that folder, so a test decides
 * what the parser finds by writing the file, or leaving it out, before it calls ParseArguments.
 * The printed listing is compared a setting at a time, with its runs of blanks made one, and the
 * written file is compared with the default text and then fed back to the parser. The environment
 * belongs to the whole process, so tests that also unset HOME save it first.
 */
#include "host/cli/private/settings_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command_line.h"
#include "tests/support/saved_variable.h"
#include "tests/support/test_names.h"

namespace host {
namespace {

using testing_support::Joined;
using testing_support::ParseArguments;
using testing_support::Parsed;
using testing_support::SavedVariable;

// Inserting the stream buffer copies the whole file unchanged. A missing file and an empty one
// both give "", so a caller for whom the difference matters must look at the file's type itself.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Settings looked for in a folder of the test's own, removed at the end.
class SettingsCommandTest : public ::testing::Test {
 protected:
  // The process number keeps test programs that run side by side out of each other's folders. What
  // an earlier process of the same number left is removed first, which is no error when there is
  // nothing. The "mazewalk" folder inside isn't made here, so that --write-config has it to
  // create.
  void SetUp() override {
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("mazewalk-settings-commands-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path File() const { return folder_ / "mazewalk" / "mazewalk.conf"; }
  // Makes the folder first, as std::ofstream creates none, and replaces what the file held. The
  // stream is a temporary, closed at the end of its statement, so the text is written out before a
  // later ParseArguments reads it.
  void Write(const std::string& text) const {
    std::filesystem::create_directories(File().parent_path());
    std::ofstream(File()) << text;
  }

  // A member, so it is built before SetUp sets the variable and sees the value from outside the
  // test.
  const SavedVariable configHome_{"XDG_CONFIG_HOME"};
  std::filesystem::path folder_;
};

// --print-config's line of setting `name`, its runs of blanks made one.
std::string LineOf(const std::string& printed, const std::string& name) {
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(name + " ") || line.starts_with("# " + name + " ")) {
      std::string single;
      for (const char c : line) {
        // Skips a blank that follows a blank: "pace = 35    # default" becomes "pace = 35 #
        // default", and the expected lines needn't know the column widths. empty() is asked before
        // back(), which is undefined on an empty string.
        if (c != ' ' || single.empty() || single.back() != ' ') single += c;
      }
      return single;
    }
  }
  return "(no line of " + name + ")";
}

// The setting that a line of --print-config is on: "pace = 35 # ..." or "# window # ...".
std::string NameIn(const std::string& line) {
  // In "# window # default" the name starts at 2 and the next blank is at 8, which gives 6
  // characters, "window". In "pace = 35 # default" the two are 0 and 4, which gives "pace".
  const std::size_t start = line.starts_with("# ") ? 2 : 0;
  return line.substr(start, line.find(' ', start) - start);
}

struct SourceCase {
  const char* name;
  std::string file;  // none: no file
  std::vector<const char*> arguments;
  std::vector<std::string> lines;  // "FILE" stands for the file's path
};

class PrintConfigTest : public SettingsCommandTest,
                        public ::testing::WithParamInterface<SourceCase> {};

TEST_P(PrintConfigTest, SaysEachSettingInEffectAndWhereItCameFrom) {
  if (!GetParam().file.empty()) Write(GetParam().file);
  std::vector<const char*> arguments = GetParam().arguments;
  arguments.push_back("--print-config");
  const Parsed parsed = ParseArguments(arguments);
  ASSERT_TRUE(std::holds_alternative<int>(parsed.result)) << Joined(arguments);
  EXPECT_EQ(std::get<int>(parsed.result), 0) << parsed.error;
  EXPECT_EQ(parsed.error, "");
  // The file first, then a line for each setting, in the order of the written file.
  EXPECT_EQ(parsed.out.substr(0, parsed.out.find('\n')),
            GetParam().file.empty() ? "# settings file: none at " + File().string()
                                    : "# settings file: " + File().string());
  // The heading and one line for each of nine settings, so a setting added to the listing or
  // dropped from it fails here even when the case doesn't name it.
  EXPECT_EQ(std::count(parsed.out.begin(), parsed.out.end(), '\n'), 1 + 9);
  for (std::string expected : GetParam().lines) {
    // Puts the path in for each FILE; "# window # default; FILE:1 gives way to FILE:2" has two.
    // The search starts over after each replacement, so the loop ends only if the path itself
    // doesn't hold "FILE".
    for (std::size_t at = expected.find("FILE"); at != std::string::npos;
         at = expected.find("FILE")) {
      expected.replace(at, 4, File().string());
    }
    EXPECT_EQ(LineOf(parsed.out, NameIn(expected)), expected);
  }
}

// Line numbers count blank and comment lines too: in "the file's lines" scaling is on 2, hints on
// 4 and window on 5. window and scale exclude each other, so the loser is listed as a comment at
// its default, with the line that gave way. Under --headless and --benchmark the default pace is
// max, not 35. The first case alone names all nine settings.
INSTANTIATE_TEST_SUITE_P(
    Sources, PrintConfigTest,
    ::testing::Values(
        SourceCase{
            "defaults",
            "",
            {},
            {"pace = 35 # default", "threads = auto # default", "scaling = sharp # default",
             "fullscreen = false # default", "# window # default", "# scale # default",
             "# screenshot-dir # default", "hints = true # default", "wasd = true # default"}},
        SourceCase{"the file's lines",
                   "# mine\nscaling = \"integer\"\n\nhints = false\nwindow = 800x600\n",
                   {},
                   {"scaling = integer # FILE:2", "hints = false # FILE:4",
                    "window = 800x600 # FILE:5", "pace = 35 # default"}},
        SourceCase{
            "the command line",
            "",
            {"--scaling", "nearest", "--no-wasd", "--scale", "2", "--threads", "3"},
            {"scaling = nearest # command line", "wasd = false # command line",
             "scale = 2 # command line", "threads = 3 # command line", "# window # default"}},
        SourceCase{
            "the command line over the file",
            "pace = 50\nfullscreen = true\nscale = 2\n",
            {"--pace", "max", "--window", "700x500"},
            {"pace = max # command line, over FILE:1", "fullscreen = true # FILE:2",
             "window = 700x500 # command line", "# scale # default; FILE:3 gives way to --window"}},
        SourceCase{"a later line over its stand-in",
                   "window = 700x500\nscale = 3\n",
                   {},
                   {"scale = 3 # FILE:2", "# window # default; FILE:1 gives way to FILE:2"}},
        SourceCase{"a headless run",
                   "pace = 50\nthreads = 2\nfullscreen = true\n",
                   {"--headless", "--script", "walk.keys"},
                   {"pace = max # default; FILE:1 is for the window only", "threads = 2 # FILE:2",
                    "fullscreen = false # default; FILE:3 is for the window only"}},
        SourceCase{
            "the benchmark",
            "pace = 50\nthreads = 2\n",
            {"--benchmark"},
            {"pace = max # default; FILE:1 is for the window only", "threads = 2 # FILE:2"}}),
    testing_support::NameEachCaseBy([](const SourceCase& c) { return std::string(c.name); }));

TEST_F(SettingsCommandTest, PrintConfigNamesTheFileReadOrWhyNone) {
  // A valid default file, so that the two cases below show it passed over and not just missing.
  Write("pace = 50\n");
  const std::string other = (folder_ / "other.conf").string();
  std::ofstream(other) << "pace = 20\n";
  const struct {
    std::vector<const char*> arguments;
    std::string first;
  } cases[] = {
      {{"--config", other.c_str()}, "# settings file: " + other},
      {{"--no-config"}, "# settings file: none (--no-config)"},
  };
  for (const auto& [arguments, first] : cases) {
    std::vector<const char*> printing = arguments;
    printing.push_back("--print-config");
    const Parsed parsed = ParseArguments(printing);
    EXPECT_EQ(parsed.out.substr(0, parsed.out.find('\n')), first) << Joined(printing);
  }
  const SavedVariable home("HOME");
  // Both must go, since without XDG_CONFIG_HOME the file is looked for under HOME.
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  EXPECT_THAT(ParseArguments({"--print-config"}).out,
              ::testing::StartsWith("# settings file: none (neither XDG_CONFIG_HOME nor HOME"));
}

// A bad file is refused as in any run, not listed.
TEST_F(SettingsCommandTest, PrintConfigRefusesABadFile) {
  Write("pace = fast\n");
  const Parsed parsed = ParseArguments({"--print-config"});
  ASSERT_TRUE(std::holds_alternative<int>(parsed.result));
  EXPECT_EQ(std::get<int>(parsed.result), 2);
  EXPECT_EQ(parsed.out, "");
  EXPECT_THAT(parsed.error, ::testing::StartsWith("mazewalk: " + File().string() + ":1: --pace"));
}

TEST_F(SettingsCommandTest, WriteConfigMakesTheFolderAndTheFileReadsAsTheDefaults) {
  const Parsed written = ParseArguments({"--write-config"});
  ASSERT_TRUE(std::holds_alternative<int>(written.result));
  EXPECT_EQ(std::get<int>(written.result), 0) << written.error;
  EXPECT_EQ(written.out, "wrote the default settings to " + File().string() + "\n");
  EXPECT_EQ(ReadAll(File()), DefaultSettingsText());
  struct stat made {};
  ASSERT_EQ(stat(File().parent_path().c_str(), &made), 0);
  // The mask drops the file-type bits of st_mode and leaves the permissions: the new folder is
  // open to its owner only.
  EXPECT_EQ(made.st_mode & 0777, 0700u);

  // Every setting is in it, each with its comment, and it gives what no file gives.
  const std::string text = DefaultSettingsText();
  for (const Setting& setting : AllSettings()) {
    EXPECT_THAT(text, ::testing::HasSubstr("\n# " + std::string(setting.about) + "\n"));
  }
  // A run in the window, a headless one and the benchmark, since they don't take the same settings
  // from a file. The file just written is found at its default place without --config, and the
  // same run with --no-config gives the values to compare with.
  for (const std::vector<const char*>& run :
       {std::vector<const char*>{}, std::vector<const char*>{"--headless", "--script", "k"},
        std::vector<const char*>{"--benchmark"}}) {
    std::vector<const char*> none = run;
    none.push_back("--no-config");
    const Parsed withFile = ParseArguments(run);
    const Parsed without = ParseArguments(none);
    ASSERT_TRUE(std::holds_alternative<Options>(withFile.result)) << withFile.error;
    ASSERT_TRUE(std::holds_alternative<Options>(without.result)) << without.error;
    const Options& read = std::get<Options>(withFile.result);
    const Options& plain = std::get<Options>(without.result);
    EXPECT_EQ(read.pace, plain.pace);
    EXPECT_EQ(read.render.threads, plain.render.threads);
    EXPECT_EQ(read.render.threadCount, plain.render.threadCount);
    EXPECT_EQ(read.window.scaling, plain.window.scaling);
    EXPECT_EQ(read.window.fullscreen, plain.window.fullscreen);
    EXPECT_EQ(read.window.size, plain.window.size);
    EXPECT_EQ(read.window.screenshotDirectory, plain.window.screenshotDirectory);
    EXPECT_EQ(read.window.hints, plain.window.hints);
    EXPECT_EQ(read.window.wasd, plain.window.wasd);
  }
  // And --print-config finds each of its lines.
  const std::string printed = ParseArguments({"--print-config"}).out;
  // 12 is the line of scaling in the default text, so a line added above it there changes this
  // number.
  EXPECT_EQ(LineOf(printed, "scaling"), "scaling = sharp # " + File().string() + ":12");
  EXPECT_EQ(LineOf(printed, "window"), "# window # default");
}

// What is there is never replaced: a file, bad or not, or a link (even one to nothing). A place
// that cannot hold the file is the failure to create it.
TEST_F(SettingsCommandTest, WriteConfigReplacesNothing) {
  const std::filesystem::path missing = folder_ / "missing.conf";
  const struct {
    const char* name;
    std::function<void()> make;
    int status;
    std::string error;
  } cases[] = {
      {"a file", [&] { Write("pace = fast\n"); }, 2,
       File().string() +
           ": already exists, and is left as it is (edit it, or remove it to write the default "
           "one)"},
      {"a dangling link",
       [&] {
         std::filesystem::create_directories(File().parent_path());
         std::filesystem::create_symlink(missing, File());
       },
       2,
       File().string() +
           ": already exists, and is left as it is (edit it, or remove it to write the default "
           "one)"},
      {"a file in the folder's place", [&] { std::ofstream(folder_ / "mazewalk") << "x"; }, 4,
       File().string() + ": cannot create: Not a directory"},
  };
  for (const auto& [name, make, status, error] : cases) {
    // Each case needs an empty folder: create_symlink would throw on the file of the case before,
    // and a "mazewalk" folder left behind would keep a plain file from taking its place.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    make();
    // symlink_status doesn't follow a link, so the dangling one counts as a link and not as
    // absent. With a file in the folder's place the type is not_found, and nothing is thrown.
    const auto before = std::filesystem::symlink_status(File()).type();
    const std::string content =
        before == std::filesystem::file_type::regular ? ReadAll(File()) : "";
    const Parsed parsed = ParseArguments({"--write-config"});
    ASSERT_TRUE(std::holds_alternative<int>(parsed.result)) << name;
    EXPECT_EQ(std::get<int>(parsed.result), status) << name;
    EXPECT_EQ(parsed.error, "mazewalk: " + error + "\n") << name;
    EXPECT_EQ(parsed.out, "") << name;
    EXPECT_EQ(std::filesystem::symlink_status(File()).type(), before) << name;
    if (before == std::filesystem::file_type::regular) {
      EXPECT_EQ(ReadAll(File()), content) << name;
    }
    // Opening a dangling link to create a file would make its target, so the target must still be
    // absent.
    EXPECT_FALSE(std::filesystem::exists(missing)) << name;
  }
  const SavedVariable home("HOME");
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  const Parsed nowhere = ParseArguments({"--write-config"});
  ASSERT_TRUE(std::holds_alternative<int>(nowhere.result));
  EXPECT_EQ(std::get<int>(nowhere.result), 2);
  EXPECT_EQ(nowhere.error,
            "mazewalk: --write-config: no folder to write the settings file in: neither "
            "XDG_CONFIG_HOME nor HOME is an absolute path\n");
}

}  // namespace
}  // namespace host
