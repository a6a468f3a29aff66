// What the renderer did (Renderer::Counts), counted by the per-pass dispatch and, for the frames
// in flight, at each frame's showing.
#pragma once

#include <cstdint>

namespace render {

// Which path drew each cast and composition, and how many columns of the fast casts the
// reference cast again: how a test sees that the fast path ran. Counted on the calling thread,
// once a cast or composition (and once a column cast again). A pass whose frame is the one
// shown before it, from the same inputs onto an unchanged display, is shown again without
// a cast or a composition: it counts as a reused frame alone.
struct RenderCounts {
  std::uint64_t fastCasts = 0;
  std::uint64_t referenceCasts = 0;
  std::uint64_t columnsCastAgain = 0;
  std::uint64_t fastCompositions = 0;
  std::uint64_t referenceCompositions = 0;
  std::uint64_t reusedFrames = 0;
};

}  // namespace render
