// The composed frames of a run as an animation or a video: the formats a capture may be, and
// the one geometry they share. The 320 x 200 screen was shown at 4:3, so a capture is
// 320 x 240 times a whole scale: each column is `scale` pixels wide, and each row is repeated
// for the output rows nearest it (200 rows to 240 x scale), so no colour is ever blended.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/common/failure.h"
#include "host/run/hosted_run.h"
#include "pc/facts.h"

namespace host {

enum class CaptureFormat { Gif, Mp4, WebM };

// By the file name's extension, in any case; no value for an unknown one.
std::optional<CaptureFormat> CaptureFormatOf(const std::filesystem::path& path);

inline constexpr int kCaptureWidth = pc::kScreenWidth;  // at scale 1
inline constexpr int kCaptureHeight = 240;
inline constexpr int kLargestCaptureScale = 8;

// The GIF keeps the screen's own columns; a video is shared to be watched full screen, and its
// codecs blur what is only a few pixels across, so it is 1280 x 960.
constexpr int DefaultCaptureScale(CaptureFormat format) {
  return format == CaptureFormat::Gif ? 1 : 4;
}

struct CaptureSize {
  int width = kCaptureWidth;
  int height = kCaptureHeight;
};
constexpr CaptureSize CaptureSizeAt(int scale) {
  return {kCaptureWidth * scale, kCaptureHeight * scale};
}

// The source row that output row `row` of a capture at `scale` shows.
constexpr int SourceRowOf(int row, int scale = 1) {
  return row * pc::kScreenHeight / (kCaptureHeight * scale);
}

// The display's 64,000 palette indices, enlarged to the capture's size at `scale`, row by row.
void EnlargeIndices(std::span<const std::uint8_t> screen, int scale,
                    std::span<std::uint8_t> enlarged);

// A capture sees every composed pass and is closed after the run.
class Capture : public RunObserver {
 public:
  // Takes `descriptor`, the output opened for writing and emptied, and writes the start of the
  // file (a video's header); the descriptor is closed at the end, or here where this fails.
  virtual Result<void> Start(int descriptor) = 0;
  // Writes what is left and closes the file; false when some of it was not written.
  virtual bool Close() = 0;
  // Why the first failed write failed; empty while there was none.
  virtual std::string FailureReason() const = 0;
};

struct CaptureOptions {
  std::filesystem::path path;
  CaptureFormat format = CaptureFormat::Gif;
  double framesPerSecond = 35;  // the pace of the passes
  std::uint64_t every = 1;      // every Nth composed pass is kept
  int scale = 1;
  // The passes keep that pace (a window's run, or --pace), so an encoder that falls behind
  // would slow the walk; an unpaced run only waits for it.
  bool paced = false;
  // The first passes, which a paced run makes at once (a walk taken over), fill the encoder's
  // queue by design, as an unpaced run's do.
  std::uint64_t unpacedPasses = 0;
};

// The capture of options.path with everything it needs to encode (an encoder, its threads),
// which is what the system may refuse, and no file yet: a capture refused here has written
// nothing, so the run's outputs are emptied only after it, and Start then gives it its file.
// Fails when the capture cannot be made (or this build writes no such files).
Result<std::unique_ptr<Capture>> CreateCapture(const CaptureOptions& options);

}  // namespace host
