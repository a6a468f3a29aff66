/*
 * Works out where screenshots are saved, and makes that folder when it is the default.
 * ScreenshotFolderFor asks its sources in a fixed order: the chosen path, the environment
 * variable, the desktop's user-dirs.dirs file, then Pictures in the home folder. A source that is
 * unset or unusable gives no value, which lets the next one decide.
 */
#include "host/window/private/pictures_folder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

namespace host {
namespace {

constexpr std::string_view kPicturesVariable = "XDG_PICTURES_DIR";
constexpr std::string_view kHomeMark = "$HOME";
constexpr const char* kOwnFolder = "mazewalk";

// Unset, empty and relative values all count as no value, so the callers fall back.
std::optional<std::filesystem::path> AbsolutePath(const std::optional<std::string>& text) {
  if (!text || text->empty() || text->front() != '/') return std::nullopt;
  return std::filesystem::path(*text);
}

std::optional<std::string> FileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The value of `line` if it sets the pictures folder: NAME="VALUE", blanks allowed before.
std::optional<std::string> QuotedValue(std::string_view line) {
  // On a blank line the search gives npos; min brings it down to the line's length, as removing
  // more than that is undefined.
  line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
  if (!line.starts_with(kPicturesVariable)) return std::nullopt;
  line.remove_prefix(kPicturesVariable.size());
  if (!line.starts_with("=\"")) return std::nullopt;
  line.remove_prefix(2);
  const std::size_t end = line.find('"');
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(line.substr(0, end));
}

// The pictures folder the desktop names, if it names one.
std::optional<std::filesystem::path> NamedPictures(const EnvironmentLookup& environment,
                                                   const std::filesystem::path& home) {
  if (auto named = AbsolutePath(environment(kPicturesVariable.data()))) return named;
  const std::filesystem::path config =
      AbsolutePath(environment("XDG_CONFIG_HOME")).value_or(home / ".config");
  const std::optional<std::string> dirs = FileText(config / "user-dirs.dirs");
  if (!dirs) return std::nullopt;
  return PicturesInUserDirs(*dirs, home);
}

}  // namespace

std::optional<std::string> ProcessEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::filesystem::path> PicturesInUserDirs(const std::string& text,
                                                        const std::filesystem::path& home) {
  // The last line that sets it counts, as the shell that reads the file would have it.
  std::optional<std::filesystem::path> pictures;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::optional<std::string> value = QuotedValue(line);
    if (!value) continue;
    // The mark must end the value or be followed by a slash: "$HOMES/x" does not name the home
    // folder, and being no absolute path either, it leaves an earlier result standing.
    if (value->starts_with(kHomeMark) &&
        (value->size() == kHomeMark.size() || (*value)[kHomeMark.size()] == '/')) {
      const std::string rest = value->substr(kHomeMark.size());
      // For "$HOME/Pics" the rest is "/Pics"; its slash is dropped, since joining an absolute path
      // would replace home. "$HOME" and "$HOME/" both give home itself.
      pictures = rest.size() <= 1 ? home : home / rest.substr(1);
    } else if (AbsolutePath(value)) {
      pictures = std::filesystem::path(*value);
    }
  }
  return pictures;
}

ScreenshotFolder ScreenshotFolderFor(const std::filesystem::path& chosen,
                                     const EnvironmentLookup& environment) {
  if (!chosen.empty()) return {chosen, false};
  const std::optional<std::filesystem::path> home = AbsolutePath(environment("HOME"));
  // Without a usable home, the desktop's pictures folder is not looked up at all.
  if (!home) return {{}, false};
  return {NamedPictures(environment, *home).value_or(*home / "Pictures") / kOwnFolder, true};
}

Result<void> MakeScreenshotFolder(const ScreenshotFolder& folder) {
  if (!folder.madeOnFirstUse) return {};
  std::error_code error;
  // Folders that already exist are no error, so this can be called again before a later
  // screenshot; the error_code form reports a failure instead of throwing.
  std::filesystem::create_directories(folder.path, error);
  if (error) {
    return Failure{"cannot make the folder " + folder.path.string() + ": " + error.message()};
  }
  return {};
}

}  // namespace host
