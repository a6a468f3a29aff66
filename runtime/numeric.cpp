#include "runtime/numeric.h"

#include <quadmath.h>

namespace runtime {

namespace detail {

void RaiseOverflow() {
  ReportRunTimeError(ErrorNumber::Overflow);
}

void RaiseDivisionFault(Real dividend) {
  // 0 / 0 is an invalid operation, which this arithmetic mode reports as an overflow.
  ReportRunTimeError(dividend == 0 ? ErrorNumber::Overflow : ErrorNumber::DivisionByZero);
}

}  // namespace detail

Real FloorReal(Real value) {
  return floorl(value);
}

Real SquareRoot(Real value) {
  if (value < 0) ReportRunTimeError(ErrorNumber::IllegalFunctionCall);
  return sqrtl(value);
}

namespace {

// C = pi/4 rounded to 64 significant bits: kQuarterPiSignificand x 2^-64, 1.254e-20 above pi/4.
constexpr std::uint64_t kQuarterPiSignificand = 0xC90FDAA22168C235ULL;
constexpr Real kLargestArgument = 2147483648.0L;       // 2^31
__extension__ typedef unsigned __int128 WideUnsigned;  // a GNU type, wide enough for a x 2^64

struct ReducedAngle {
  unsigned octant;  // q mod 8
  Real theta;       // in [0, C]
};

// q = floor(a / C), r = a - q C, exactly. Every a >= 1/2 is a multiple of 2^-64 and so is q C,
// which makes r (< C < 1) a 64-bit multiple of 2^-64: exact in the extended format, as is C - r.
ReducedAngle Reduce(Real magnitude) {
  int exponent = 0;
  const Real fraction = frexpl(magnitude, &exponent);  // magnitude = fraction x 2^exponent
  if (exponent < 0) return {0, magnitude};             // below 1/2, so below C: q = 0
  const auto significand = static_cast<std::uint64_t>(ldexpl(fraction, 64));
  const WideUnsigned scaled = static_cast<WideUnsigned>(significand) << exponent;
  const auto quotient = static_cast<std::uint64_t>(scaled / kQuarterPiSignificand);
  auto remainder = static_cast<std::uint64_t>(scaled % kQuarterPiSignificand);
  const unsigned octant = static_cast<unsigned>(quotient & 7);
  if (octant & 1) remainder = kQuarterPiSignificand - remainder;
  return {octant, ldexpl(static_cast<Real>(remainder), -64)};
}

// The tangent pair (Y, X) of the reduced angle: X = 1 and Y the tangent rounded once to
// extended from a 113-bit evaluation, well inside the 1.5 units in the last place allowed.
struct TangentPair {
  Real y;
  Real x;
};

TangentPair TangentOf(Real theta) {
  const __float128 tangent = tanq(static_cast<__float128>(theta));
  return {static_cast<Real>(tangent), Real{1}};
}

Real PairMagnitude(Real numerator, const TangentPair& pair) {
  const Real sum = pair.x * pair.x + pair.y * pair.y;
  return numerator / sqrtl(sum);
}

enum class Function { Sine, Cosine };

Real Evaluate(Real x, Function function) {
  const Real magnitude = fabsl(x);
  if (magnitude > kLargestArgument) ReportRunTimeError(ErrorNumber::IllegalFunctionCall);
  if (magnitude < std::numeric_limits<Real>::min()) {  // zero or subnormal
    return function == Function::Sine ? x : Real{1};
  }
  const ReducedAngle reduced = Reduce(magnitude);
  const TangentPair pair = TangentOf(reduced.theta);
  const unsigned o = reduced.octant;
  // Octants 0, 3, 4, 7 take the sine from Y and the cosine from X; the others the other way.
  const bool sineFromY = o == 0 || o == 3 || o == 4 || o == 7;
  const bool numeratorIsY = (function == Function::Sine) == sineFromY;
  Real result = PairMagnitude(numeratorIsY ? pair.y : pair.x, pair);
  const bool negative = function == Function::Sine ? o >= 4 : (o >= 2 && o <= 5);
  if (negative) result = -result;
  if (function == Function::Sine && x < 0) result = -result;
  return result;
}

}  // namespace

Real Sine(Real x) {
  return Evaluate(x, Function::Sine);
}
Real Cosine(Real x) {
  return Evaluate(x, Function::Cosine);
}

std::int16_t DivideInt16(std::int16_t dividend, std::int16_t divisor) {
  if (divisor == 0 || (dividend == std::numeric_limits<std::int16_t>::min() && divisor == -1)) {
    ReportRunTimeError(ErrorNumber::DivisionByZero);
  }
  return static_cast<std::int16_t>(dividend / divisor);
}

std::int16_t RemainderInt16(std::int16_t dividend, std::int16_t divisor) {
  if (divisor == 0 || (dividend == std::numeric_limits<std::int16_t>::min() && divisor == -1)) {
    ReportRunTimeError(ErrorNumber::DivisionByZero);
  }
  return static_cast<std::int16_t>(dividend % divisor);
}

float RandomSequence::NextRandom() {
  state_ =
      static_cast<std::uint32_t>((std::uint64_t{state_} * kMultiplier + kIncrement) & kStateMask);
  return static_cast<float>(state_) / 16777216.0f;  // exact: 24 bits over a power of two
}

}  // namespace runtime
