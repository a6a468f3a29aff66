// The FNV-1a hashes of frames a worker has just composed, several at once (a trace's digests,
// RenderSettings::digestFrames). One hash waits for a 64-bit multiplication at every byte; where
// the processor multiplies eight 64-bit lanes at once (AVX-512 DQ), eight frames are hashed in
// one register, each lane exactly the steps of base::Fnv1a64 on its own frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace render {

inline constexpr std::size_t kFramesHashedInLanes = 8;

// Whether this processor and build hash eight frames at once.
bool HashesFramesInLanes();

// The base::Fnv1a64 of each frame's `size` bytes (a multiple of 8). Only where
// HashesFramesInLanes().
std::array<std::uint64_t, kFramesHashedInLanes> HashFramesInLanes(
    const std::array<const std::uint8_t*, kFramesHashedInLanes>& frames, std::size_t size);

}  // namespace render
