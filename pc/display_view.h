// The host's read-only view of what the display shows: the 64,000 pixel bytes of display
// memory, the colour table and the video mode. Safe to read on any thread while the program
// rewrites the display: every byte is a relaxed atomic load.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "pc/facts.h"
#include "pc/relaxed_bytes.h"

namespace pc {

// One colour-table entry: three 6-bit intensities.
struct DacColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const DacColour&, const DacColour&) = default;
};

class DisplayView {
 public:
  DisplayView(const std::uint8_t* pixels, const std::uint8_t* colourTable,
              const std::atomic<std::uint8_t>& videoMode)
      : pixels_(pixels), colourTable_(colourTable), videoMode_(videoMode) {}

  std::uint8_t Pixel(std::size_t index) const { return LoadByte(pixels_ + index); }
  void CopyPixels(std::span<std::uint8_t, kDisplayBytes> out) const {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = Pixel(i);
  }
  // For the program's thread between its passes (an observer's call), when nothing writes
  // display memory: a plain copy is then well defined, and runs at memory speed.
  void CopyPixelsHeldStill(std::span<std::uint8_t, kDisplayBytes> out) const {
    std::memcpy(out.data(), pixels_, out.size());
  }
  DacColour Colour(std::uint32_t index) const {
    const std::uint8_t* entry = colourTable_ + (index & 0xFF) * 3;
    return {LoadByte(entry), LoadByte(entry + 1), LoadByte(entry + 2)};
  }
  std::uint8_t VideoMode() const { return videoMode_.load(std::memory_order_relaxed); }
  // The same display with a frame that is not yet in display memory: what display memory will
  // hold once it is put there.
  DisplayView WithPixels(const std::uint8_t* pixels) const {
    return DisplayView(pixels, colourTable_, videoMode_);
  }

 private:
  const std::uint8_t* pixels_;
  const std::uint8_t* colourTable_;
  const std::atomic<std::uint8_t>& videoMode_;
};

}  // namespace pc
