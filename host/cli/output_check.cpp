#include "host/cli/output_check.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "host/common/exit_status.h"
#include "host/outputs/replaced_file.h"

namespace host {
namespace {

// Where a file is, or would be created: one that exists by its device and inode, one that does
// not by its folder's device and inode and its own name. None where even the folder cannot be
// found (its name could not be resolved), which then matches nothing: the output will fail
// when it is created instead.
struct Place {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;  // empty for a file that exists
  bool regular = false;
  friend bool operator==(const Place&, const Place&) = default;
};

std::optional<Place> PlaceOf(const std::filesystem::path& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) == 0) {
    return Place{status.st_dev, status.st_ino, "", S_ISREG(status.st_mode)};
  }
  if (errno != ENOENT) return std::nullopt;
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
  return Place{status.st_dev, status.st_ino, path.filename().string(), false};
}

// Two names of one file (through links, "./", "..", or the same name twice) that one output
// would overwrite. Compared by what the names lead to, never by absolute names, which a working
// directory deeper than PATH_MAX does not have. A device or a FIFO can take two streams
// (--trace /dev/null --record /dev/null) and loses nothing.
bool SameFile(const std::filesystem::path& first, const std::filesystem::path& second) {
  const std::optional<Place> one = PlaceOf(first);
  const std::optional<Place> other = PlaceOf(second);
  if (!one || !other || !(*one == *other)) return false;
  return !one->name.empty() || one->regular;
}

struct NamedPath {
  const char* option;
  std::string path;
  const char* what;  // what the option's file is
};

Result<void> RefuseClash(const NamedPath& output, const NamedPath& other) {
  if (!SameFile(output.path, other.path)) return {};
  return Failure{std::string(output.option) + " and " + other.option + " name the same file (" +
                     output.path + "): the " + output.what + " would replace the " + other.what,
                 exit_status::kBadInput};
}

// The trace, the recording, the figures and the capture are written as streams, so a FIFO or a
// device will do (--trace /dev/stdout); a directory will not.
Result<void> CheckStreamed(const NamedPath& output) {
  std::error_code ignored;
  if (!std::filesystem::is_directory(output.path, ignored)) return {};
  return Failure{output.path + ": is a directory", exit_status::kBadInput};
}

// The screenshot is written beside its place and renamed into it.
Result<void> CheckScreenshot(const std::string& path) {
  return CheckReplaceable(path);
}

std::vector<NamedPath> StreamedOutputs(const Options& options) {
  std::vector<NamedPath> outputs;
  const auto add = [&outputs](const char* option, const std::string& path, const char* what) {
    if (!path.empty()) outputs.push_back({option, path, what});
  };
  add("--trace", options.outputs.tracePath, "trace");
  add("--record", options.outputs.recordPath, "recording");
  add("--stats", options.outputs.statsPath.value_or(""), "figures");
  add("--stats-json", options.outputs.statsJsonPath, "JSON figures");
  add("--capture", options.outputs.capturePath, "capture");
  return outputs;
}

}  // namespace

Result<void> CheckOutputs(const Options& options) {
  std::vector<NamedPath> outputs = StreamedOutputs(options);
  const NamedPath screenshot{"--screenshot", options.outputs.screenshotPath, "screenshot"};
  if (!screenshot.path.empty()) outputs.push_back(screenshot);
  const NamedPath script{"--script", options.scriptPath, "key script"};
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (!script.path.empty()) {
      MAZEWALK_TRY(RefuseClash(outputs[i], script));
    }
    for (std::size_t earlier = 0; earlier < i; ++earlier) {
      MAZEWALK_TRY(RefuseClash(outputs[i], outputs[earlier]));
    }
  }
  for (const NamedPath& output : StreamedOutputs(options)) {
    MAZEWALK_TRY(CheckStreamed(output));
  }
  if (screenshot.path.empty()) return {};
  return CheckScreenshot(screenshot.path);
}

}  // namespace host
