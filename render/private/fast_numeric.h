// The fast paths' conversions of a double to an integer, beside the numeric model's own
// (runtime/numeric.h): nearest with ties to even, and the floor. Their callers' guards keep
// every value within the range they state.
#pragma once

#include <cstdint>

// x86-64 has SSE2 always: the fast steps use its scalar conversions. Elsewhere (WebAssembly,
// arm64) they round with the C++ builtin instead.
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace render {

// Nearest integer, ties to even, of a double of magnitude below 2^31: the conversion of
// runtime::RoundToInt32 for a double instead of an extended value. On x86-64 one cvtsd2si,
// which rounds by the MXCSR; the program leaves it at round to nearest, ties to even, and the
// worker threads take the caller's. Elsewhere the builtin rint rounds by the same mode, and its
// result converts exactly.
inline std::int32_t RoundDoubleToInt32(double value) {
#if defined(__x86_64__)
  return _mm_cvtsd_si32(_mm_set_sd(value));
#else
  return static_cast<std::int32_t>(__builtin_rint(value));
#endif
}

// Largest integer not above a double of magnitude below 2^31.
inline std::int32_t FloorDoubleToInt32(double value) {
  const auto truncated = static_cast<std::int32_t>(value);
  return double(truncated) > value ? truncated - 1 : truncated;
}

}  // namespace render
