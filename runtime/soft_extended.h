// The x87 80-bit extended format in software: 64-bit significand with an explicit leading bit,
// 15-bit exponent, round to nearest with ties to even, gradual underflow, and the x87's masked
// responses (overflow to infinity, the default NaN for an invalid operation). Only 64- and
// 128-bit integer arithmetic is used, so it gives the x87's results bit for bit on any host.
//
// The common case (normal operands with a normal result) is inline below; zeros, subnormals,
// infinities, NaNs and results outside the normal range take the general paths in the .cpp.
// Nothing here allocates or throws.
#pragma once

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <type_traits>

#include "runtime/extended_bits.h"

// The hot paths are forced inline: in a pixel loop a call costs more than the arithmetic.
#define MAZEWALK_FAST_PATH [[gnu::always_inline]] inline

namespace runtime {

__extension__ typedef unsigned __int128 Unsigned128;  // a GNU type, in GCC and Clang alike
__extension__ typedef __int128 Signed128;

class SoftExtended {
 public:
  constexpr SoftExtended() = default;  // +0
  // Exact, as on the x87: every float, double and integer of up to 64 bits is an extended value.
  [[gnu::always_inline]] constexpr SoftExtended(float value) : SoftExtended(FromFloat(value)) {}
  constexpr SoftExtended(double value) : SoftExtended(FromDouble(value)) {}
  template <std::integral Integer>
  constexpr SoftExtended(Integer value) : SoftExtended(FromInteger(value)) {}

  // Rounded to nearest as the x87's stores are (no fault here; StoreFloat32 adds that).
  explicit constexpr operator float() const { return ToFloat32(); }
  explicit operator double() const { return ToDouble(); }
  // Truncated toward zero, as C++ converts a long double to an integer (defined only where the
  // integer holds the result; the program's own conversions are RoundToInt16 and RoundToInt32).
  template <std::integral Integer>
  explicit constexpr operator Integer() const {
    return static_cast<Integer>(TruncatedInteger());
  }

  static constexpr SoftExtended FromBits(ExtendedBits bits) {
    return SoftExtended(bits.signAndExponent, bits.significand);
  }
  constexpr ExtendedBits Bits() const { return {signAndExponent_, significand_}; }

  friend constexpr SoftExtended operator-(SoftExtended value) {
    value.signAndExponent_ ^= kSignBit;
    return value;
  }
  [[gnu::always_inline]] friend constexpr SoftExtended operator+(SoftExtended a, SoftExtended b) {
    return Add(a, b, 0);
  }
  [[gnu::always_inline]] friend constexpr SoftExtended operator-(SoftExtended a, SoftExtended b) {
    return Add(a, b, kSignBit);
  }
  [[gnu::always_inline]] friend constexpr SoftExtended operator*(SoftExtended a, SoftExtended b) {
    return Multiply(a, b);
  }
  friend SoftExtended operator/(SoftExtended a, SoftExtended b) { return DivideGeneral(a, b); }
  SoftExtended& operator+=(SoftExtended other) { return *this = *this + other; }
  SoftExtended& operator-=(SoftExtended other) { return *this = *this - other; }
  SoftExtended& operator*=(SoftExtended other) { return *this = *this * other; }
  SoftExtended& operator/=(SoftExtended other) { return *this = *this / other; }

  // Exact comparisons: -0 equals +0, a NaN is unordered with everything.
  friend constexpr bool operator==(SoftExtended a, SoftExtended b) {
    return !a.IsNaN() && !b.IsNaN() && a.OrderKey() == b.OrderKey();
  }
  friend constexpr std::partial_ordering operator<=>(SoftExtended a, SoftExtended b) {
    if (a.IsNaN() || b.IsNaN()) return std::partial_ordering::unordered;
    return a.OrderKey() <=> b.OrderKey();
  }

  constexpr bool IsNegative() const { return (signAndExponent_ & kSignBit) != 0; }
  constexpr bool IsNaN() const { return Exponent() == kExponentMask && (significand_ << 1) != 0; }
  constexpr SoftExtended Absolute() const {
    return SoftExtended(signAndExponent_ & kExponentMask, significand_);
  }

