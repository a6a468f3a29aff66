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
  std::string capturePath;
  std::uint64_t captureEvery = 1;
};

// Whether this build writes image files (the screenshot and the capture): the WebAssembly
// build has neither libpng nor giflib.
#if defined(__EMSCRIPTEN__)
inline constexpr bool kWritesImageFiles = false;
#else
inline constexpr bool kWritesImageFiles = true;
#endif

}  // namespace host
