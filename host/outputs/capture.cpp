/*
 * Picks a capture's format from its file name, makes the matching encoder, and enlarges a screen
 * of palette indices to the capture's size. Whole rows and pixels are repeated, so the result
 * holds only indices the screen had.
 */
#include "host/outputs/capture.h"

#include <algorithm>
#include <string>

#include "host/common/plain_text.h"
#include "host/outputs/private/gif_capture.h"
#include "host/outputs/private/video_capture.h"

namespace host {

std::optional<CaptureFormat> CaptureFormatOf(const std::filesystem::path& path) {
  const std::string extension = LowerCaseExtension(path);
  if (extension == ".gif") return CaptureFormat::Gif;
  if (extension == ".mp4") return CaptureFormat::Mp4;
  if (extension == ".webm") return CaptureFormat::WebM;
  return std::nullopt;
}

void EnlargeIndices(std::span<const std::uint8_t> screen, int scale,
                    std::span<std::uint8_t> enlarged) {
  const CaptureSize size = CaptureSizeAt(scale);
  const auto width = static_cast<std::size_t>(size.width);
  // The caller's buffer must hold width times height bytes, 76,800 at scale 1. Rows go from the
  // top down because a repeated row is copied from the output row above: at scale 1, rows 0 and 1
  // both show source row 0, and row 2 shows source row 1.
  for (int row = 0; row < size.height; ++row) {
    std::uint8_t* out = enlarged.data() + static_cast<std::size_t>(row) * width;
    // Most output rows repeat the source row of the one above.
    if (row > 0 && SourceRowOf(row, scale) == SourceRowOf(row - 1, scale)) {
      std::copy_n(out - width, width, out);
      continue;
    }
    const std::uint8_t* source =
        screen.data() + static_cast<std::size_t>(SourceRowOf(row, scale)) * pc::kScreenWidth;
    if (scale == 1) {
      std::copy_n(source, pc::kScreenWidth, out);
      continue;
    }
    // A loop of the compiler's own rather than a call for each pixel's few bytes.
    for (int column = 0; column < pc::kScreenWidth; ++column) {
      for (int copy = 0; copy < scale; ++copy) *out++ = source[column];
    }
  }
}

Result<std::unique_ptr<Capture>> CreateCapture(const CaptureOptions& options) {
  if (options.format == CaptureFormat::Gif) {
    return std::unique_ptr<Capture>(MAZEWALK_TRY(GifCapture::Create(options)));
  }
  // Mp4 and WebM share this path; the options carry the format on.
  return std::unique_ptr<Capture>(MAZEWALK_TRY(VideoCapture::Create(options)));
}

}  // namespace host