  // The nearest integer, ties to even, as the x87's 64-bit integer store: a value outside the
  // int64 range, an infinity or a NaN gives the integer indefinite, INT64_MIN.
  constexpr std::int64_t NearestInteger() const;
  // Toward zero; beyond the int64 range INT64_MIN, as the x87's truncating store gives.
  constexpr std::int64_t TruncatedInteger() const {
    const int shift = kExponentBias + 63 - Exponent();
    if (shift <= 0) return INT64_MIN;
    if (shift > 63) return 0;
    const std::uint64_t whole = significand_ >> shift;
    return static_cast<std::int64_t>(IsNegative() ? 0 - whole : whole);
  }
  // Rounded once to float32, to nearest even, with float32 subnormals; beyond the largest
  // finite float32 it is an infinity, as the x87's store gives with overflow masked.
  constexpr float ToFloat32() const;
  double ToDouble() const;          // the same, to double
  SoftExtended Floor() const;       // the largest integer not above, exact
  SoftExtended SquareRoot() const;  // correctly rounded; the default NaN below zero

 private:
  static constexpr std::uint16_t kLargestNormalExponent = 0x7FFE;

  constexpr SoftExtended(std::uint16_t signAndExponent, std::uint64_t significand)
      : significand_(significand), signAndExponent_(signAndExponent) {}

  constexpr std::uint16_t Exponent() const { return signAndExponent_ & kExponentMask; }
  static constexpr bool IsNormalExponent(int exponent) {
    return exponent >= 1 && exponent <= kLargestNormalExponent;
  }
  // A key that orders all values but NaNs as the reals do, both zeros at 0.
  constexpr Signed128 OrderKey() const {
    const Signed128 magnitude =
        static_cast<Signed128>((static_cast<Unsigned128>(Exponent()) << 64) | significand_);
    return IsNegative() ? -magnitude : magnitude;
  }

  static constexpr SoftExtended FromFloat(float value);
  static constexpr SoftExtended FromDouble(double value);
  static constexpr SoftExtended FromMagnitude(bool negative, std::uint64_t magnitude);
  template <std::integral Integer>
  static constexpr SoftExtended FromInteger(Integer value) {
    if constexpr (std::is_signed_v<Integer>) {
      const auto wide = static_cast<std::int64_t>(value);
      const auto magnitude = static_cast<std::uint64_t>(wide);
      return FromMagnitude(wide < 0, wide < 0 ? 0 - magnitude : magnitude);
    } else {
      return FromMagnitude(false, static_cast<std::uint64_t>(value));
    }
  }
  static constexpr SoftExtended Add(SoftExtended a, SoftExtended b, std::uint16_t negateB);
  static constexpr SoftExtended Multiply(SoftExtended a, SoftExtended b);
  static constexpr std::uint64_t RoundedHigh(Unsigned128 wide, int& exponent);

  static SoftExtended AddGeneral(SoftExtended a, SoftExtended b);
  static SoftExtended MultiplyGeneral(SoftExtended a, SoftExtended b);
  static SoftExtended DivideGeneral(SoftExtended a, SoftExtended b);
  float ToFloat32General() const;

