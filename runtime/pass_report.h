// What one composed pass shows to the world outside the program: its number, its requests and
// the viewer's stored fields, and the byte it read from the keyboard port.
#pragma once

#include <cstdint>

namespace runtime {

struct PassReport {
  std::uint64_t pass = 0;  // 1 for the first pass
  std::uint8_t port = 0;   // filled in by the services: the byte the pass read
  std::int16_t turn = 0;
  std::int16_t move = 0;
  float x = 0.0f;
  float y = 0.0f;
  float angle = 0.0f;
  std::int16_t bobPhase = 0;
  // The Fnv1a64 of the frame's 64,000 bytes, where whoever composed it was asked for it
  // (RenderSettings::digestFrames) and could give it.
  bool hasDigest = false;
  std::uint64_t digest = 0;
};

}  // namespace runtime
