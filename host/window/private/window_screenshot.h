// F12 in the window: the exact indexed PNG and, beside it, the enlarged 4:3 copy to share.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/common/failure.h"
#include "host/picture/display_snapshot.h"
#include "host/window/private/pictures_folder.h"

namespace host {

struct SavedScreenshot {
  std::filesystem::path exact;   // mazewalk-YYYYMMDD-HHMMSS.png
  std::filesystem::path shared;  // mazewalk-YYYYMMDD-HHMMSS-1280x960.png
};

// The names for a screenshot taken now in `directory` (empty: the current one): the local
// time, and -2, -3 ... after it while either file exists already.
SavedScreenshot ScreenshotNames(const std::filesystem::path& directory);

// Writes both files, or neither: when the second cannot be written, the first is removed.
Result<SavedScreenshot> SaveScreenshot(const std::filesystem::path& directory,
                                       const DisplaySnapshot& snapshot);

// What the window says over the picture of a saved screenshot: both names and the folder, the
// home folder as "~", a long folder cut from the front. `home`: the HOME variable.
std::vector<std::string> ScreenshotNotice(const SavedScreenshot& names,
                                          const ScreenshotFolder& folder,
                                          const std::optional<std::string>& home);
// ... and of one that was not: the reason, in lines short enough for the picture.
std::vector<std::string> ScreenshotFailedNotice(const std::string& reason);

}  // namespace host