  std::uint64_t significand_ = 0;
  std::uint16_t signAndExponent_ = 0;
};

// Hexadecimal fields and an approximate decimal, for test messages.
std::ostream& operator<<(std::ostream& stream, SoftExtended value);

constexpr int LeadingZeros(Unsigned128 value) {
  const auto high = static_cast<std::uint64_t>(value >> 64);
  return high != 0 ? std::countl_zero(high)
                   : 64 + std::countl_zero(static_cast<std::uint64_t>(value));
}

constexpr SoftExtended SoftExtended::FromMagnitude(bool negative, std::uint64_t magnitude) {
  if (magnitude == 0) return SoftExtended();  // an integer zero is +0
  const int zeros = std::countl_zero(magnitude);
  const auto exponent = static_cast<std::uint16_t>(kExponentBias + 63 - zeros);
  return SoftExtended(static_cast<std::uint16_t>(exponent | (negative ? kSignBit : 0)),
                      magnitude << zeros);
}

// A binary interchange value: sign, biased exponent field and fraction, with the format's
// fraction width and bias; the leading bit goes to the top of the 64-bit significand.
template <int kFractionBits, int kBias, int kMaxField, typename Bits>
constexpr SoftExtended FromInterchange(Bits bits) {
  constexpr int kWidth = sizeof(Bits) * 8;
  const bool negative = (bits >> (kWidth - 1)) != 0;
  const auto field = static_cast<int>((bits >> kFractionBits) & kMaxField);
  const std::uint64_t fraction = bits & ((Bits{1} << kFractionBits) - 1);
  const std::uint16_t sign = negative ? kSignBit : 0;
  ExtendedBits result{sign, 0};
  if (field == kMaxField) {  // infinity, or a NaN made quiet
    result.signAndExponent |= kExponentMask;
    result.significand = kLeadingBit | (fraction == 0 ? 0 : std::uint64_t{1} << 62) |
                         (fraction << (63 - kFractionBits));
  } else if (field != 0) {
    result.signAndExponent |= static_cast<std::uint16_t>(field - kBias + kExponentBias);
    result.significand = ((std::uint64_t{1} << kFractionBits) | fraction) << (63 - kFractionBits);
  } else if (fraction != 0) {  // subnormal in its own format, normal here
    const int zeros = std::countl_zero(fraction);
    result.signAndExponent |=
        static_cast<std::uint16_t>(1 - kBias - kFractionBits + 63 - zeros + kExponentBias);
    result.significand = fraction << zeros;
  }
  return SoftExtended::FromBits(result);
}

// A normal float32 directly; zeros, subnormals, infinities and NaNs by the general rule.
MAZEWALK_FAST_PATH constexpr SoftExtended SoftExtended::FromFloat(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t field = (bits >> 23) & 0xFF;
  if (field - 1 >= 0xFE) return FromInterchange<23, 127, 0xFF>(bits);
  const auto sign = static_cast<std::uint16_t>((bits >> 16) & kSignBit);
  return SoftExtended(static_cast<std::uint16_t>(sign | (field - 127 + kExponentBias)),
                      static_cast<std::uint64_t>((bits & 0x7FFFFF) | 0x800000) << 40);
}
constexpr SoftExtended SoftExtended::FromDouble(double value) {
  return FromInterchange<52, 1023, 0x7FF>(std::bit_cast<std::uint64_t>(value));
}

// The top 64 bits of a normalised 128-bit significand, rounded to nearest even by the low 64;
// a carry out of the top bit gives 2^63 and one more in the exponent. The rounding decision is
// data, not a branch: it goes either way at random in the hot loops.
MAZEWALK_FAST_PATH constexpr std::uint64_t SoftExtended::RoundedHigh(Unsigned128 wide,
                                                                     int& exponent) {
  const auto high = static_cast<std::uint64_t>(wide >> 64);
  const auto low = static_cast<std::uint64_t>(wide);
  const std::uint64_t up = (low > kLeadingBit) | ((low == kLeadingBit) & high);
  const std::uint64_t rounded = high + up;
  if (rounded < up) {  // high was all ones
    ++exponent;
    return kLeadingBit;
  }
  return rounded;
}

// Both operands normal and at most 63 binary places apart: the smaller significand shifted to
// the larger one's place as a high and a low word loses nothing, so the 128-bit sum or
// difference is exact and rounds once. Everything else (and a cancellation of a whole word)
// takes the general path.
MAZEWALK_FAST_PATH constexpr SoftExtended SoftExtended::Add(SoftExtended a, SoftExtended b,
                                                            std::uint16_t negateB) {
  b.signAndExponent_ ^= negateB;
  const bool swap = a.Exponent() < b.Exponent();
  const SoftExtended larger = swap ? b : a;
  const SoftExtended smaller = swap ? a : b;
  const int distance = larger.Exponent() - smaller.Exponent();
  if (!IsNormalExponent(smaller.Exponent()) || larger.Exponent() > kLargestNormalExponent ||
      distance > 63) {
    return AddGeneral(a, b);
  }
  const std::uint64_t big = larger.significand_;
  const std::uint64_t shiftedHigh = smaller.significand_ >> distance;
  const std::uint64_t shiftedLow = (smaller.significand_ << (63 - distance)) << 1;
  std::uint16_t sign = larger.signAndExponent_ & kSignBit;
  int exponent = larger.Exponent();
  std::uint64_t significand = 0;
  std::uint64_t low = 0;
  if (((a.signAndExponent_ ^ b.signAndExponent_) & kSignBit) == 0) {
    const std::uint64_t sum = big + shiftedHigh;
    // A carry makes 65 bits: one place more. shiftedLow's lowest bit is always 0, so the
    // shift right drops nothing.
    const bool carry = sum < big;
    significand = carry ? (sum >> 1) | kLeadingBit : sum;
    low = carry ? (sum << 63) | (shiftedLow >> 1) : shiftedLow;
    exponent += carry;
  } else {
    std::uint64_t high = big - shiftedHigh - (shiftedLow != 0);
    low = 0 - shiftedLow;
    if (high > big) {  // equal exponents and the smaller operand had the larger significand
      high = 0 - high;
      sign = smaller.signAndExponent_ & kSignBit;
    }
    if (high == 0) return AddGeneral(a, b);
    const int zeros = std::countl_zero(high);
    significand = (high << zeros) | ((low >> 1) >> (63 - zeros));
    low <<= zeros;
    exponent -= zeros;
  }
  const std::uint64_t up = (low > kLeadingBit) | ((low == kLeadingBit) & significand);
  significand += up;
  if (significand < up) {  // rounded up from all ones
    significand = kLeadingBit;
    ++exponent;
  }
  if (!IsNormalExponent(exponent)) return AddGeneral(a, b);
  return SoftExtended(static_cast<std::uint16_t>(sign | exponent), significand);
}

MAZEWALK_FAST_PATH constexpr SoftExtended SoftExtended::Multiply(SoftExtended a, SoftExtended b) {
  if (!IsNormalExponent(a.Exponent()) || !IsNormalExponent(b.Exponent())) {
    return MultiplyGeneral(a, b);
  }
  const Unsigned128 product = static_cast<Unsigned128>(a.significand_) * b.significand_;
  const auto top = static_cast<int>(product >> 127);  // the product is in [2^126, 2^128)
  const Unsigned128 normalised = top != 0 ? product : product << 1;
  int exponent = a.Exponent() + b.Exponent() - kExponentBias + top;
  const std::uint64_t significand = RoundedHigh(normalised, exponent);
  if (!IsNormalExponent(exponent)) return MultiplyGeneral(a, b);
  const auto sign =
      static_cast<std::uint16_t>((a.signAndExponent_ ^ b.signAndExponent_) & kSignBit);
  return SoftExtended(static_cast<std::uint16_t>(sign | exponent), significand);
}

// A positive result of 2^63 becomes INT64_MIN in the conversion, which is the indefinite; a
// negative one is -2^63 itself.
MAZEWALK_FAST_PATH constexpr std::int64_t SoftExtended::NearestInteger() const {
  constexpr std::int64_t kIndefinite = INT64_MIN;
  const int shift = kExponentBias + 63 - Exponent();  // value = significand / 2^shift
  if (shift <= 0) return kIndefinite;  // at least 2^63 in magnitude; -2^63 is INT64_MIN too
  if (shift > 64) return 0;            // below one half
  const std::uint64_t whole = (significand_ >> (shift - 1)) >> 1;
  const std::uint64_t fraction = significand_ << (64 - shift);
  const std::uint64_t up = (fraction > kLeadingBit) | ((fraction == kLeadingBit) & whole);
  const std::uint64_t rounded = whole + up;
  const std::uint64_t negate = 0 - static_cast<std::uint64_t>(IsNegative());
  return static_cast<std::int64_t>((rounded ^ negate) - negate);
}

MAZEWALK_FAST_PATH constexpr float SoftExtended::ToFloat32() const {
  constexpr int kDropped = 64 - 24;
  constexpr std::uint64_t kHalf = std::uint64_t{1} << (kDropped - 1);
  const int field = Exponent() - kExponentBias + 127;
  if (field < 1 || field > 254) return ToFloat32General();
  const std::uint64_t kept = significand_ >> kDropped;
  const std::uint64_t rest = significand_ & ((kHalf << 1) - 1);
  const std::uint64_t up = (rest > kHalf) | ((rest == kHalf) & kept);
  // kept + up is 2^23 ... 2^24: its leading bit adds into the exponent field, a carry too, and
  // a carry out of field 254 gives exactly the bits of infinity.
  const auto bits =
      static_cast<std::uint32_t>((static_cast<std::uint64_t>(field - 1) << 23) + kept + up);
  return std::bit_cast<float>(bits | (IsNegative() ? 0x80000000u : 0u));
}

}  // namespace runtime
