#include "host/window/private/window_screenshot.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "tests/support/folder_names.h"

namespace host {
namespace {

// Noise, which PNG hardly compresses: the exact file takes about 65 KB, the enlarged copy about
// 250 KB.
DisplaySnapshot NoisySnapshot() {
  DisplaySnapshot snapshot;
  std::mt19937 random(12);
  for (std::uint8_t& pixel : snapshot.pixels) pixel = static_cast<std::uint8_t>(random());
  for (std::size_t index = 0; index < snapshot.colours.size(); ++index) {
    const auto level = static_cast<std::uint8_t>(index % 64);
    snapshot.colours[index] = {level, static_cast<std::uint8_t>(63 - level), level};
  }
  return snapshot;
}

// F12 under a file-size limit that lets the exact file through and stops the copy, as a disk
// filling up between the two would; says on standard error how it went.
void SaveUnderLimit(const std::filesystem::path& folder) {
  std::signal(SIGXFSZ, SIG_IGN);
  constexpr rlim_t kLimit = 100'000;
  const rlimit limit{kLimit, kLimit};
  setrlimit(RLIMIT_FSIZE, &limit);
  const Result<SavedScreenshot> saved = SaveScreenshot(folder, NoisySnapshot());
  std::fprintf(stderr, "%s\n", saved ? "saved" : saved.failure().message.c_str());
  std::exit(0);
}

// The pair is saved whole or not at all, and the failure is our one line with its reason, not
// the PNG library's words beside it.
TEST(WindowScreenshotTest, ACopyThatCannotBeWrittenTakesTheExactFileWithIt) {
  const std::filesystem::path folder =
      ::testing::TempDir() + "mazewalk-f12-" + std::to_string(getpid());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  EXPECT_EXIT(SaveUnderLimit(folder), ::testing::ExitedWithCode(0),
              "^[^\n]*/mazewalk-[0-9]{8}-[0-9]{6}-1280x960\\.png: cannot write the image: File too "
              "large\n$");
  EXPECT_TRUE(testing_support::FolderNames(folder).empty());
  const Result<SavedScreenshot> saved = SaveScreenshot(folder, NoisySnapshot());
  ASSERT_TRUE(saved) << saved.failure().message;
  EXPECT_EQ(testing_support::FolderNames(folder).size(), 2u);
  std::filesystem::remove_all(folder);
}

// The notice over the picture names both files and the folder, the home folder as "~" and a
// long folder cut from the front so that the box stays within the smallest window.
TEST(WindowScreenshotTest, TheNoticeSaysWhichFilesAndWhere) {
  const SavedScreenshot names{
      "/home/walker/Pictures/mazewalk/mazewalk-20270102-050000.png",
      "/home/walker/Pictures/mazewalk/mazewalk-20270102-050000-1280x960.png"};
  struct Case {
    std::filesystem::path folder;
    std::optional<std::string> home;
    std::string where;
  };
  for (const Case& c : {
           Case{"/home/walker/Pictures/mazewalk", "/home/walker", "in ~/Pictures/mazewalk"},
           Case{"/home/walker/Pictures/mazewalk", std::nullopt,
                "in /home/walker/Pictures/mazewalk"},
           Case{"/home/walkers/shots", "/home/walker", "in /home/walkers/shots"},
           Case{"shots", "/home/walker", "in shots"},
           Case{"", "/home/walker", "in the current folder"},
           Case{"/media/a-rather-long-name-for-a-disk/pictures/mazewalk", std::nullopt,
                "in ...-name-for-a-disk/pictures/mazewalk"},
       }) {
    const std::vector<std::string> lines = ScreenshotNotice(names, {c.folder, true}, c.home);
    EXPECT_EQ(lines, (std::vector<std::string>{"screenshot saved:", "mazewalk-20270102-050000.png",
                                               "mazewalk-20270102-050000-1280x960.png", c.where}));
    for (const std::string& line : lines) EXPECT_LE(line.size(), 40u) << line;
  }
  EXPECT_EQ(ScreenshotFailedNotice("cannot make the folder /home/walker/Pictures/mazewalk: "
                                   "Permission denied"),
            (std::vector<std::string>{"screenshot not saved:", "cannot make the folder",
                                      "/home/walker/Pictures/mazewalk:", "Permission denied"}));
}

}  // namespace
}  // namespace host
