// A run's frames as a video to share: H.264 in MP4 or VP9 in WebM, through FFmpeg's libraries.
// One video frame per composed pass (or every Nth), timed at the pace, enlarged as capture.h
// says (1280 x 960 by default). Unlike the GIF it is not exact: the colours go through the
// codec's 4:2:0 YUV, at a quality where a wall's texels keep their edges (see the settings in
// video_capture.cpp). The frames are encoded on a thread of their own, so the passes wait for
// the encoder only when it has fallen far behind; in a paced run, where that wait would slow
// the walk, a line on standard error says so once, before it happens, with the faster choice.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "host/common/failure.h"
#include "host/outputs/capture.h"

namespace host {

class VideoCapture final : public Capture {
 public:
  // Opens the encoder and starts the thread that feeds it, writing nothing yet: fails when the
  // encoder is missing or cannot be opened, or the thread cannot be started (and always in a
  // build without FFmpeg's libraries).
  static Result<std::unique_ptr<VideoCapture>> Create(const CaptureOptions& options);
  // Create and Start at once, for a capture on its own, writing to `descriptor` (an output
  // opened for writing, which options.path names).
  static Result<std::unique_ptr<VideoCapture>> Create(int descriptor,
                                                      const CaptureOptions& options);
  ~VideoCapture() override;
  VideoCapture(const VideoCapture&) = delete;
  VideoCapture& operator=(const VideoCapture&) = delete;

  // Writes the file's header: fails when it cannot be written.
  Result<void> Start(int descriptor) override;
  void PassComposed(const runtime::PassReport& pass, const pc::DisplayView& display) override;
  // Encodes the frames still waiting, ends the stream and closes the file.
  bool Close() override;
  std::string FailureReason() const override;
  std::uint64_t FramesKept() const { return framesKept_; }

  // The screen of one kept pass, as the encoder's thread takes it.
  struct Screen {
    std::array<std::uint8_t, pc::kDisplayBytes> pixels{};
    std::array<pc::DacColour, pc::kDacEntries> colours{};
  };

 private:
  class Encoder;
  VideoCapture(std::unique_ptr<Encoder> encoder, const CaptureOptions& options);
  void EncodeQueued();
  void WarnOfTheWait() const;

  std::unique_ptr<Encoder> encoder_;
  CaptureOptions options_;
  std::uint64_t every_;
  std::uint64_t composed_ = 0;
  std::uint64_t framesKept_ = 0;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable taken_;
  std::deque<std::unique_ptr<Screen>> queue_;  // under mutex_, as are the two flags
  bool closing_ = false;
  bool failed_ = false;
  bool started_ = false;        // the header is written
  bool warned_ = false;         // that the encoder falls behind the pace
  bool keepsThePace_ = false;   // the passes are held to the pace, its queue short once
  std::optional<bool> closed_;  // what Close returned
  std::thread thread_;
};

}  // namespace host
