// Where F12 saves when no folder is chosen: a folder of the program's own in the user's pictures
// folder, which the desktop names (XDG_PICTURES_DIR, from the environment or the user-dirs.dirs
// file the desktop keeps) and which is ~/Pictures where it does not. A launcher starts the
// program in the home folder, which is no place for screenshots.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "host/common/failure.h"

namespace host {

// An environment variable's value, if it is set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;
// The process's own environment.
std::optional<std::string> ProcessEnvironment(const char* name);

// XDG_PICTURES_DIR's line of a user-dirs.dirs file: "$HOME/..." or an absolute path, quoted.
std::optional<std::filesystem::path> PicturesInUserDirs(const std::string& text,
                                                        const std::filesystem::path& home);

struct ScreenshotFolder {
  std::filesystem::path path;   // empty: the current directory
  bool madeOnFirstUse = false;  // the default folder, which need not exist yet
  friend bool operator==(const ScreenshotFolder&, const ScreenshotFolder&) = default;
};

// `chosen` (--screenshot-dir or the setting) when it is given; else PICTURES/mazewalk, and the
// current directory when there is no home to find the pictures folder from.
ScreenshotFolder ScreenshotFolderFor(const std::filesystem::path& chosen,
                                     const EnvironmentLookup& environment);

// Makes the default folder and those above it, as F12 first needs it.
Result<void> MakeScreenshotFolder(const ScreenshotFolder& folder);

}  // namespace host
