/*
 * Checks where F12 screenshots go and how that folder comes to exist. Each FolderCase builds a
 * throwaway home folder, hands ScreenshotFolderFor a lookup over a map in place of the real
 * environment, and compares both the path and the flag for making the folder on first use.
 * Separate tests feed text straight to PicturesInUserDirs and run MakeScreenshotFolder against the
 * real file system.
 */
#include "host/window/private/pictures_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>

#include "tests/support/test_names.h"

namespace host {
namespace {

// A home folder of the test's own, with a user-dirs file or none, and the environment the
// program would see.
struct FolderCase {
  const char* name;
  std::map<std::string, std::string> environment;  // "HOME" given as "~", the test's home
  std::optional<std::string> userDirs;             // ~/.config/user-dirs.dirs
  std::filesystem::path chosen;                    // --screenshot-dir or the setting
  std::string expected;                            // "~" for the test's home
  bool madeOnFirstUse;
};

class PicturesFolderTest : public ::testing::TestWithParam<FolderCase> {};

// Puts the test's home in place of a leading "~", so "~/Bilder" becomes the home followed by
// "/Bilder". Other text comes back unchanged, including the empty string that the case without a
// home expects.
std::string WithHome(const std::string& text, const std::string& home) {
  return text.starts_with("~") ? home + text.substr(1) : text;
}

TEST_P(PicturesFolderTest, F12SavesWhereTheUserKeepsPictures) {
  const FolderCase& c = GetParam();
  const std::string home = ::testing::TempDir() + "mazewalk-home-" + std::to_string(getpid());
  // The cases of one process share this folder name, so a user-dirs file left by one case would be
  // found by a later case that must have none.
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home + "/.config");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // lookup below reads it.
  if (c.userDirs) std::ofstream(home + "/.config/user-dirs.dirs") << *c.userDirs;
  std::map<std::string, std::string> environment;
  for (const auto& [name, value] : c.environment) environment[name] = WithHome(value, home);
  // A missing name gives nullopt, which keeps an unset variable apart from one set to an empty
  // string.
  const auto lookup = [&environment](const char* name) -> std::optional<std::string> {
    const auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  };
  const ScreenshotFolder folder = ScreenshotFolderFor(c.chosen, lookup);
  EXPECT_EQ(folder, (ScreenshotFolder{WithHome(c.expected, home), c.madeOnFirstUse}));
  std::filesystem::remove_all(home);
}

// The pictures line is indented and stands between two others, so leading spaces must be skipped
// and the name matched. "Bilder" differs from the fallback "Pictures", which shows that the file
// was really read.
constexpr const char* kUserDirs =
    "# This file is written by the desktop's user-dirs tool\n"
    "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
    "  XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
    "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n";

// The cases fix the order of precedence: a chosen folder, then the variable, then the user-dirs
// file, then ~/Pictures. A chosen folder is taken as given, with no "mazewalk" added and no making
// on first use. With XDG_CONFIG_HOME set to ~/elsewhere the fallback is expected, because the test
// writes its file only under ~/.config.
INSTANTIATE_TEST_SUITE_P(
    Folders, PicturesFolderTest,
    ::testing::Values(
        FolderCase{"the variable",
                   {{"HOME", "~"}, {"XDG_PICTURES_DIR", "/srv/photos"}},
                   kUserDirs,
                   {},
                   "/srv/photos/mazewalk",
                   true},
        FolderCase{"the user dirs file", {{"HOME", "~"}}, kUserDirs, {}, "~/Bilder/mazewalk", true},
        FolderCase{"an absolute path in the file",
                   {{"HOME", "~"}},
                   "XDG_PICTURES_DIR=\"/media/pictures\"\n",
                   {},
                   "/media/pictures/mazewalk",
                   true},
        FolderCase{"the file in XDG_CONFIG_HOME",
                   {{"HOME", "~"}, {"XDG_CONFIG_HOME", "~/elsewhere"}},
                   kUserDirs,
                   {},
                   "~/Pictures/mazewalk",
                   true},
        // A relative value means nothing to the desktop either.
        FolderCase{"a relative variable",
                   {{"HOME", "~"}, {"XDG_PICTURES_DIR", "photos"}},
                   std::nullopt,
                   {},
                   "~/Pictures/mazewalk",
                   true},
        FolderCase{"neither", {{"HOME", "~"}}, std::nullopt, {}, "~/Pictures/mazewalk", true},
        FolderCase{"no home", {}, kUserDirs, {}, "", false},
        FolderCase{"a folder chosen",
                   {{"HOME", "~"}, {"XDG_PICTURES_DIR", "/srv/photos"}},
                   kUserDirs,
                   "shots",
                   "shots",
                   false}),
    testing_support::NameEachCaseBy([](const FolderCase& c) { return std::string(c.name); }));

TEST(PicturesFolderTest, TheFileSaysWhereAsTheShellReadsIt) {
  const std::filesystem::path home = "/home/walker";
  struct Case {
    const char* text;
    std::optional<std::filesystem::path> expected;
  };
  // $HOME counts only as a whole name followed by a slash, so $HOMEWARD gives nothing. The value
  // must be quoted, the last assignment wins, and "$HOME/" must come back without its trailing
  // slash, since paths with and without one compare unequal.
  for (const Case& c : {
           Case{"XDG_PICTURES_DIR=\"$HOME/My Pictures\"\n", home / "My Pictures"},
           Case{"XDG_PICTURES_DIR=\"$HOME/\"\n", home},
           Case{"XDG_PICTURES_DIR=\"$HOMEWARD/x\"\n", std::nullopt},
           Case{"XDG_PICTURES_DIR=$HOME/unquoted\n", std::nullopt},
           Case{"# XDG_PICTURES_DIR=\"$HOME/commented\"\n", std::nullopt},
           Case{"XDG_PICTURES_DIR=\"/a\"\nXDG_PICTURES_DIR=\"/b\"\n", "/b"},
           Case{"XDG_PICTURES_DIR_OLD=\"/old\"\n", std::nullopt},
       }) {
    EXPECT_EQ(PicturesInUserDirs(c.text, home), c.expected) << c.text;
  }
}

// The default folder is made, with those above it, the first time F12 needs it; a folder the
// user chose is used as it is.
TEST(PicturesFolderTest, TheDefaultFolderIsMadeOnFirstUse) {
  const std::filesystem::path home =
      ::testing::TempDir() + "mazewalk-made-" + std::to_string(getpid());
  std::filesystem::remove_all(home);
  const ScreenshotFolder folder{home / "Pictures" / "mazewalk", true};
  ASSERT_TRUE(MakeScreenshotFolder(folder));
  EXPECT_TRUE(std::filesystem::is_directory(folder.path));
  ASSERT_TRUE(MakeScreenshotFolder(folder));  // there already
  // Success here means only that there was nothing to do: the next line checks that the chosen
  // folder was not created.
  EXPECT_TRUE(MakeScreenshotFolder({home / "chosen", false}));
  EXPECT_FALSE(std::filesystem::exists(home / "chosen"));
  // An ordinary file where a parent folder is needed makes the creation fail, whatever rights the
  // test runs with.
  std::ofstream(home / "file") << "in the way";
  const Result<void> blocked = MakeScreenshotFolder({home / "file" / "mazewalk", true});
  ASSERT_FALSE(blocked);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; the
  // words after the colon are left open.
  EXPECT_EQ(blocked.failure().message.rfind(
                "cannot make the folder " + (home / "file" / "mazewalk").string() + ": ", 0),
            0u)
      << blocked.failure().message;
  std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace host
