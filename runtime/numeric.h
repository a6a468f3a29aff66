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
#include <cstring>
#include <limits>

#include "runtime/run_time_error.h"

namespace runtime {

using Real = long double;
static_assert(std::numeric_limits<Real>::digits == 64, "Real must be the 80-bit extended format");
static_assert(std::numeric_limits<float>::digits == 24, "float must be IEEE single precision");

// A float32 constant given by its bit pattern, so the exact value stays readable next to it.
constexpr float Float32FromBits(std::uint32_t bits) {
  return std::bit_cast<float>(bits);
}
constexpr std::uint32_t BitsOfFloat32(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

// The extended format's fields: the sign with the 15-bit biased exponent, and the 64-bit
// significand with its explicit leading bit. A normal value is
// significand x 2^(exponent - kExponentBias - 63).
struct ExtendedBits {
  std::uint16_t signAndExponent;
  std::uint64_t significand;
};
inline constexpr int kExponentBias = 16383;

inline ExtendedBits BitsOfReal(Real value) {
  ExtendedBits bits{};
  std::memcpy(&bits.significand, &value, sizeof bits.significand);
  std::memcpy(&bits.signAndExponent, reinterpret_cast<const unsigned char*>(&value) + 8,
              sizeof bits.signAndExponent);
  return bits;
}

inline Real RealFromBits(ExtendedBits bits) {
  Real value = 0;
  std::memcpy(&value, &bits.significand, sizeof bits.significand);
  std::memcpy(reinterpret_cast<unsigned char*>(&value) + 8, &bits.signAndExponent,
              sizeof bits.signAndExponent);
  return value;
}

namespace detail {
[[noreturn]] void RaiseOverflow();
[[noreturn]] void RaiseDivisionFault(Real dividend);
}  // namespace detail

// Rounds an extended intermediate once, to nearest even, where it is stored into a float32.
// A value beyond the largest finite float32 is the fault "Overflow"; underflow passes silently.
inline float StoreFloat32(Real value) {
  const float stored = static_cast<float>(value);
  if (std::isinf(stored)) detail::RaiseOverflow();
  return stored;
}

// Nearest integer, ties to even; the range is checked after rounding ("Overflow" outside it).
// llrintl is a single fistp in the default x87 rounding mode; out-of-range or huge values give
// INT64_MIN, which the range test also rejects.
template <typename Integer>
inline Integer RoundToInteger(Real value) {
  const long long rounded = __builtin_llrintl(value);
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
Real FloorReal(Real value);

// +1 or -1 by the sign; a zero (of either sign) is returned unchanged.
inline Real SignOf(Real value) {
  if (value == 0) return value;
  return value > 0 ? Real{1} : Real{-1};
}

// Exact absolute value (a sign-bit clear; -0 becomes +0).
inline Real AbsoluteValue(Real value) {
  return std::fabs(value);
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
