// F12 in the window: the exact indexed PNG and, beside it, the enlarged 4:3 copy to share.
#pragma once

#include <filesystem>

#include "host/common/failure.h"
#include "host/picture/display_snapshot.h"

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

}  // namespace host
