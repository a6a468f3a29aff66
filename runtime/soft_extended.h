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

namespace runtime {

__extension__ typedef unsigned __int128 Unsigned128;  // a GNU type, in GCC and Clang alike
__extension__ typedef __int128 Signed128;

class SoftExtended {
 public:
  constexpr SoftExtended() = default;  // +0
  // Exact, as on the x87: every float, double and integer of up to 64 bits is an extended value.
  constexpr SoftExtended(float value) : SoftExtended(FromFloat(value)) {}
  constexpr SoftExtended(double value) : SoftExtended(FromDouble(value)) {}
  template <std::integral Integer>
  constexpr SoftExtended(Integer value) : SoftExtended(FromInteger(value)) {}

  // Rounded to nearest as the x87's stores are (no fault here; StoreFloat32 adds that).
  explicit constexpr operator float() const { return ToFloat32(); }
  explicit operator double() const { return ToDouble(); }

  static constexpr SoftExtended FromBits(ExtendedBits bits) {
    return SoftExtended(bits.signAndExponent, bits.significand);
  }
  constexpr ExtendedBits Bits() const { return {signAndExponent_, significand_}; }

  friend constexpr SoftExtended operator-(SoftExtended value) {
    value.signAndExponent_ ^= kSignBit;
    return value;
  }
  friend constexpr SoftExtended operator+(SoftExtended a, SoftExtended b) { return Add(a, b, 0); }
  friend constexpr SoftExtended operator-(SoftExtended a, SoftExtended b) {
    return Add(a, b, kSignBit);
  }
  friend constexpr SoftExtended operator*(SoftExtended a, SoftExtended b) { return Multiply(a, b); }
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
  constexpr bool IsZero() const { return significand_ == 0 && Exponent() == 0; }
  constexpr bool IsNaN() const { return Exponent() == kExponentMask && (significand_ << 1) != 0; }
  constexpr SoftExtended Absolute() const {
    return SoftExtended(signAndExponent_ & kExponentMask, significand_);
  }

