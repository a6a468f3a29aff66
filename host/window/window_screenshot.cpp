/*
 * Saves a display snapshot as two PNG files, one exact and one enlarged to kSharedPictureSize, and
 * words the notices of success or failure. SaveScreenshot takes a pair of free names from
 * ScreenshotNames, writes the exact file, then the enlarged one, and returns the names or the
 * first failure. The notice functions turn either outcome into short lines.
 */
#include "host/window/private/window_screenshot.h"

#include <ctime>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "host/outputs/png_file.h"
#include "host/outputs/upscaled_png.h"

namespace host {
namespace {

// Both names share the stem, so the pair sorts together; the enlarged file adds its size before
// the extension.
SavedScreenshot NamesFor(const std::filesystem::path& directory, const std::string& stem) {
  const std::string size =
      std::to_string(kSharedPictureSize.width) + "x" + std::to_string(kSharedPictureSize.height);
  return {directory / (stem + ".png"), directory / (stem + "-" + size + ".png")};
}

// One taken name rules out the whole stem. With an error code exists() doesn't throw but answers
// false, so an unreadable folder can't keep the search for a free name going.
bool EitherExists(const SavedScreenshot& names) {
  std::error_code error;
  return std::filesystem::exists(names.exact, error) ||
         std::filesystem::exists(names.shared, error);
}

// A notice's lines are no longer than the font's 40 columns of the smallest window, 320 pixels
// wide, as the names are.
constexpr std::size_t kNoticeColumns = 40;
constexpr std::string_view kCut = "...";

std::string FolderShown(const std::filesystem::path& folder,
                        const std::optional<std::string>& home) {
  if (folder.empty()) return "the current folder";
  std::string shown = folder.string();
  // The added "/" keeps a home of /home/u from matching /home/u2/pictures. The home folder itself
  // is shown in full.
  if (home && !home->empty() && home->back() != '/' && shown.starts_with(*home + "/")) {
    shown = "~" + shown.substr(home->size());
  }
  // That leaves 37 columns: a longer path becomes "..." and its last 34 characters, since the end
  // tells folders apart best.
  constexpr std::size_t kLongest = kNoticeColumns - 3;  // after "in "
  if (shown.size() > kLongest)
    shown = std::string(kCut) + shown.substr(shown.size() - (kLongest - kCut.size()));
  return shown;
}

// `text` broken at blanks into lines of at most kNoticeColumns, a longer word on its own line.
std::vector<std::string> Wrapped(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    // The 1 is the joining blank: after 30 characters a word of 9 still fits, one of 10 starts a
    // new line.
    if (!lines.empty() && lines.back().size() + 1 + word.size() <= kNoticeColumns) {
      lines.back() += " " + word;
    } else {
      lines.push_back(word);
    }
  }
  return lines;
}

}  // namespace

std::vector<std::string> ScreenshotNotice(const SavedScreenshot& names,
                                          const ScreenshotFolder& folder,
                                          const std::optional<std::string>& home) {
  return {"screenshot saved:", names.exact.filename().string(), names.shared.filename().string(),
          "in " + FolderShown(folder.path, home)};
}

std::vector<std::string> ScreenshotFailedNotice(const std::string& reason) {
  // A blank reason gives no lines, leaving the heading alone.
  std::vector<std::string> lines = Wrapped(reason);
  lines.insert(lines.begin(), "screenshot not saved:");
  return lines;
}

SavedScreenshot ScreenshotNames(const std::filesystem::path& directory) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The stamp takes 24 characters with a four-digit year, and its terminator fits too.
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "mazewalk-%Y%m%d-%H%M%S", &local);
  SavedScreenshot names = NamesFor(directory, stamp);
  // A second screenshot within the same second gets "-2", the next "-3", until both names are
  // free.
  for (int again = 2; EitherExists(names); ++again)
    names = NamesFor(directory, std::string(stamp) + "-" + std::to_string(again));
  return names;
}

Result<SavedScreenshot> SaveScreenshot(const std::filesystem::path& directory,
                                       const DisplaySnapshot& snapshot) {
  const SavedScreenshot names = ScreenshotNames(directory);
  if (auto written = WriteIndexedPng(names.exact, snapshot); !written) return written.failure();
  if (auto written = WriteRgbPng(names.shared, UpscaledPicture(snapshot, kSharedPictureSize));
      !written) {
    // Both or neither: the exact file alone would be a screenshot said not to be saved.
    std::error_code ignored;
    // A failed removal is ignored so that the caller gets the reason the write failed.
    std::filesystem::remove(names.exact, ignored);
    return written.failure();
  }
  return names;
}

}  // namespace host
