#include "runtime/soft_extended.h"

#include <bit>
#include <cstdio>
#include <ostream>
#include <utility>

namespace runtime {

namespace {

constexpr int kLargestField = 0x7FFE;
// What the x87 delivers for an invalid operation with the fault masked: the "real indefinite".
constexpr ExtendedBits kDefaultNaN{0xFFFF, 0xC000000000000000ULL};
constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;

// A finite nonzero value as significand x 2^exponent, the significand normalised (top bit
// set) even where the stored value is subnormal.
struct Unpacked {
  bool negative;
  int exponent;
  std::uint64_t significand;
};

enum class Kind { Zero, Finite, Infinity, NaN };

Kind KindOf(ExtendedBits bits) {
  const int field = bits.signAndExponent & kExponentMask;
  if (field == kExponentMask) return (bits.significand << 1) == 0 ? Kind::Infinity : Kind::NaN;
  if (field == 0 && bits.significand == 0) return Kind::Zero;
  return Kind::Finite;
}

Unpacked Unpack(ExtendedBits bits) {
  const int field = bits.signAndExponent & kExponentMask;
  const bool negative = (bits.signAndExponent & kSignBit) != 0;
  const int exponent = (field == 0 ? 1 : field) - kExponentBias - 63;
  const int zeros = std::countl_zero(bits.significand);
  return {negative, exponent - zeros, bits.significand << zeros};
}

std::uint16_t SignOf(bool negative) {
  return negative ? kSignBit : 0;
}

SoftExtended Signed(bool negative, SoftExtended magnitude) {
  return negative ? -magnitude : magnitude;
}

SoftExtended Infinity(bool negative) {
  return SoftExtended::FromBits(
      {static_cast<std::uint16_t>(SignOf(negative) | kExponentMask), kLeadingBit});
}

// wide >> shift, with every bit shifted out kept as a 1 in the lowest place.
Unsigned128 ShiftRightSticky(Unsigned128 wide, int shift) {
  if (shift <= 0) return wide;
  if (shift >= 128) return wide != 0 ? 1 : 0;
  const Unsigned128 kept = wide >> shift;
  return kept | ((kept << shift) != wide ? 1 : 0);
}

// Rounds wide x 2^exponent (wide nonzero; a 1 in its lowest place may stand for bits below) to
// the extended format, to nearest even: gradual underflow below the normal range, infinity
// above it.
SoftExtended RoundAndPack(bool negative, int exponent, Unsigned128 wide) {
  const int zeros = LeadingZeros(wide);
  wide <<= zeros;
  int field = exponent - zeros + 64 + 63 + kExponentBias;
  if (field < 1) {  // subnormal: round at the fixed last place of the smallest exponent
    wide = ShiftRightSticky(wide, 1 - field);
    field = 1;
  }
  const auto low = static_cast<std::uint64_t>(wide);
  auto significand = static_cast<std::uint64_t>(wide >> 64);
  if (low > kLeadingBit || (low == kLeadingBit && (significand & 1) != 0)) {
    if (++significand == 0) {
      significand = kLeadingBit;
      ++field;
    }
  }
  if ((significand & kLeadingBit) == 0) field = 0;  // still subnormal (or rounded to zero)
  if (field > kLargestField) return Infinity(negative);
  return SoftExtended::FromBits(
      {static_cast<std::uint16_t>(SignOf(negative) | field), significand});
}

// A NaN operand comes back made quiet; of two, the one with the larger significand.
SoftExtended PropagateNaN(ExtendedBits a, ExtendedBits b) {
  const bool aIsNaN = KindOf(a) == Kind::NaN;
  const bool bIsNaN = KindOf(b) == Kind::NaN;
  ExtendedBits chosen = aIsNaN ? a : b;
  if (aIsNaN && bIsNaN && (b.significand | kQuietBit) > (a.significand | kQuietBit)) chosen = b;
  chosen.significand |= kQuietBit;
  return SoftExtended::FromBits(chosen);
}

// floor(sqrt(radicand)) and the remainder radicand - root^2, two radicand bits a step.
struct IntegerRoot {
  std::uint64_t root;
  Unsigned128 remainder;
};

IntegerRoot SquareRootOfInteger(Unsigned128 radicand) {
  Unsigned128 remainder = 0;
  std::uint64_t root = 0;
  for (int step = 0; step < 64; ++step) {
    remainder = (remainder << 2) | (radicand >> 126);
    radicand <<= 2;
    root <<= 1;
    const Unsigned128 trial = (static_cast<Unsigned128>(root) << 1) | 1;
    if (remainder >= trial) {
      remainder -= trial;
      root |= 1;
    }
  }
  return {root, remainder};
}

// Rounds to a binary interchange format (fraction width, bias and all-ones exponent field
// given), to nearest even, with its subnormals; beyond its largest finite value, infinity.
template <int kFractionBits, int kBias, int kMaxField>
std::uint64_t ToInterchange(ExtendedBits bits) {
  constexpr int kWidth = kFractionBits + (kMaxField == 0xFF ? 9 : 12);
  const std::uint64_t sign = static_cast<std::uint64_t>(bits.signAndExponent >> 15) << (kWidth - 1);
  const std::uint64_t infinity = static_cast<std::uint64_t>(kMaxField) << kFractionBits;
  switch (KindOf(bits)) {
    case Kind::Zero:
      return sign;
    case Kind::Infinity:
      return sign | infinity;
    case Kind::NaN:
      return sign | infinity | ((bits.significand << 1) >> (64 - kFractionBits));
    case Kind::Finite:
      break;
  }
  const Unpacked value = Unpack(bits);
  int field = value.exponent + 63 + kBias;
  if (field >= kMaxField) return sign | infinity;
  int shift = 63 - kFractionBits;  // the low bits of the significand that go
  if (field < 1) {                 // subnormal: fewer bits stay
    shift += 1 - field;
    field = 1;
  }
  if (shift > 64) return sign;  // below half the smallest subnormal
  const std::uint64_t kept = shift == 64 ? 0 : value.significand >> shift;
  const std::uint64_t rest = value.significand << ((64 - shift) % 64);
  const std::uint64_t rounded =
      kept + (rest > kLeadingBit || (rest == kLeadingBit && (kept & 1) != 0) ? 1 : 0);
  // A normal result's leading bit adds into the field, and so does a carry out of the fraction
  // (into the smallest normal exponent, or to infinity).
  const std::uint64_t magnitude =
      (static_cast<std::uint64_t>(field - 1) << kFractionBits) + rounded;
  return sign | (magnitude >= infinity ? infinity : magnitude);
}

}  // namespace

SoftExtended SoftExtended::AddGeneral(SoftExtended a, SoftExtended b) {
  const ExtendedBits x = a.Bits();
  const ExtendedBits y = b.Bits();
  const Kind kindX = KindOf(x);
  const Kind kindY = KindOf(y);
  if (kindX == Kind::NaN || kindY == Kind::NaN) return PropagateNaN(x, y);
  const bool sameSign = a.IsNegative() == b.IsNegative();
  if (kindX == Kind::Infinity) {
    return kindY == Kind::Infinity && !sameSign ? FromBits(kDefaultNaN) : a;
  }
  if (kindY == Kind::Infinity) return b;
  if (kindX == Kind::Zero) return kindY == Kind::Zero && !sameSign ? SoftExtended() : b;
  if (kindY == Kind::Zero) return a;
  Unpacked larger = Unpack(x);
  Unpacked smaller = Unpack(y);
  if (larger.exponent < smaller.exponent ||
      (larger.exponent == smaller.exponent && larger.significand < smaller.significand)) {
    std::swap(larger, smaller);
  }
  const Unsigned128 top = static_cast<Unsigned128>(larger.significand) << 63;
  const Unsigned128 shifted = ShiftRightSticky(static_cast<Unsigned128>(smaller.significand) << 63,
                                               larger.exponent - smaller.exponent);
  const Unsigned128 sum = sameSign ? top + shifted : top - shifted;
  if (sum == 0) return SoftExtended();
  return RoundAndPack(larger.negative, larger.exponent - 63, sum);
}

SoftExtended SoftExtended::MultiplyGeneral(SoftExtended a, SoftExtended b) {
  const ExtendedBits x = a.Bits();
  const ExtendedBits y = b.Bits();
  const Kind kindX = KindOf(x);
  const Kind kindY = KindOf(y);
  const bool negative = a.IsNegative() != b.IsNegative();
  if (kindX == Kind::NaN || kindY == Kind::NaN) return PropagateNaN(x, y);
  if (kindX == Kind::Infinity || kindY == Kind::Infinity) {
    return kindX == Kind::Zero || kindY == Kind::Zero ? FromBits(kDefaultNaN) : Infinity(negative);
  }
  if (kindX == Kind::Zero || kindY == Kind::Zero) return Signed(negative, SoftExtended());
  const Unpacked p = Unpack(x);
  const Unpacked q = Unpack(y);
  return RoundAndPack(negative, p.exponent + q.exponent,
                      static_cast<Unsigned128>(p.significand) * q.significand);
}

// Two 128-by-64-bit divisions give 128 quotient bits, the leading one at bit 127 or 126; the
// remainder left over is the sticky bit.
SoftExtended SoftExtended::DivideGeneral(SoftExtended a, SoftExtended b) {
  const ExtendedBits x = a.Bits();
  const ExtendedBits y = b.Bits();
  const Kind kindX = KindOf(x);
  const Kind kindY = KindOf(y);
  const bool negative = a.IsNegative() != b.IsNegative();
  if (kindX == Kind::NaN || kindY == Kind::NaN) return PropagateNaN(x, y);
  if (kindX == Kind::Infinity) {
    return kindY == Kind::Infinity ? FromBits(kDefaultNaN) : Infinity(negative);
  }
  if (kindY == Kind::Infinity) return Signed(negative, SoftExtended());
  if (kindY == Kind::Zero) return kindX == Kind::Zero ? FromBits(kDefaultNaN) : Infinity(negative);
  if (kindX == Kind::Zero) return Signed(negative, SoftExtended());
  const Unpacked p = Unpack(x);
  const Unpacked q = Unpack(y);
  const Unsigned128 dividend = static_cast<Unsigned128>(p.significand) << 63;  // below 2^64 q
  const Unsigned128 high = dividend / q.significand;
  const Unsigned128 partial = (dividend % q.significand) << 64;
  const Unsigned128 low = partial / q.significand;
  const bool sticky = partial % q.significand != 0;
  const Unsigned128 quotient = (high << 64) | low | (sticky ? 1 : 0);
  return RoundAndPack(negative, p.exponent - q.exponent - 63 - 64, quotient);
}

SoftExtended SoftExtended::SquareRoot() const {
  const ExtendedBits bits = Bits();
  switch (KindOf(bits)) {
    case Kind::Zero:
      return *this;
    case Kind::NaN:
      return PropagateNaN(bits, bits);
    case Kind::Infinity:
      return IsNegative() ? FromBits(kDefaultNaN) : *this;
    case Kind::Finite:
      break;
  }
  if (IsNegative()) return FromBits(kDefaultNaN);
  const Unpacked value = Unpack(bits);
  // radicand x 2^(exponent - shift) with an even power of two: its root has 64 bits.
  const int shift = (value.exponent % 2 == 0) ? 64 : 63;
  const Unsigned128 radicand = static_cast<Unsigned128>(value.significand) << shift;
  const IntegerRoot root = SquareRootOfInteger(radicand);
  // Above root + 1/2 exactly when the remainder exceeds root; it never equals it.
  const std::uint64_t rest = root.remainder > root.root ? kLeadingBit | 1
                             : root.remainder != 0      ? 1
                                                        : 0;
  const Unsigned128 wide = (static_cast<Unsigned128>(root.root) << 64) | rest;
  return RoundAndPack(false, (value.exponent - shift) / 2 - 64, wide);
}

SoftExtended SoftExtended::Floor() const {
  const ExtendedBits bits = Bits();
  if (KindOf(bits) != Kind::Finite) return *this;
  const int shift = kExponentBias + 63 - (bits.signAndExponent & kExponentMask);
  if (shift <= 0) return *this;                                              // already an integer
  if (shift >= 64) return IsNegative() ? SoftExtended(-1) : SoftExtended();  // |x| < 1
  const std::uint64_t whole = significand_ >> shift;
  const bool fractional = (significand_ << (64 - shift)) != 0;
  if (!IsNegative()) return FromMagnitude(false, whole);
  return FromMagnitude(true, whole + (fractional ? 1 : 0));
}

float SoftExtended::ToFloat32General() const {
  return std::bit_cast<float>(static_cast<std::uint32_t>(ToInterchange<23, 127, 0xFF>(Bits())));
}

double SoftExtended::ToDouble() const {
  return std::bit_cast<double>(ToInterchange<52, 1023, 0x7FF>(Bits()));
}

std::ostream& operator<<(std::ostream& stream, SoftExtended value) {
  const ExtendedBits bits = value.Bits();
  char text[64];
  std::snprintf(text, sizeof text, "%.17g [%04X:%016llX]", value.ToDouble(),
                static_cast<unsigned>(bits.signAndExponent),
                static_cast<unsigned long long>(bits.significand));
  return stream << text;
}

}  // namespace runtime
