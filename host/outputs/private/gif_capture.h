// A run's frames as an animated GIF that any browser or image viewer plays: every composed pass
// (or every Nth), its 256 colours exactly as the colour table gives them, timed at the pace,
// and shown at 4:3 (320 x 240 by default; see capture.h). Each frame stores only what changed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/common/failure.h"
#include "host/outputs/capture.h"

namespace host {

class GifCapture final : public Capture {
 public:
  // The encoders a capture uses by default: one fewer than the processors, at most
  // kMostEncoders.
  static unsigned DefaultEncoders();
  static constexpr unsigned kMostEncoders = 16;

  // The capture (a build without giflib refuses it), with no file until Start.
  static Result<std::unique_ptr<GifCapture>> Create(const CaptureOptions& options);

  // Writes to `descriptor`, an output opened for writing (CreateOutputFile; none, -1: the one
  // Start gives), and closes it at the end. A frame takes about 0.6 ms to encode at 320 x 240,
  // many passes: the frames are encoded on `encoders` other threads (none: on the program's
  // thread) and written in order.
  GifCapture(int descriptor, const CaptureOptions& options, unsigned encoders = DefaultEncoders());
  ~GifCapture() override;
  GifCapture(const GifCapture&) = delete;
  GifCapture& operator=(const GifCapture&) = delete;

  // Takes the file; the GIF's start is written with its first frame.
  Result<void> Start(int descriptor) override;
  void PassComposed(const runtime::PassReport& pass, const pc::DisplayView& display) override;
  // Writes the last frame and closes the file; returns false when some of it was not written.
  bool Close() override;
  // Why the first failed write failed (the system's reason, or the GIF library's); empty
  // while there was none.
  std::string FailureReason() const override { return failureReason_; }
  std::uint64_t FramesKept() const { return framesKept_; }

 private:
  struct Frame;
  static void Encode(Frame& frame);
  static void Make(Frame& frame);
  // Both false where memory ran out before anything was changed.
  bool Keep(const pc::DisplayView& display);
  bool Flush();
  void HandBack(const Frame& frame);
  void WriteBytes(std::span<const std::uint8_t> bytes);

  struct File;
  std::unique_ptr<File> file_;
  std::string path_;
  int scale_ = 1;
  CaptureSize size_;
  double framesPerSecond_;
  std::uint64_t every_;
  std::uint64_t composed_ = 0;
  std::uint64_t framesKept_ = 0;
  std::vector<std::uint8_t> shown_;     // the picture after the frames written so far
  std::vector<std::uint8_t> pending_;   // the newest frame, not yet written
  std::vector<std::uint8_t> enlarged_;  // the frame being kept, before it is compared
  std::array<pc::DacColour, pc::kDacEntries> colours_{};
  std::uint64_t pendingSince_ = 0;  // the kept frame number where the pending one starts
  bool hasPending_ = false;
  bool failed_ = false;
  bool lost_ = false;           // a frame could not be made for memory: none from it is written
  bool shortOfMemory_ = false;  // the run was ended for memory; no frame is kept after it
  bool framesWritten_ = false;  // some frame reached the file
  std::string failureReason_;
};

}  // namespace host
