/*
 * Builds test operands as 80-bit patterns from one seeded 64-bit generator. DrawAny picks a class,
 * Draw follows that class's recipe, and Partner derives a second operand from the first. Recipes
 * rely on WithExponent, which forces a valid exponent and leading bit, and on Nudged, which moves
 * a value by a few representable steps. Each draw advances the shared generator, so a seed repeats
 * a run only while the order and number of draws stay the same.
 */
#include "check/operands.h"

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace check {

namespace {

using runtime::ExtendedBits;
using runtime::kExponentBias;
using runtime::kLeadingBit;
// A position needs 15 exponent bits and 63 fraction bits, 78 in all, more than a 64-bit integer
// holds.
__extension__ typedef unsigned __int128 Unsigned128;

constexpr int kLargestFinite = 0x7FFE;
constexpr std::uint64_t kFractionMask = kLeadingBit - 1;

ExtendedBits FromX87(long double value) {
  return runtime::BitsOf(value);
}

// The position of a non-negative finite value in the ordered list of all of them: subnormals
// first, then each binade, so that one more is the next value up.
Unsigned128 OrderOf(ExtendedBits value) {
  // The leading bit is left out because it would overlap the lowest exponent bit. The largest
  // subnormal has order 2^63 - 1, and one more gives field 1 with fraction 0, the smallest normal.
  const unsigned field = value.signAndExponent & runtime::kExponentMask;
  return (static_cast<Unsigned128>(field) << 63) | (value.significand & kFractionMask);
}

ExtendedBits FromOrder(Unsigned128 order, std::uint16_t sign) {
  const auto field = static_cast<std::uint16_t>(order >> 63);
  const std::uint64_t fraction = static_cast<std::uint64_t>(order) & kFractionMask;
  // Puts back the leading bit that OrderOf dropped, except in field 0, where subnormals lack it.
  return {static_cast<std::uint16_t>(sign | field), field == 0 ? fraction : fraction | kLeadingBit};
}

}  // namespace

std::string_view NameOf(OperandClass operandClass) {
  // Indexed by the enumerator's value, so the names must keep the order of OperandClass.
  constexpr std::array<std::string_view, kOperandClasses> kNames = {
      "random bits",    "moderate",
      "float32 values", "runs of ones and zeros",
      "near 2^k",       "tiny, subnormal",
      "huge",           "int16/int32/int64 limits",
      "float32 limits", "zeros"};
  return kNames[static_cast<std::size_t>(operandClass)];
}

ExtendedBits OperandSource::WithExponent(int field, std::uint64_t significand) {
  const std::uint16_t sign = Coin() ? runtime::kSignBit : 0;
  // Callers may pass a field outside the range: zero or less gives a subnormal, and one too high
  // becomes the largest finite exponent, so this does not return infinity.
  if (field <= 0) return {sign, significand & kFractionMask};
  if (field > kLargestFinite) field = kLargestFinite;
  return {static_cast<std::uint16_t>(sign | field), significand | kLeadingBit};
}

// Alternating runs of ones and zeros of random lengths (1 ... 32 bits).
std::uint64_t OperandSource::RunsSignificand() {
  std::uint64_t significand = 0;
  bool ones = Coin();
  for (int filled = 0; filled < 64;) {
    const int length = 1 + Below(32);
    for (int i = 0; i < length && filled < 64; ++i, ++filled) {
      significand = (significand << 1) | (ones ? 1 : 0);
    }
    ones = !ones;
  }
  return significand;
}

ExtendedBits OperandSource::Nudged(ExtendedBits value, int units) {
  const auto sign = static_cast<std::uint16_t>(value.signAndExponent & runtime::kSignBit);
  const Unsigned128 order = OrderOf(value);
  const Unsigned128 largest = OrderOf({kLargestFinite, ~std::uint64_t{0}});
  Unsigned128 nudged = order;
  if (units < 0) {
    const auto down = static_cast<Unsigned128>(-units);
    // Steps change the magnitude and leave the sign alone. Stopping at zero prevents an unsigned
    // wrap, and the upper limit keeps results finite, so an infinity nudged by 0 becomes the
    // largest finite value.
    nudged = order > down ? order - down : 0;
  } else {
    nudged = order + static_cast<Unsigned128>(units);
    if (nudged > largest) nudged = largest;
  }
  return FromOrder(nudged, sign);
}

ExtendedBits OperandSource::IntegerLimit() {
  // The L suffix matters: 4503599627370496.5 needs 54 significant bits and would lose its half as
  // a double.
  static constexpr std::array<long double, 16> kBases = {
      32767.5L,      32768.5L,      32767.0L,      32768.0L, 2147483647.5L,
      2147483648.5L, 2147483647.0L, 2147483648.0L, 0x1p63L,  0x1p63L - 1024,
      0x1p64L,       0.5L,          1.5L,          2.5L,     4503599627370496.5L,
      1e-300L};
  long double base = kBases[static_cast<std::size_t>(Below(kBases.size()))];
  if (Coin()) base = -base;
  // Neighbours show which way a tie was decided: 2.5 rounds to 2, but one unit above it rounds to
  // 3.
  return Nudged(FromX87(base), Coin() ? 0 : Below(7) - 3);
}

ExtendedBits OperandSource::Float32Limit() {
  const long double halfUnitAboveLargest = static_cast<long double>(FLT_MAX) + 0x1p103L;
  const long double halfway = static_cast<long double>(FLT_MIN) - 0x1p-150L;
  // A random float32, normal or subnormal, and the tie half a unit above it.
  const auto randomBits = static_cast<std::uint32_t>(Bits() & (Coin() ? 0x7F7FFFFF : 0x007FFFFF));
  // The wider mask clears the lowest exponent bit, so the field cannot be all ones and the value
  // is finite. The other mask leaves only subnormals.
  const float randomFloat = std::bit_cast<float>(randomBits);
  // Computed in long double so that half of the smallest step, 2^-150, does not vanish. For
  // FLT_MAX the step is zero and the tie is FLT_MAX itself.
  const long double tie = static_cast<long double>(randomFloat) +
                          (static_cast<long double>(std::nextafter(randomFloat, FLT_MAX)) -
                           static_cast<long double>(randomFloat)) /
                              2;
  const std::array<long double, 12> bases = {
      FLT_MAX,          halfUnitAboveLargest, 0x1p128L, FLT_MIN, FLT_MIN / 2, FLT_TRUE_MIN,
      FLT_TRUE_MIN / 2, 1.5L * FLT_TRUE_MIN,  halfway,  tie,     tie,         tie};
  long double base = bases[static_cast<std::size_t>(Below(bases.size()))];
  if (Coin()) base = -base;
  return Nudged(FromX87(base), Coin() ? 0 : Below(7) - 3);
}

ExtendedBits OperandSource::Draw(OperandClass operandClass) {
  switch (operandClass) {
    case OperandClass::RandomBits: {
      const int field = Below(0x8000);
      // The top field yields only infinities, never NaNs.
      if (field == 0x7FFF)
        return {static_cast<std::uint16_t>(Coin() ? 0xFFFF : 0x7FFF), kLeadingBit};
      return WithExponent(field, Bits());
    }
    case OperandClass::Moderate:
      return WithExponent(kExponentBias - 40 + Below(81), Bits());
    case OperandClass::Float32Value: {
      const auto bits = static_cast<std::uint32_t>(Bits());
      // Clearing bit 30 turns an infinity or NaN into a finite value: 7F800000 becomes 3F800000,
      // which is 1.0.
      const std::uint32_t finite = (bits & 0x7F800000) == 0x7F800000 ? bits & 0xBFFFFFFF : bits;
      return FromX87(static_cast<long double>(std::bit_cast<float>(finite)));
    }
    case OperandClass::Structured: {
      const int field = Coin() ? kExponentBias - 64 + Below(129) : Below(0x7FFF);
      return WithExponent(field, RunsSignificand());
    }
    case OperandClass::NearPowerOfTwo: {
      const auto offset = static_cast<std::uint64_t>(Below(4));
      // Lands 0 to 3 units above a power of two, or 1 to 4 below the next one.
      const std::uint64_t significand = Coin() ? kLeadingBit + offset : ~std::uint64_t{0} - offset;
      return WithExponent(Coin() ? kExponentBias - 64 + Below(129) : 1 + Below(kLargestFinite),
                          significand);
    }
    case OperandClass::Tiny:
      return WithExponent(Below(70), Coin() ? Bits() : RunsSignificand());
    case OperandClass::Huge:
      return WithExponent(kLargestFinite - Below(70), Coin() ? Bits() : RunsSignificand());
    case OperandClass::IntegerLimit:
      return IntegerLimit();
    case OperandClass::Float32Limit:
      return Float32Limit();
    case OperandClass::Zero:
      return {static_cast<std::uint16_t>(Coin() ? runtime::kSignBit : 0), 0};
  }
  return {0, 0};
}

ExtendedBits OperandSource::DrawAny() {
  return Draw(static_cast<OperandClass>(Below(kOperandClasses)));
}

// Half a unit of `first`'s last place (and its neighbours) makes sums that tie; a small nudge
// makes differences that cancel; a shift by about 64 places tests the alignment; an exponent
// that brings a product within 70 places below the normal range tests gradual underflow.
ExtendedBits OperandSource::Partner(ExtendedBits first) {
  const int field = first.signAndExponent & runtime::kExponentMask;
  switch (Below(6)) {
    case 0:
      return Nudged(first, Below(9) - 4);
    case 1:
      return Nudged(WithExponent(field - 64 + Below(3) - 1, kLeadingBit), Below(5) - 2);
    case 2:
      return WithExponent(field - 60 - Below(10), Coin() ? Bits() : RunsSignificand());
    case 3:
      // The fields of the factors add up less one bias. With a first field of 0x2000 and an offset
      // of -10, the partner gets 0x1FF5 and the product's field is about -10, which is subnormal.
      return WithExponent(kExponentBias - field + Below(80) - 70, Bits());
    case 4:
      return WithExponent(field - Below(130), RunsSignificand());
    default:
      return DrawAny();
  }
}

}  // namespace check
