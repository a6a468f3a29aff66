// FNV-1a with 64 bits, the hash a trace gives each frame, one frame alone or several at once.
// Standard library only: the renderer may hash the frames it composes, the trace the others.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace base {

inline constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325;
inline constexpr std::uint64_t kFnvPrime = 0x100000001b3;

inline std::uint64_t Fnv1a64(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = kFnvOffsetBasis;
  for (const std::uint8_t byte : bytes) {
    hash ^= byte;
    hash *= kFnvPrime;
  }
  return hash;
}

// The hashes of several frames of `size` bytes at once, each the Fnv1a64 of its own bytes. One
// hash's steps each wait for the one before (a multiplication's latency); the steps of several
// independent hashes interleaved keep the multiplier busy, for about the time of one.
inline constexpr std::size_t kFramesHashedTogether = 4;

inline std::array<std::uint64_t, kFramesHashedTogether> Fnv1a64Together(
    const std::array<const std::uint8_t*, kFramesHashedTogether>& frames, std::size_t size) {
  // Four named values, so that they stay in registers rather than an array in memory.
  static_assert(kFramesHashedTogether == 4);
  const std::uint8_t* const a = frames[0];
  const std::uint8_t* const b = frames[1];
  const std::uint8_t* const c = frames[2];
  const std::uint8_t* const d = frames[3];
  std::uint64_t ha = kFnvOffsetBasis, hb = kFnvOffsetBasis, hc = kFnvOffsetBasis,
                hd = kFnvOffsetBasis;
  for (std::size_t at = 0; at < size; ++at) {
    ha = (ha ^ a[at]) * kFnvPrime;
    hb = (hb ^ b[at]) * kFnvPrime;
    hc = (hc ^ c[at]) * kFnvPrime;
    hd = (hd ^ d[at]) * kFnvPrime;
  }
  return {ha, hb, hc, hd};
}

// The Fnv1a64 of each of `frames` (`size` bytes each) into `hashes`, four together while four
// are left and then one by one.
inline void Fnv1a64Each(std::span<const std::uint8_t* const> frames, std::size_t size,
                        std::span<std::uint64_t> hashes) {
  std::size_t done = 0;
  for (; frames.size() - done >= kFramesHashedTogether; done += kFramesHashedTogether) {
    std::array<const std::uint8_t*, kFramesHashedTogether> group;
    std::copy_n(frames.begin() + static_cast<std::ptrdiff_t>(done), group.size(), group.begin());
    const auto together = Fnv1a64Together(group, size);
    std::copy(together.begin(), together.end(), hashes.begin() + static_cast<std::ptrdiff_t>(done));
  }
  for (; done < frames.size(); ++done) hashes[done] = Fnv1a64({frames[done], size});
}

}  // namespace base
