// The video capture of a build without FFmpeg's libraries (WebAssembly, the arm64 test build):
// the command line refuses an .mp4 or .webm capture there, so this is never reached; should it
// be, it fails as an output that cannot be created does.
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "host/outputs/video_capture.h"

namespace host {

class VideoCapture::Encoder {};

VideoCapture::VideoCapture(int descriptor, const CaptureOptions& options) : every_(options.every) {
  close(descriptor);
  throw std::system_error(ENOTSUP, std::generic_category(),
                          options.path.string() + ": this build writes no video files");
}

VideoCapture::VideoCapture(const CaptureOptions& options) : every_(options.every) {
  throw std::system_error(ENOTSUP, std::generic_category(),
                          options.path.string() + ": this build writes no video files");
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
