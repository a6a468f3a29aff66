// The FNV-1a hashes of frames a worker has just composed, several at once (a trace's digests,
// RenderSettings::digestFrames). One hash waits for a 64-bit multiplication at every byte; where
// the processor multiplies eight 64-bit lanes at once (AVX-512 DQ), sixteen frames are hashed in
// two interleaved registers, each lane exactly the steps of base::Fnv1a64 on its own frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/fnv1a.h"

namespace render {

// Sixteen, not the most base hashes at once: every frame in flight has a buffer of its own, and
// sixteen to a job already hash at twice the pace of eight.
inline constexpr std::size_t kFramesHashedInLanes = 16;

// Whether this processor and build hash kFramesHashedInLanes frames at once.
bool HashesFramesInLanes();

// The base::Fnv1a64 of each frame's `size` bytes. Only where HashesFramesInLanes().
std::array<std::uint64_t, kFramesHashedInLanes> HashFramesInLanes(
    const std::array<const std::uint8_t*, kFramesHashedInLanes>& frames, std::size_t size);

}  // namespace render
