// The numeric model every computation of the program rests on.
//
// Stored reals are float32; every intermediate of real arithmetic is the 80-bit extended format
// (`Real`, 64-bit significand, round to nearest, ties to even) and is rounded to float32 only
// where it is stored (`StoreFloat32`). Integers are int16 unless said otherwise and wrap in two's
// complement. Conversions to integers are always explicit and round ties to even. Faults end the
// run through ReportRunTimeError. Nothing outside this module calls libm rounding or trigonometry.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "runtime/extended_bits.h"
#include "runtime/run_time_error.h"

// The x87's long double is Real where the host has it; MAZEWALK_SOFTWARE_EXTENDED=1 (the
// build option of that name) forces the software format, which is the only one elsewhere.
#ifndef MAZEWALK_SOFTWARE_EXTENDED
#define MAZEWALK_SOFTWARE_EXTENDED (!MAZEWALK_HAS_X87_EXTENDED)
#endif
#if MAZEWALK_SOFTWARE_EXTENDED
#include "runtime/soft_extended.h"
#elif !MAZEWALK_HAS_X87_EXTENDED
#error "long double is not the x87 extended format here: build with MAZEWALK_SOFTWARE_EXTENDED"
#endif

namespace runtime {

#if MAZEWALK_SOFTWARE_EXTENDED
using Real = SoftExtended;
#else
using Real = long double;
static_assert(std::numeric_limits<Real>::digits == 64, "Real must be the 80-bit extended format");
#endif
static_assert(std::numeric_limits<float>::digits == 24, "float must be IEEE single precision");

// A float32 constant given by its bit pattern, so the exact value stays readable next to it.
constexpr float Float32FromBits(std::uint32_t bits) {
  return std::bit_cast<float>(bits);
}

namespace detail {
[[noreturn]] void RaiseOverflow();
[[noreturn]] void RaiseDivisionFault(Real dividend);

// The few operations that differ between the two formats; everything else is written once.
#if MAZEWALK_SOFTWARE_EXTENDED
inline float RoundToFloat32(Real value) {
  return value.ToFloat32();
}
inline std::int64_t NearestInt64(Real value) {
  return value.NearestInteger();
}
inline Real Absolute(Real value) {
  return value.Absolute();
}
inline ExtendedBits Bits(Real value) {
  return value.Bits();
}
inline Real FromBits(ExtendedBits bits) {
  return Real::FromBits(bits);
}
#else
inline float RoundToFloat32(Real value) {
  return static_cast<float>(value);
}
// A single fistp in the default x87 rounding mode; out-of-range values give INT64_MIN.
inline std::int64_t NearestInt64(Real value) {
  return __builtin_llrintl(value);
}
inline Real Absolute(Real value) {
  return __builtin_fabsl(value);
}
inline ExtendedBits Bits(Real value) {
  return BitsOf(value);
}
inline Real FromBits(ExtendedBits bits) {
  return X87FromBits(bits);
}
#endif
}  // namespace detail

// The bit pattern of an extended value, and the value of one: the same in both formats.
inline ExtendedBits BitsOfReal(Real value) {
  return detail::Bits(value);
}
inline Real RealFromBits(ExtendedBits bits) {
  return detail::FromBits(bits);
}

// Rounds an extended intermediate once, to nearest even, where it is stored into a float32.
// A value beyond the largest finite float32 is the fault "Overflow"; underflow passes silently.
inline float StoreFloat32(Real value) {
  const float stored = detail::RoundToFloat32(value);
  if (std::isinf(stored)) detail::RaiseOverflow();
  return stored;
}

// Nearest integer, ties to even; the range is checked after rounding ("Overflow" outside it).
// Out-of-range or huge values round to INT64_MIN, which the range test also rejects.
template <typename Integer>
inline Integer RoundToInteger(Real value) {
  const std::int64_t rounded = detail::NearestInt64(value);
  if (rounded < std::numeric_limits<Integer>::min() ||
      rounded > std::numeric_limits<Integer>::max()) {
    detail::RaiseOverflow();
  }
  return static_cast<Integer>(rounded);
}

inline std::int32_t RoundToInt32(Real value) {
  return RoundToInteger<std::int32_t>(value);
}
inline std::int16_t RoundToInt16(Real value) {
  return RoundToInteger<std::int16_t>(value);
}

// Largest integer not above the value, as a real; exact and never a fault.
#if MAZEWALK_SOFTWARE_EXTENDED
inline Real FloorReal(Real value) {
  return value.Floor();
}
#else
// Adding 2^63 and taking it away again leaves the nearest integer (ties to even): the sum lies
// where the spacing of extended values is exactly 1, and the difference is exact. One less where
// that lies above the value is the floor, the same as floorl gives, without floorl's two loads
// of the x87 control word: their cost depends on where the code lands (the reference cast took
// 16 or 62 us, its own code unchanged). Zeros (with their sign), values beyond 2^63 (integers
// all), infinities and NaN are their own floor.
inline Real FloorReal(Real value) {
  constexpr Real kUnitSpacing = 0x1p63L;
  if (value == 0 || !(detail::Absolute(value) < kUnitSpacing)) return value;
  const Real nearest =
      value > 0 ? (value + kUnitSpacing) - kUnitSpacing : (value - kUnitSpacing) + kUnitSpacing;
  return nearest > value ? nearest - 1 : nearest;
}
#endif

// +1 or -1 by the sign; a zero (of either sign) is returned unchanged.
inline Real SignOf(Real value) {
  if (value == 0) return value;
  return value > 0 ? Real{1} : Real{-1};
}

// Exact absolute value (a sign-bit clear; -0 becomes +0).
inline Real AbsoluteValue(Real value) {
  return detail::Absolute(value);
}

// Real division: a nonzero value over zero is "Division by zero", zero over zero is "Overflow".
inline Real Divide(Real dividend, Real divisor) {
  if (divisor == 0) detail::RaiseDivisionFault(dividend);
  return dividend / divisor;
}

// Correctly rounded square root; a negative argument is "Illegal function call".
Real SquareRoot(Real value);

// Sine and cosine by the octant method: exact reduction by C (pi/4 rounded to 64 bits), a
// tangent pair for the reduced angle, and N / sqrt(X^2 + Y^2). |x| above 2^31 is
// "Illegal function call".
Real Sine(Real x);
Real Cosine(Real x);

// int16 rules: + - * wrap; division truncates toward zero, the remainder takes the dividend's
// sign; a zero divisor or -32768 div -1 is "Division by zero".
constexpr std::int16_t Wrap16(std::int32_t value) {
  return static_cast<std::int16_t>(value);
}
std::int16_t DivideInt16(std::int16_t dividend, std::int16_t divisor);
std::int16_t RemainderInt16(std::int16_t dividend, std::int16_t divisor);

// The run-time random sequence: a 24-bit linear congruential generator.
class RandomSequence {
 public:
  static constexpr std::uint32_t kStartState = 327680;  // 0x050000

  // Advances the state one step and returns it over 2^24: exact, in [0, 1).
  float NextRandom();
  std::uint32_t RandomState() const { return state_; }

 private:
  static constexpr std::uint32_t kMultiplier = 0xFD43FD;
  static constexpr std::uint32_t kIncrement = 0xC39EC3;
  static constexpr std::uint32_t kStateMask = 0xFFFFFF;
  std::uint32_t state_ = kStartState;
};

}  // namespace runtime
