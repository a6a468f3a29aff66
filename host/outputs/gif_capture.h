// A run's frames as an animated GIF that any browser or image viewer plays: every composed pass
// (or every Nth), its 256 colours exactly as the colour table gives them, timed at the pace,
// and shown at 4:3 (320 x 240 by default; see capture.h). Each frame stores only what changed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/outputs/capture.h"

namespace host {

class GifCapture final : public Capture {
 public:
  // Throws std::system_error when the file cannot be created.
  explicit GifCapture(const CaptureOptions& options);
  ~GifCapture() override;
  GifCapture(const GifCapture&) = delete;
  GifCapture& operator=(const GifCapture&) = delete;

  void PassComposed(const runtime::PassReport& pass, const pc::DisplayView& display) override;
  // Writes the last frame and closes the file.
  bool Close() override;
  std::uint64_t FramesKept() const { return framesKept_; }

 private:
  struct Frame;
  void Flush();

  struct File;
  std::unique_ptr<File> file_;
  int scale_;
  CaptureSize size_;
  double framesPerSecond_;
  std::uint64_t every_;
  std::uint64_t composed_ = 0;
  std::uint64_t framesKept_ = 0;
  std::vector<std::uint8_t> shown_;    // the picture after the frames written so far
  std::vector<std::uint8_t> pending_;  // the newest frame, not yet written
  std::array<pc::DacColour, pc::kDacEntries> colours_{};
  std::uint64_t pendingSince_ = 0;  // the kept frame number where the pending one starts
  bool hasPending_ = false;
  bool failed_ = false;
};

}  // namespace host
