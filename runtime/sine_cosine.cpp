#include "runtime/sine_cosine.h"

#include <array>
#include <bit>
#include <cstddef>

namespace runtime::detail {

namespace {

// C = pi/4 rounded to 64 significant bits: kQuarterPiSignificand x 2^-64, 1.254e-20 above pi/4.
constexpr std::uint64_t kQuarterPiSignificand = 0xC90FDAA22168C235ULL;

// --- the tangent of the reduced angle, in 128-bit fixed point --------------------------------
//
// tan t = t S(u) / K(u) with u = t^2, S(u) = sin t / t and K(u) = cos t, both summed as Taylor
// series in unsigned 128-bit fixed point. Every step truncates, so each value is a little low:
// S and K are within 2^-121 of the truth, their quotient within 2^-119 relative, and the 191-bit
// product t S / K within 2^-118 relative, 2^-54 units in the last place of the 64-bit result.
// Rounding that product to nearest gives the correctly rounded tangent unless the tangent lies
// within 2^-54 units of a midpoint between two extended values; no float32 argument of sine or
// cosine (every one the program can pass) reduces to such an angle.

// floor(a b / 2^128), exactly.
Unsigned128 MultiplyHigh(Unsigned128 a, Unsigned128 b) {
  const auto a1 = static_cast<std::uint64_t>(a >> 64);
  const auto a0 = static_cast<std::uint64_t>(a);
  const auto b1 = static_cast<std::uint64_t>(b >> 64);
  const auto b0 = static_cast<std::uint64_t>(b);
  const Unsigned128 low = static_cast<Unsigned128>(a0) * b0;
  const Unsigned128 crossA = static_cast<Unsigned128>(a1) * b0;
  const Unsigned128 crossB = static_cast<Unsigned128>(a0) * b1;
  const Unsigned128 middle =
      (low >> 64) + static_cast<std::uint64_t>(crossA) + static_cast<std::uint64_t>(crossB);
  return static_cast<Unsigned128>(a1) * b1 + (crossA >> 64) + (crossB >> 64) + (middle >> 64);
}

// Seventeen terms of each series: the first term left out is below 2^-139 for u < C^2 < 0.62.
constexpr int kSeriesTerms = 17;
constexpr Unsigned128 kFixedOne = static_cast<Unsigned128>(1) << 127;  // 1 in units of 2^-127

// 1/(2n+1)! for the sine series (first = 1) or 1/(2n)! for the cosine series (first = 0), in
// units of 2^-127, each truncated: at most 2 units low.
constexpr std::array<Unsigned128, kSeriesTerms> FactorialReciprocals(unsigned first) {
  std::array<Unsigned128, kSeriesTerms> coefficients{};
  Unsigned128 coefficient = kFixedOne;
  coefficients[0] = coefficient;
  for (unsigned n = 1; n < kSeriesTerms; ++n) {
    const unsigned k = 2 * n + first;
    coefficient /= static_cast<Unsigned128>(k - 1) * k;
    coefficients[n] = coefficient;
  }
  return coefficients;
}
constexpr auto kSineCoefficients = FactorialReciprocals(1);
constexpr auto kCosineCoefficients = FactorialReciprocals(0);

// sum over n of (-u)^n c_n by Horner's rule, u in units of 2^-128 and the result in units of
// 2^-127. Every partial sum c_n - u h lies in (0, c_n], so unsigned arithmetic never wraps.
Unsigned128 AlternatingSeries(Unsigned128 u,
                              const std::array<Unsigned128, kSeriesTerms>& coefficients) {
  Unsigned128 sum = coefficients[kSeriesTerms - 1];
  for (int n = kSeriesTerms - 2; n >= 0; --n) {
    sum = coefficients[static_cast<std::size_t>(n)] - MultiplyHigh(u, sum);
  }
  return sum;
}

// floor(2^126 dividend / divisor) by restoring division, one quotient bit a step; the
// quotient is below 2^127 because dividend < 2 divisor.
Unsigned128 FixedQuotient(Unsigned128 dividend, Unsigned128 divisor) {
  Unsigned128 quotient = 0;
  Unsigned128 remainder = dividend;
  for (int bit = 0; bit < 127; ++bit) {
    quotient <<= 1;
    if (remainder >= divisor) {
      remainder -= divisor;
      quotient |= 1;
    }
    remainder <<= 1;  // below 2 divisor <= 2^128
  }
  return quotient;
}

// A positive value significand x 2^exponent with the significand's top bit set.
struct ScaledValue {
  std::uint64_t significand;
  int exponent;
};

// Rounds wide x 2^exponent (wide in [2^125, 2^127), sticky nonzero when bits below it were
// dropped) to a 64-bit significand, to nearest with ties to even.
ScaledValue RoundWide(Unsigned128 wide, bool sticky, int exponent) {
  const int dropped = (wide >> 126) != 0 ? 63 : 62;
  const Unsigned128 half = static_cast<Unsigned128>(1) << (dropped - 1);
  const Unsigned128 rest = wide & ((half << 1) - 1);
  std::uint64_t significand = static_cast<std::uint64_t>(wide >> dropped);
  exponent += dropped;
  if (rest > half || (rest == half && (sticky || (significand & 1) != 0))) {
    if (++significand == 0) {  // carried out of the top bit: exactly 2^64
      significand = std::uint64_t{1} << 63;
      ++exponent;
    }
  }
  return {significand, exponent};
}

// tan t rounded to nearest, for 0 < t <= C. Below 2^-33 the tangent t + t^3/3 + ... is within
// a quarter unit of t, so t itself is the rounded tangent.
ScaledValue RoundedTangent(ScaledValue angle) {
  const int binaryExponent = angle.exponent + 63;  // t in [2^binaryExponent, 2^(binaryExponent+1))
  if (binaryExponent < -33) return angle;
  // u = t^2 in units of 2^-128: the shift is 0 ... 64 for exponents -96 ... -64.
  const Unsigned128 square = static_cast<Unsigned128>(angle.significand) * angle.significand;
  const Unsigned128 u = square >> (-2 * angle.exponent - 128);
  const Unsigned128 sineOverAngle = AlternatingSeries(u, kSineCoefficients);
  const Unsigned128 cosine = AlternatingSeries(u, kCosineCoefficients);
  const Unsigned128 ratio = FixedQuotient(sineOverAngle, cosine);  // tan t / t, units 2^-126
  // The 191-bit product significand x ratio, as its top 127 bits and a sticky low word.
  const Unsigned128 lowProduct =
      static_cast<Unsigned128>(angle.significand) * static_cast<std::uint64_t>(ratio);
  const Unsigned128 highProduct =
      static_cast<Unsigned128>(angle.significand) * static_cast<std::uint64_t>(ratio >> 64) +
      (lowProduct >> 64);
  const bool sticky = static_cast<std::uint64_t>(lowProduct) != 0;
  return RoundWide(highProduct, sticky, angle.exponent + 64 - 126);
}

}  // namespace

// q = floor(a / C), r = a - q C, exactly. Every a >= 1/2 is a multiple of 2^-64 and so is q C,
// which makes r (< C < 1) a 64-bit multiple of 2^-64: exact in the extended format, as is C - r.
ReducedAngle ReduceByQuarterPi(ExtendedBits magnitude) {
  const int exponent = (magnitude.signAndExponent & kExponentMask) - kExponentBias - 63;
  if (exponent < -64) return {0, magnitude};  // below 1/2, so below C: q = 0
  // a x 2^64 is below 2^95 for a <= 2^31.
  const Unsigned128 scaled = static_cast<Unsigned128>(magnitude.significand) << (exponent + 64);
  const auto quotient = static_cast<std::uint64_t>(scaled / kQuarterPiSignificand);
  auto remainder = static_cast<std::uint64_t>(scaled % kQuarterPiSignificand);
  const unsigned octant = static_cast<unsigned>(quotient & 7);
  if (octant & 1) remainder = kQuarterPiSignificand - remainder;
  if (remainder == 0) return {octant, {0, 0}};
  const int zeros = std::countl_zero(remainder);
  const auto field = static_cast<std::uint16_t>(-64 - zeros + 63 + kExponentBias);
  return {octant, {field, remainder << zeros}};
}

ExtendedBits TangentOfReducedAngle(ExtendedBits theta) {
  if (theta.significand == 0) return theta;
  const int exponent = (theta.signAndExponent & kExponentMask) - kExponentBias - 63;
  const ScaledValue tangent = RoundedTangent({theta.significand, exponent});
  return {static_cast<std::uint16_t>(tangent.exponent + 63 + kExponentBias), tangent.significand};
}

ReducedTangent ReduceAndTakeTangent(ExtendedBits magnitude) {
  struct Kept {
    ExtendedBits magnitude{0, 0};  // zero is never asked for: SineOrCosine answers it itself
    ReducedTangent result{0, {0, 0}};
  };
  thread_local Kept kept;
  if (magnitude.signAndExponent != kept.magnitude.signAndExponent ||
      magnitude.significand != kept.magnitude.significand) {
    const ReducedAngle reduced = ReduceByQuarterPi(magnitude);
    kept = {magnitude, {reduced.octant, TangentOfReducedAngle(reduced.theta)}};
  }
  return kept.result;
}

}  // namespace runtime::detail