  // The nearest integer, ties to even, as the x87's 64-bit integer store: a value outside the
  // int64 range, an infinity or a NaN gives the integer indefinite, INT64_MIN.
  constexpr std::int64_t NearestInteger() const;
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

constexpr SoftExtended SoftExtended::FromFloat(float value) {
  return FromInterchange<23, 127, 0xFF>(std::bit_cast<std::uint32_t>(value));
}
constexpr SoftExtended SoftExtended::FromDouble(double value) {
  return FromInterchange<52, 1023, 0x7FF>(std::bit_cast<std::uint64_t>(value));
}

// The top 64 bits of a normalised 128-bit significand, rounded to nearest even by the low 64;
// a carry out of the top bit gives 2^63 and one more in the exponent.
constexpr std::uint64_t SoftExtended::RoundedHigh(Unsigned128 wide, int& exponent) {
  auto high = static_cast<std::uint64_t>(wide >> 64);
  const auto low = static_cast<std::uint64_t>(wide);
  if (low > kLeadingBit || (low == kLeadingBit && (high & 1) != 0)) {
    if (++high == 0) {
      high = kLeadingBit;
      ++exponent;
    }
  }
  return high;
}

// Both operands normal: the larger magnitude's significand at bit 126 of a 128-bit frame, the
// smaller shifted to its place with the bits shifted out kept as a sticky bit. 63 bits below
// the result's last place decide the rounding exactly, even after a cancellation.
constexpr SoftExtended SoftExtended::Add(SoftExtended a, SoftExtended b, std::uint16_t negateB) {
  b.signAndExponent_ ^= negateB;
  if (!IsNormalExponent(a.Exponent()) || !IsNormalExponent(b.Exponent())) {
    return AddGeneral(a, b);
  }
  if (a.Exponent() < b.Exponent() ||
      (a.Exponent() == b.Exponent() && a.significand_ < b.significand_)) {
    const SoftExtended larger = b;
    b = a;
    a = larger;
  }
  const int distance = a.Exponent() - b.Exponent();
  if (distance > 65) return a;  // b is below a quarter of a's last place: a is the rounded sum
  const Unsigned128 larger = static_cast<Unsigned128>(a.significand_) << 63;
  const Unsigned128 smallerExact = static_cast<Unsigned128>(b.significand_) << 63;
  Unsigned128 smaller = smallerExact >> distance;
  if ((smaller << distance) != smallerExact) smaller |= 1;
  const bool sameSign = ((a.signAndExponent_ ^ b.signAndExponent_) & kSignBit) == 0;
  Unsigned128 sum = sameSign ? larger + smaller : larger - smaller;
  if (sum == 0) return SoftExtended();  // an exact cancellation is +0 when rounding to nearest
  const int zeros = LeadingZeros(sum);
  sum <<= zeros;
  int exponent = a.Exponent() + 1 - zeros;
  const std::uint64_t significand = RoundedHigh(sum, exponent);
  if (!IsNormalExponent(exponent)) return AddGeneral(a, b);
  return SoftExtended(static_cast<std::uint16_t>((a.signAndExponent_ & kSignBit) | exponent),
                      significand);
}

constexpr SoftExtended SoftExtended::Multiply(SoftExtended a, SoftExtended b) {
  if (!IsNormalExponent(a.Exponent()) || !IsNormalExponent(b.Exponent())) {
    return MultiplyGeneral(a, b);
  }
  Unsigned128 product = static_cast<Unsigned128>(a.significand_) * b.significand_;
  const int top = static_cast<int>(product >> 127);  // the product is in [2^126, 2^128)
  product <<= 1 - top;
  int exponent = a.Exponent() + b.Exponent() - kExponentBias + top;
  const std::uint64_t significand = RoundedHigh(product, exponent);
  if (!IsNormalExponent(exponent)) return MultiplyGeneral(a, b);
  const auto sign =
      static_cast<std::uint16_t>((a.signAndExponent_ ^ b.signAndExponent_) & kSignBit);
  return SoftExtended(static_cast<std::uint16_t>(sign | exponent), significand);
}

constexpr std::int64_t SoftExtended::NearestInteger() const {
  constexpr std::int64_t kIndefinite = INT64_MIN;
  const int shift = kExponentBias + 63 - Exponent();  // value = significand / 2^shift
  if (shift <= 0) return kIndefinite;  // at least 2^63 in magnitude; -2^63 is INT64_MIN too
  if (shift > 64) return 0;            // below one half
  const std::uint64_t whole = shift == 64 ? 0 : significand_ >> shift;
  const std::uint64_t fraction = significand_ << (64 - shift);
  std::uint64_t rounded = whole;
  if (fraction > kLeadingBit || (fraction == kLeadingBit && (whole & 1) != 0)) ++rounded;
  if (IsNegative()) {
    return rounded > kLeadingBit ? kIndefinite : static_cast<std::int64_t>(0 - rounded);
  }
  return rounded >= kLeadingBit ? kIndefinite : static_cast<std::int64_t>(rounded);
}

constexpr float SoftExtended::ToFloat32() const {
  constexpr int kDropped = 64 - 24;
  constexpr std::uint64_t kHalf = std::uint64_t{1} << (kDropped - 1);
  const int field = Exponent() - kExponentBias + 127;
  if (field < 1 || field > 254) return ToFloat32General();
  std::uint64_t kept = significand_ >> kDropped;
  const std::uint64_t rest = significand_ & ((kHalf << 1) - 1);
  if (rest > kHalf || (rest == kHalf && (kept & 1) != 0)) ++kept;
  // kept is 2^23 ... 2^24: its leading bit adds into the exponent field, a carry too, and a
  // carry out of field 254 gives exactly the bits of infinity.
  const auto bits =
      static_cast<std::uint32_t>((static_cast<std::uint64_t>(field - 1) << 23) + kept);
  return std::bit_cast<float>(bits | (IsNegative() ? 0x80000000u : 0u));
}

}  // namespace runtime
