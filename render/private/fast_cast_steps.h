// The guarded steps of the fast cast, each giving what the extended reference gives or
// reporting that it cannot promise to (false: the column goes to the reference). Internal to
// render/; in a header so that they inline into the cast and their guards can be tested on
// values made to trip them.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "render/private/fast_numeric.h"
#include "render/render_constants.h"
#include "runtime/numeric.h"

namespace render::cast_detail {

// float32's normal range, where a double's 29 lowest significand bits are exactly the bits
// that the float32 store drops.
inline constexpr double kSmallestNormalFloat32 = 0x1p-126;
inline constexpr double kLargestStoredMagnitude = 0x1p127;
inline constexpr std::uint64_t kDroppedBits = (std::uint64_t{1} << 29) - 1;
inline constexpr std::uint64_t kMidpointBits = std::uint64_t{1} << 28;
// |value| below 2^30 converts to int32 without a range question.
inline constexpr double kLargestConverted = 0x1p30;
// Far beyond the difference of the double and the extended texture coordinate (below
// 2^-46 of the operands' size, see TextureColumn).
inline constexpr double kTextureGuardScale = 0x1p-40;

// The reference rounds an exact value to 64 bits and then to float32; a double result of the
// same exact value is rounded once, to 53 bits. Float32 midpoints are doubles and extended
// values, and rounding is monotone, so both stores give the same float32 unless the double
// lies exactly on a midpoint (then the extended value might lie on either side of it). False:
// the guard fired, or the value is outside float32's normal range. `exact` says that the
// double is the exact value itself: then both paths store that value, midpoint or not.
inline bool StoresAsExtended(double value, bool exact, float& stored) {
  stored = static_cast<float>(value);
  if (value == 0) return true;
  const double magnitude = std::fabs(value);
  if (magnitude < kSmallestNormalFloat32 || magnitude > kLargestStoredMagnitude) return false;
  return exact || (std::bit_cast<std::uint64_t>(value) & kDroppedBits) != kMidpointBits;
}

// a + b in double, and whether it is exact (then the extended sum is the same exact value):
// the rounding error of the sum, found exactly by the two-sum steps, is zero.
inline bool ExactSum(double a, double b, double& sum) {
  sum = a + b;
  const double bPart = sum - a;
  const double aPart = sum - bPart;
  return (a - aPart) + (b - bPart) == 0;
}

// One ray component: c x spread is exact in double (9 + 24 bits), so `base -+ c x spread`
// is one rounding of the exact value in double as in extended; StoresAsExtended decides. The
// sum is often exact (its operands' bits overlap), and often a midpoint then.
inline bool RayComponent(float base, std::int16_t c, float spread, bool subtract,
                         float& component) {
  const double product = double(c) * double(spread);
  double sum = 0;
  const bool exact = ExactSum(double(base), subtract ? -product : product, sum);
  return StoresAsExtended(sum, exact, component);
}

// Every operand is a float32 here, so one float32 division gives what extended-then-float32
// gives (64 >= 2 x 24 + 2: the double rounding is innocuous), except for 2048 - fraction,
// which is not a float32: it is formed exactly in double and divided there once.
inline bool FirstBoundaryDistance(float component, float fraction, float& distance, float& step) {
  if (component < kNearZeroNegative) {
    distance = -fraction / component;
    step = -kUnitsPerCell / component;
    return true;
  }
  if (component > kNearZeroPositive) {
    double numerator = 0;
    if (!ExactSum(double(kUnitsPerCell), -double(fraction), numerator)) return false;
    step = kUnitsPerCell / component;
    return StoresAsExtended(numerator / double(component), false, distance);
  }
  distance = kNoCrossingDistance;  // the step keeps its stale value, never used
  return true;
}

// ((x + y) + (rx + ry) / invDepth) x 32, rounded: both sums of float32 pairs are exact (the
// caller has checked the position x + y, the same for every column; rx + ry is checked here);
// the quotient and the outer sum are rounded to 53 bits here, to 64 bits in the reference, so
// the two results differ by under 2^-50 of the operands' size. Guard: a double result within a
// generous multiple of that of a half-integer.
inline bool TextureColumn(double position, float rx, float ry, float invDepth, std::int16_t& texU) {
  double ray = 0;
  if (!ExactSum(double(rx), double(ry), ray)) return false;
  const double alongRay = ray / double(invDepth);
  const double scaled = (position + alongRay) * kTexelsPerCell;
  if (!(std::fabs(scaled) < kLargestConverted)) return false;
  const std::int32_t rounded = RoundDoubleToInt32(scaled);
  const double apart = std::fabs(scaled - double(rounded));  // exact
  const double margin =
      (std::fabs(position) + std::fabs(alongRay)) * kTexelsPerCell * kTextureGuardScale;
  texU = static_cast<std::int16_t>(rounded & kTexelMask);
  return std::fabs(apart - 0.5) > margin;
}

// 99 - floor(eye x invDepth) and floor(eye x invDepth) + 102: the eye is an int16, and an int16
// times a float32 is exact in double (16 + 24 bits), so the floors are the exact ones.
inline bool WallEdge(double eye, float invDepth, std::int32_t sign, std::int32_t offset,
                     std::int16_t& edge) {
  const double product = eye * double(invDepth);
  if (!(std::fabs(product) < kLargestConverted)) return false;
  const std::int32_t value = sign * FloorDoubleToInt32(product) + offset;
  edge = static_cast<std::int16_t>(value);
  return value == edge;
}

}  // namespace render::cast_detail
