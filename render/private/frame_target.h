// Where a fast composition puts its words of eight pixels: display memory, through the run-time
// service the program writes it by (the caller has selected its segment), or a frame of its own
// that is shown later (a frame in flight: Renderer::Show).
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/run_time.h"

namespace render {

class FrameTarget {
 public:
  static FrameTarget Display(runtime::RunTime& rt) { return FrameTarget(&rt, nullptr); }
  // 64,000 bytes, row after row.
  static FrameTarget Frame(std::uint8_t* pixels) { return FrameTarget(nullptr, pixels); }

  // `offset` is a multiple of 8 within the frame; byte k of `word` is the pixel at offset + k.
  void Store(std::int32_t offset, std::uint64_t word) const {
    if (pixels_ != nullptr) {
      std::memcpy(pixels_ + offset, &word, sizeof word);  // a frame of our own: nobody reads it
    } else {
      rt_->WriteEightBytesAt(offset, word);
    }
  }

 private:
  FrameTarget(runtime::RunTime* rt, std::uint8_t* pixels) : rt_(rt), pixels_(pixels) {}

  runtime::RunTime* rt_;
  std::uint8_t* pixels_;
};

}  // namespace render
