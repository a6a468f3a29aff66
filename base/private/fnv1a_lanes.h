// FNV-1a 64 of eight frames in the eight 64-bit lanes of a 512-bit register (AVX-512 F and DQ:
// vpmullq), or of 16 or 32 in two or four such registers whose steps interleave. Only
// base/fnv1a.h includes it, and calls it only where Fnv1a64InLanes() says the processor has them.
//
// Every step waits for the one before (an xor, then a multiplication), so one register's lanes
// take a multiplication's latency per byte; a second register's independent steps fill the
// multiplier while the first waits, for about the time of one, and four keep it busy.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
#include <immintrin.h>
#define MAZEWALK_FNV1A_LANES 1
#endif

namespace base::lanes {

inline constexpr std::size_t kLanes = 8;
// The bytes of each frame a block takes: eight 64-bit words, one per lane after the transpose.
inline constexpr std::size_t kBlockBytes = 64;

#if MAZEWALK_FNV1A_LANES

inline bool ProcessorHasLanes() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
}

// Every lane kept: the zero-masked forms of the shuffles and shifts, as GCC's header leaves the
// plain ones' merge value undefined and then warns of it.
inline constexpr __mmask8 kAll = 0xFF;

#define MAZEWALK_LANES_TARGET __attribute__((target("avx512f,avx512dq"), always_inline))

// Rows in: row i the 64 bytes of frame i. Columns out: column j holds word j of every frame,
// frame i in lane i.
MAZEWALK_LANES_TARGET inline void Transpose(const __m512i (&rows)[kLanes],
                                            __m512i (&columns)[kLanes]) {
  // Pairs of rows by their even and odd words, in each 128-bit quarter.
  __m512i pairs[kLanes];
#pragma GCC unroll 8
  for (std::size_t i = 0; i < kLanes; i += 2) {
    pairs[i] = _mm512_maskz_unpacklo_epi64(kAll, rows[i], rows[i + 1]);
    pairs[i + 1] = _mm512_maskz_unpackhi_epi64(kAll, rows[i], rows[i + 1]);
  }
  // Four rows' words 0 and 4 (2 and 6, 1 and 5, 3 and 7) together, then all eight rows'.
  const __m512i fours[kLanes] = {
      _mm512_maskz_shuffle_i64x2(kAll, pairs[0], pairs[2], 0x88),
      _mm512_maskz_shuffle_i64x2(kAll, pairs[0], pairs[2], 0xDD),
      _mm512_maskz_shuffle_i64x2(kAll, pairs[1], pairs[3], 0x88),
      _mm512_maskz_shuffle_i64x2(kAll, pairs[1], pairs[3], 0xDD),
      _mm512_maskz_shuffle_i64x2(kAll, pairs[4], pairs[6], 0x88),
      _mm512_maskz_shuffle_i64x2(kAll, pairs[4], pairs[6], 0xDD),
      _mm512_maskz_shuffle_i64x2(kAll, pairs[5], pairs[7], 0x88),
      _mm512_maskz_shuffle_i64x2(kAll, pairs[5], pairs[7], 0xDD),
  };
  columns[0] = _mm512_maskz_shuffle_i64x2(kAll, fours[0], fours[4], 0x88);
  columns[4] = _mm512_maskz_shuffle_i64x2(kAll, fours[0], fours[4], 0xDD);
  columns[2] = _mm512_maskz_shuffle_i64x2(kAll, fours[1], fours[5], 0x88);
  columns[6] = _mm512_maskz_shuffle_i64x2(kAll, fours[1], fours[5], 0xDD);
  columns[1] = _mm512_maskz_shuffle_i64x2(kAll, fours[2], fours[6], 0x88);
  columns[5] = _mm512_maskz_shuffle_i64x2(kAll, fours[2], fours[6], 0xDD);
  columns[3] = _mm512_maskz_shuffle_i64x2(kAll, fours[3], fours[7], 0x88);
  columns[7] = _mm512_maskz_shuffle_i64x2(kAll, fours[3], fours[7], 0xDD);
}

