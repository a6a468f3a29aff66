#include "render/private/frame_hash.h"

#include <cstring>

#include "base/fnv1a.h"

#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
#include <immintrin.h>
#define MAZEWALK_LANE_HASH 1
#endif

namespace render {

#if MAZEWALK_LANE_HASH

bool HashesFramesInLanes() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
}

// Lane i holds frame i's hash. Each step takes the next eight bytes of every frame as one
// 64-bit word per lane (little-endian: byte k is bits 8k ... 8k + 7), and for k = 0 ... 7
// xors byte k into the lane and multiplies by the prime, modulo 2^64 as the scalar step does.
__attribute__((target("avx512f,avx512dq"))) std::array<std::uint64_t, kFramesHashedInLanes>
HashFramesInLanes(const std::array<const std::uint8_t*, kFramesHashedInLanes>& frames,
                  std::size_t size) {
  __m512i hashes = _mm512_set1_epi64(static_cast<long long>(base::kFnvOffsetBasis));
  const __m512i prime = _mm512_set1_epi64(static_cast<long long>(base::kFnvPrime));
  const __m512i lowByte = _mm512_set1_epi64(0xFF);
  constexpr __mmask8 kAllLanes = 0xFF;
  for (std::size_t at = 0; at < size; at += 8) {
    alignas(64) std::array<std::uint64_t, kFramesHashedInLanes> words;
    for (std::size_t lane = 0; lane < words.size(); ++lane) {
      std::memcpy(&words[lane], frames[lane] + at, sizeof(std::uint64_t));
    }
    const __m512i bytes = _mm512_load_si512(words.data());
    for (unsigned k = 0; k < 8; ++k) {
      // The zero-masked shift with every lane kept: the plain one's header leaves a value
      // undefined that GCC then warns of.
      const __m512i byte =
          _mm512_and_si512(_mm512_maskz_srli_epi64(kAllLanes, bytes, 8 * k), lowByte);
      hashes = _mm512_mullo_epi64(_mm512_xor_si512(hashes, byte), prime);
    }
  }
  alignas(64) std::array<std::uint64_t, kFramesHashedInLanes> out;
  _mm512_store_si512(out.data(), hashes);
  return out;
}

#else

bool HashesFramesInLanes() {
  return false;
}

std::array<std::uint64_t, kFramesHashedInLanes> HashFramesInLanes(
    const std::array<const std::uint8_t*, kFramesHashedInLanes>& frames, std::size_t size) {
  std::array<std::uint64_t, kFramesHashedInLanes> out{};
  for (std::size_t lane = 0; lane < out.size(); ++lane)
    out[lane] = base::Fnv1a64({frames[lane], size});
  return out;
}

#endif

}  // namespace render
