// The files a run is asked to leave behind, as the command line names them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

struct OutputOptions {
  std::string tracePath;                      // empty: no trace
  std::string screenshotPath;                 // empty: no screenshot
  std::optional<std::uint64_t> screenshotAt;  // the pass whose picture the screenshot keeps
  std::string recordPath;                     // empty: no recording
  std::optional<std::string> statsPath;       // empty text: standard error
  std::string statsJsonPath;
  std::string capturePath;  // .gif, .mp4 or .webm
  std::uint64_t captureEvery = 1;
  std::optional<int> captureScale;  // none: the format's default
};

// Whether this build writes image files (the screenshot and the capture): the WebAssembly
// build has neither libpng nor giflib.
#if defined(__EMSCRIPTEN__)
inline constexpr bool kWritesImageFiles = false;
#else
inline constexpr bool kWritesImageFiles = true;
#endif

// Whether this build writes video captures: the WebAssembly build and the arm64 test build
// have no FFmpeg.
inline constexpr bool kWritesVideoFiles = MAZEWALK_VIDEO;

}  // namespace host