// The eight steps of one word per lane, little-endian: byte k is bits 8k ... 8k + 7. The xor
// of a byte is one ternary logic op, hash ^ (word >> 8k & 0xFF) (0x78: A ^ (B & C)); the last
// byte needs no mask.
template <std::size_t Chains>
MAZEWALK_LANES_TARGET inline void StepWord(__m512i (&hashes)[Chains],
                                           const __m512i (&words)[Chains], __m512i prime,
                                           __m512i lowByte) {
#pragma GCC unroll 8
  for (unsigned k = 0; k < 7; ++k) {
#pragma GCC unroll 8
    for (std::size_t c = 0; c < Chains; ++c) {
      const __m512i shifted = k == 0 ? words[c] : _mm512_maskz_srli_epi64(kAll, words[c], 8 * k);
      hashes[c] =
          _mm512_mullo_epi64(_mm512_ternarylogic_epi64(hashes[c], shifted, lowByte, 0x78), prime);
    }
  }
#pragma GCC unroll 8
  for (std::size_t c = 0; c < Chains; ++c) {
    hashes[c] = _mm512_mullo_epi64(
        _mm512_xor_si512(hashes[c], _mm512_maskz_srli_epi64(kAll, words[c], 56)), prime);
  }
}

// The hashes, from `basis` and `prime`, of the first `blocks` * kBlockBytes bytes of each of
// the 8 * Chains frames into `hashes`, frame f's at f.
template <std::size_t Chains>
__attribute__((target("avx512f,avx512dq"))) inline void HashBlocks(
    const std::uint8_t* const* frames, std::size_t blocks, std::uint64_t basis,
    std::uint64_t primeValue, std::uint64_t* hashes) {
  __m512i state[Chains];
#pragma GCC unroll 8
  for (__m512i& chain : state) chain = _mm512_set1_epi64(static_cast<long long>(basis));
  const __m512i prime = _mm512_set1_epi64(static_cast<long long>(primeValue));
  const __m512i lowByte = _mm512_set1_epi64(0xFF);
  for (std::size_t block = 0; block < blocks; ++block) {
    const std::size_t at = block * kBlockBytes;
    // The block's words by word and chain, kept in memory rather than registers: the steps
    // read them one at a time, and the registers hold the hashes.
    alignas(64) __m512i words[kLanes][Chains];
#pragma GCC unroll 8
    for (std::size_t c = 0; c < Chains; ++c) {
      __m512i rows[kLanes];
#pragma GCC unroll 8
      for (std::size_t i = 0; i < kLanes; ++i) {
        rows[i] = _mm512_loadu_si512(frames[c * kLanes + i] + at);
      }
      __m512i columns[kLanes];
      Transpose(rows, columns);
#pragma GCC unroll 8
      for (std::size_t word = 0; word < kLanes; ++word) words[word][c] = columns[word];
    }
#pragma GCC unroll 8
    for (std::size_t word = 0; word < kLanes; ++word) {
      StepWord<Chains>(state, words[word], prime, lowByte);
    }
  }
#pragma GCC unroll 8
  for (std::size_t c = 0; c < Chains; ++c) _mm512_storeu_si512(hashes + c * kLanes, state[c]);
}

#undef MAZEWALK_LANES_TARGET

#else

inline bool ProcessorHasLanes() {
  return false;
}

// Never called where ProcessorHasLanes() is false; one frame after another, all the same.
template <std::size_t Chains>
inline void HashBlocks(const std::uint8_t* const* frames, std::size_t blocks, std::uint64_t basis,
                       std::uint64_t prime, std::uint64_t* hashes) {
  for (std::size_t frame = 0; frame < Chains * kLanes; ++frame) {
    std::uint64_t hash = basis;
    for (std::size_t at = 0; at < blocks * kBlockBytes; ++at)
      hash = (hash ^ frames[frame][at]) * prime;
    hashes[frame] = hash;
  }
}

#endif

}  // namespace base::lanes
