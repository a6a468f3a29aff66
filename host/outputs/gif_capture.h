// A run's frames as an animated GIF that any browser or image viewer plays: every composed pass
// (or every Nth), its 256 colours exactly as the colour table gives them, timed at the pace,
// and shown at 4:3. The 200 rows are stretched to 240 by nearest row, so every source row
// shows once or twice and no colour is blended; each frame stores only what changed.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/run/hosted_run.h"

namespace host {

inline constexpr int kCaptureWidth = pc::kScreenWidth;
inline constexpr int kCaptureHeight = 240;

// The source row that output row `row` of a 4:3 frame shows.
constexpr int SourceRowOf(int row) {
  return row * pc::kScreenHeight / kCaptureHeight;
}

class GifCapture final : public RunObserver {
 public:
  // The encoders a capture uses by default: one fewer than the processors, at most
  // kMostEncoders.
  static unsigned DefaultEncoders();
  static constexpr unsigned kMostEncoders = 8;

  // Writes to `descriptor`, an output opened for writing, and closes it at the end.
  // `framesPerSecond` > 0 is the pace of the passes; `every` >= 1 keeps every Nth composed
  // pass. A frame takes about 0.6 ms to encode, many passes: the frames are encoded on
  // `encoders` other threads (none: on the program's thread) and written in order.
  GifCapture(int descriptor, double framesPerSecond, std::uint64_t every,
             unsigned encoders = DefaultEncoders());
  // Throws OutputError when the file cannot be created.
  GifCapture(const std::filesystem::path& path, double framesPerSecond, std::uint64_t every,
             unsigned encoders = DefaultEncoders());
  ~GifCapture() override;
  GifCapture(const GifCapture&) = delete;
  GifCapture& operator=(const GifCapture&) = delete;

  void PassComposed(const runtime::PassReport& pass, const pc::DisplayView& display) override;
  // Writes the last frame and closes the file; returns false when some of it was not written.
  bool Close();
  // Why the first failed write failed (the system's reason, or the GIF library's); empty
  // while there was none.
  std::string FailureReason() const { return failureReason_; }
  std::uint64_t FramesKept() const { return framesKept_; }

 private:
  struct Frame;
  static void Encode(Frame& frame);
  void Flush();
  void HandBack(const Frame& frame);
  void WriteBytes(const std::vector<std::uint8_t>& bytes);

  struct File;
  std::unique_ptr<File> file_;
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
  std::string failureReason_;
};

}  // namespace host
