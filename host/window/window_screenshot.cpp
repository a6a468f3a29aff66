#include "host/window/private/window_screenshot.h"

#include <ctime>
#include <string>
#include <system_error>

#include "host/outputs/png_file.h"
#include "host/outputs/upscaled_png.h"

namespace host {
namespace {

SavedScreenshot NamesFor(const std::filesystem::path& directory, const std::string& stem) {
  const std::string size =
      std::to_string(kSharedPictureSize.width) + "x" + std::to_string(kSharedPictureSize.height);
  return {directory / (stem + ".png"), directory / (stem + "-" + size + ".png")};
}

bool EitherExists(const SavedScreenshot& names) {
  std::error_code error;
  return std::filesystem::exists(names.exact, error) ||
         std::filesystem::exists(names.shared, error);
}

}  // namespace

SavedScreenshot ScreenshotNames(const std::filesystem::path& directory) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "mazewalk-%Y%m%d-%H%M%S", &local);
  SavedScreenshot names = NamesFor(directory, stamp);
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
    std::filesystem::remove(names.exact, ignored);
    return written.failure();
  }
  return names;
}

}  // namespace host
