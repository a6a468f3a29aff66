// The video capture of a build without FFmpeg's libraries (WebAssembly, the arm64 test build):
// the command line refuses an .mp4 or .webm capture there, so this is never reached; should it
// be, it fails as an output that cannot be created does.
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "host/outputs/private/video_capture.h"

namespace host {

class VideoCapture::Encoder {};

Result<std::unique_ptr<VideoCapture>> VideoCapture::Create(const CaptureOptions& options) {
  return Failure{options.path.string() +
                 ": this build writes no video files: " + std::generic_category().message(ENOTSUP)};
}

Result<std::unique_ptr<VideoCapture>> VideoCapture::Create(int descriptor,
                                                           const CaptureOptions& options) {
  close(descriptor);
  return Create(options);
}

Result<void> VideoCapture::Start(int descriptor) {
  close(descriptor);
  return Failure{"this build writes no video files: " + std::generic_category().message(ENOTSUP)};
}

VideoCapture::~VideoCapture() = default;

void VideoCapture::PassComposed(const runtime::PassReport&, const pc::DisplayView&) {}

bool VideoCapture::Close() {
  return false;
}

std::string VideoCapture::FailureReason() const {
  return {};
}

}  // namespace host
