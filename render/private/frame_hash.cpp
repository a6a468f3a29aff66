/*
 * Fixes base's grouped FNV-1a hashing to batches of exactly kFramesHashedInLanes frames.
 */
#include "render/private/frame_hash.h"

namespace render {

bool HashesFramesInLanes() {
  return base::Fnv1a64InLanes();
}

std::array<std::uint64_t, kFramesHashedInLanes> HashFramesInLanes(
    const std::array<const std::uint8_t*, kFramesHashedInLanes>& frames, std::size_t size) {
  // Left uninitialised: the call below writes one hash per frame.
  std::array<std::uint64_t, kFramesHashedInLanes> hashes;
  base::Fnv1a64Each(frames, size, hashes);
  return hashes;
}

}  // namespace render
