// Sine and cosine by the octant method, written once for any extended arithmetic: the x87's own
// long double and the software format run the same steps, so the differential checker can
// hold the two against each other. The reduction and the tangent are integer arithmetic; only
// the last steps (the squares, their sum, the root and the quotient) round in the format.
#pragma once

#include <cstdint>

#include "runtime/extended_bits.h"
#include "runtime/run_time_error.h"
#include "runtime/soft_extended.h"

namespace runtime::detail {

// The fields an extended arithmetic needs here: its bit pattern both ways and its square root.
template <typename Extended>
struct ExtendedOperations;

template <>
struct ExtendedOperations<SoftExtended> {
  static ExtendedBits Bits(SoftExtended value) { return value.Bits(); }
  static SoftExtended FromBits(ExtendedBits bits) { return SoftExtended::FromBits(bits); }
  static SoftExtended SquareRoot(SoftExtended value) { return value.SquareRoot(); }
};

#if MAZEWALK_HAS_X87_EXTENDED
template <>
struct ExtendedOperations<long double> {
  static ExtendedBits Bits(long double value) { return BitsOf(value); }
  static long double FromBits(ExtendedBits bits) { return X87FromBits(bits); }
  static long double SquareRoot(long double value) { return __builtin_sqrtl(value); }
};
#endif

// The octant q mod 8 and the reduced angle theta in [0, C] (0 is all zero bits).
struct ReducedAngle {
  unsigned octant;
  ExtendedBits theta;
};

// C = pi/4 rounded to 64 bits; q = floor(a / C) and r = a - q C exactly; theta = r in even
// octants, C - r in odd ones. `magnitude` is positive, normal and at most 2^31.
ReducedAngle ReduceByQuarterPi(ExtendedBits magnitude);

// tan theta for 0 <= theta <= C, rounded once to extended, to nearest.
ExtendedBits TangentOfReducedAngle(ExtendedBits theta);

// The octant of `magnitude` and the tangent of its reduced angle: the two steps above, which
// depend on the magnitude alone. A pass asks for the sine and the cosine of one angle up to
// four times (the step and the camera), so the last magnitude's result is kept (per thread).
struct ReducedTangent {
  unsigned octant;
  ExtendedBits tangent;
};
ReducedTangent ReduceAndTakeTangent(ExtendedBits magnitude);

enum class Trigonometric { Sine, Cosine };

// |x| above 2^31 (or a NaN) is "Illegal function call"; zero and subnormals give x and 1.
// Otherwise the tangent pair (Y, X) = (tan theta, 1) and N / sqrt(X^2 + Y^2), with the
// numerator and the signs chosen by the octant.
template <typename Extended>
Extended SineOrCosine(Extended x, Trigonometric function) {
  using Operations = ExtendedOperations<Extended>;
  const ExtendedBits bits = Operations::Bits(x);
  const ExtendedBits magnitude{static_cast<std::uint16_t>(bits.signAndExponent & kExponentMask),
                               bits.significand};
  if (!(Operations::FromBits(magnitude) <= Extended(std::int64_t{1} << 31))) {
    ReportRunTimeError(ErrorNumber::IllegalFunctionCall);
  }
  const bool sine = function == Trigonometric::Sine;
  if (magnitude.signAndExponent == 0) return sine ? x : Extended(1);  // zero or subnormal
  const ReducedTangent reduced = ReduceAndTakeTangent(magnitude);
  const Extended y = Operations::FromBits(reduced.tangent);
  const Extended one = 1;
  const unsigned o = reduced.octant;
  // Octants 0, 3, 4, 7 take the sine from Y and the cosine from X; the others the other way.
  const bool sineFromY = o == 0 || o == 3 || o == 4 || o == 7;
  const Extended numerator = sine == sineFromY ? y : one;
  Extended result = numerator / Operations::SquareRoot(one * one + y * y);
  const bool negative = sine ? o >= 4 : (o >= 2 && o <= 5);
  if (negative) result = -result;
  if (sine && (bits.signAndExponent & kSignBit) != 0) result = -result;
  return result;
}

}  // namespace runtime::detail
