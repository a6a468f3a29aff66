/*
 * Square root and the int16 operations test their operands first and leave through a run-time
 * error, so the arithmetic after a test sees only accepted values; the random sequence cannot
 * fault and depends only on its previous state.
 */
#include "runtime/numeric.h"

#include "runtime/sine_cosine.h"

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

Real SquareRoot(Real value) {
  // Negative zero is not below zero, so it passes.
  if (value < 0) ReportRunTimeError(ErrorNumber::IllegalFunctionCall);
  return detail::ExtendedOperations<Real>::SquareRoot(value);
}

Real Sine(Real x) {
  return detail::SineOrCosine(x, detail::Trigonometric::Sine);
}
Real Cosine(Real x) {
  return detail::SineOrCosine(x, detail::Trigonometric::Cosine);
}

std::int16_t DivideInt16(std::int16_t dividend, std::int16_t divisor) {
  // The quotient -32768 / -1 is 32768, one past the int16 maximum; the cast would wrap it back to
  // -32768.
  if (divisor == 0 || (dividend == std::numeric_limits<std::int16_t>::min() && divisor == -1)) {
    ReportRunTimeError(ErrorNumber::DivisionByZero);
  }
  return static_cast<std::int16_t>(dividend / divisor);
}

std::int16_t RemainderInt16(std::int16_t dividend, std::int16_t divisor) {
  // The remainder of -32768 by -1 would be 0, which fits, yet it faults just as the division does.
  if (divisor == 0 || (dividend == std::numeric_limits<std::int16_t>::min() && divisor == -1)) {
    ReportRunTimeError(ErrorNumber::DivisionByZero);
  }
  return static_cast<std::int16_t>(dividend % divisor);
}

float RandomSequence::NextRandom() {
  // The product can take 48 bits, of which the mask keeps the low 24: the start state 0x050000
  // steps to 0xB49EC3, returned as about 0.70555.
  state_ =
      static_cast<std::uint32_t>((std::uint64_t{state_} * kMultiplier + kIncrement) & kStateMask);
  return static_cast<float>(state_) / 16777216.0f;  // exact: 24 bits over a power of two
}

}  // namespace runtime
