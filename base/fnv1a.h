// FNV-1a with 64 bits, the hash a trace gives each frame, one frame alone or several at once.
// Standard library only, and the compiler's vector intrinsics where the processor has them
// (picked at run time): the renderer may hash the frames it composes, the trace the others.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/private/fnv1a_lanes.h"

namespace base {

inline constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325;
inline constexpr std::uint64_t kFnvPrime = 0x100000001b3;

// The hash carried on over `bytes` from `hash`, the hash of the bytes before them.
inline std::uint64_t Fnv1a64Continued(std::uint64_t hash, std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) {
    hash ^= byte;
    hash *= kFnvPrime;
  }
  return hash;
}

inline std::uint64_t Fnv1a64(std::span<const std::uint8_t> bytes) {
  return Fnv1a64Continued(kFnvOffsetBasis, bytes);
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

// The most frames hashed at once: four 512-bit registers of eight 64-bit lanes each. Two
// registers' steps interleaved take about the time of one's, four about half as long again
// (the multiplier is then busy); so sixteen frames cost a frame's hash twice as much as eight,
// and 32 about two thirds of sixteen.
inline constexpr std::size_t kMostFramesHashedTogether = 4 * lanes::kLanes;

// Whether this processor hashes frames in the 64-bit lanes of 512-bit registers, eight to a
// register, sixteen in two interleaved (each lane exactly the steps of Fnv1a64 on its frame).
inline bool Fnv1a64InLanes() {
  static const bool inLanes = lanes::ProcessorHasLanes();
  return inLanes;
}

// How many frames this processor hashes together at its fastest: to collect before hashing,
// where the memory for them can be had.
inline std::size_t FramesBestHashedTogether() {
  return Fnv1a64InLanes() ? kMostFramesHashedTogether : kFramesHashedTogether;
}

namespace together {

// The hashes of the first `count` of `frames` (at most Group, at least one) hashed as a group
// of Group: the places past `count` hash the last frame again, and their hashes are dropped.
template <std::size_t Group>
std::array<const std::uint8_t*, Group> Padded(const std::uint8_t* const* frames,
                                              std::size_t count) {
  std::array<const std::uint8_t*, Group> group;
  std::copy_n(frames, count, group.begin());
  std::fill(group.begin() + static_cast<std::ptrdiff_t>(count), group.end(), frames[count - 1]);
  return group;
}

// Not inlined: the kernel is a long loop, and GCC, seeing a caller's array of sixteen, warns of
// the group of 32 it never takes.
template <std::size_t Chains>
[[gnu::noinline]] void InLanes(const std::uint8_t* const* frames, std::size_t count,
                               std::size_t size, std::uint64_t* hashes) {
  const auto group = Padded<Chains * lanes::kLanes>(frames, count);
  std::array<std::uint64_t, Chains * lanes::kLanes> laneHashes;
  const std::size_t blocks = size / lanes::kBlockBytes;
  lanes::HashBlocks<Chains>(group.data(), blocks, kFnvOffsetBasis, kFnvPrime, laneHashes.data());
  // The bytes after the last whole block, one frame at a time.
  const std::size_t tail = blocks * lanes::kBlockBytes;
  for (std::size_t i = 0; i < count; ++i) {
    hashes[i] = Fnv1a64Continued(laneHashes[i], {frames[i] + tail, size - tail});
  }
}

inline void Interleaved(const std::uint8_t* const* frames, std::size_t count, std::size_t size,
                        std::uint64_t* hashes) {
  const auto hashed = Fnv1a64Together(Padded<kFramesHashedTogether>(frames, count), size);
  std::copy_n(hashed.begin(), count, hashes);
}

}  // namespace together

// The Fnv1a64 of each of `frames` (`size` bytes each) into `hashes`, the widest way the
// processor has for what is left: 32 in four registers' lanes while more than sixteen are, 16 in
// two while more than eight, eight in one while more than four, four interleaved while more
// than one, and the last alone. A part group costs about the time of a whole one.
inline void Fnv1a64Each(std::span<const std::uint8_t* const> frames, std::size_t size,
                        std::span<std::uint64_t> hashes) {
  const bool inLanes = Fnv1a64InLanes();
  std::size_t done = 0;
  while (done < frames.size()) {
    const std::size_t left = frames.size() - done;
    const std::uint8_t* const* const next = frames.data() + done;
    std::uint64_t* const out = hashes.data() + done;
    std::size_t count;
    if (inLanes && left > 2 * lanes::kLanes) {
      count = std::min(left, 4 * lanes::kLanes);
      together::InLanes<4>(next, count, size, out);
    } else if (inLanes && left > lanes::kLanes) {
      count = left;
      together::InLanes<2>(next, count, size, out);
    } else if (inLanes && left > kFramesHashedTogether) {
      count = left;
      together::InLanes<1>(next, count, size, out);
    } else if (left > 1) {
      count = std::min(left, kFramesHashedTogether);
      together::Interleaved(next, count, size, out);
    } else {
      count = 1;
      *out = Fnv1a64({*next, size});
    }
    done += count;
  }
}

}  // namespace base
