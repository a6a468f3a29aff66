/*
 * Turns a float32 into console number text by exact decimal arithmetic, without calling a library
 * float formatter. The value passes through three stages that share DecimalDigits, a digit string
 * with the decimal point placed exponent digits from its front: the full exact expansion, a cut to
 * sixteen digits, then a cut to seven. Only after the last cut is fixed or exponent notation
 * chosen, because a rounding carry can raise the exponent and change that choice.
 */
#include "tests/reference/number_format_reference.h"

#include <bit>
#include <cstdint>
#include <vector>

namespace reference {
namespace {

constexpr std::uint32_t kSignMask = 0x80000000u;
constexpr std::uint32_t kFractionMask = 0x007FFFFFu;
constexpr std::uint32_t kHiddenBit = 0x00800000u;
constexpr int kFractionBits = 23;
constexpr std::uint32_t kExponentFieldMask = 0xFFu;
// value = significand x 2^(field - kExponentBias) for normal numbers, 2^(1 - bias) for subnormal.
constexpr int kExponentBias = 150;

constexpr std::size_t kExpansionDigits = 16;
constexpr std::size_t kConsoleDigits = 7;
constexpr int kFixedLimit = 7;

// A natural number in base 10^9, least significant limb first.
class BigNatural {
 public:
  // Two limbs hold any 32-bit value, whose quotient by 10^9 is at most 4. Trim removes an empty
  // top limb but keeps the last one, so zero is a single 0 limb and Decimal always has a limb to
  // read.
  explicit BigNatural(std::uint32_t value) : limbs_{value % kBase, value / kBase} { Trim(); }

  void MultiplyBy(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product % kBase);
      carry = product / kBase;
    }
    // With a factor above 10^9 the carry itself can exceed one limb, so this may append two.
    while (carry != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(carry % kBase));
      carry /= kBase;
    }
  }

  // Multiplies by base^count in chunks whose product still fits one 64-bit step.
  void MultiplyByPower(std::uint32_t base, int count, std::uint32_t chunkFactor, int chunkCount) {
    // Both chunk factors in use, 2^30 and 5^13, fit 32 bits, so a limb times the factor plus the
    // carry stays below 2^64.
    for (; count >= chunkCount; count -= chunkCount) MultiplyBy(chunkFactor);
    for (; count > 0; --count) MultiplyBy(base);
  }

  std::string Decimal() const {
    std::string text = std::to_string(limbs_.back());
    for (std::size_t index = limbs_.size() - 1; index-- > 0;) {
      const std::string limb = std::to_string(limbs_[index]);
      // Every limb below the top one stands for nine digits, so its leading zeros must be
      // restored: limbs {5, 1} read as 1000000005.
      text.append(kLimbDigits - limb.size(), '0');
      text += limb;
    }
    return text;
  }

 private:
  static constexpr std::uint32_t kBase = 1000000000u;
  static constexpr std::size_t kLimbDigits = 9;

  void Trim() {
    while (limbs_.size() > 1 && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<std::uint32_t> limbs_;
};

// The exponent counts from the front, so cutting zeros at the back leaves the value unchanged. A
// string of zeros becomes empty.
void DropTrailingZeros(DecimalDigits& decimal) {
  const std::size_t last = decimal.digits.find_last_not_of('0');
  decimal.digits.erase(last == std::string::npos ? 0 : last + 1);
}

// Adds one unit in the last digit; a carry out of the first digit leaves "1" one place higher.
void IncrementLastDigit(DecimalDigits& decimal) {
  std::string& digits = decimal.digits;
  std::size_t index = digits.size();
  while (index > 0 && digits[index - 1] == '9') digits[--index] = '0';
  if (index == 0) {
    digits = "1";
    ++decimal.exponent;
    return;
  }
  ++digits[index - 1];
}

// Whether the digits dropped after `keep` are more than a half, exactly a half, or less.
enum class Remainder { BelowHalf, Half, AboveHalf };

// Needs more than `keep` digits. A 5 is an exact half only if nothing but zeros follows, or
// nothing at all.
Remainder DroppedPart(const std::string& digits, std::size_t keep) {
  if (digits[keep] < '5') return Remainder::BelowHalf;
  if (digits[keep] > '5') return Remainder::AboveHalf;
  const bool restIsZero = digits.find_first_not_of('0', keep + 1) == std::string::npos;
  return restIsZero ? Remainder::Half : Remainder::AboveHalf;
}

// Seven digits, the eighth alone deciding: halves and everything above them round away from zero.
DecimalDigits ConsoleDigits(DecimalDigits decimal) {
  if (decimal.digits.size() > kConsoleDigits) {
    const bool roundUp = decimal.digits[kConsoleDigits] >= '5';
    decimal.digits.resize(kConsoleDigits);
    if (roundUp) IncrementLastDigit(decimal);
  }
  // Both the cut and a carry can leave zeros at the end: 50000001 is cut to 5000000 and then
  // shortened to 5.
  DropTrailingZeros(decimal);
  return decimal;
}

std::string TwoDigitExponent(int magnitude) {
  std::string text = std::to_string(magnitude);
  if (text.size() < 2) text.insert(0, 1, '0');
  return text;
}

// With pointPosition -1, 5 gives .05; with 2, 4878049 gives 48.78049; with 7, 12 gives 1200000.
std::string FixedNotation(const std::string& digits, int pointPosition) {
  const int count = static_cast<int>(digits.size());
  if (pointPosition <= 0)
    return "." + std::string(static_cast<std::size_t>(-pointPosition), '0') + digits;
  if (pointPosition < count) {
    const auto split = static_cast<std::size_t>(pointPosition);
    return digits.substr(0, split) + "." + digits.substr(split);
  }
  return digits + std::string(static_cast<std::size_t>(pointPosition - count), '0');
}

std::string ExponentNotation(const std::string& digits, int pointPosition) {
  std::string text = digits.substr(0, 1);
  if (digits.size() > 1) text += "." + digits.substr(1);
  // One digit stands before the point here, so the power is one less than the point position:
  // 1234568 at position 8 becomes 1.234568E+07.
  const int power = pointPosition - 1;
  text += power < 0 ? "E-" : "E+";
  return text + TwoDigitExponent(power < 0 ? -power : power);
}

}  // namespace

// Ignores the sign and expects a finite value. For 0.5 the field is 126 and the power -24: 8388608
// x 5^24 is a 5 with 23 zeros, 24 digits, so the exponent is 24 - 24 = 0 and the digits shorten to
// 5.
DecimalDigits ExactDecimal(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t field = (bits >> kFractionBits) & kExponentFieldMask;
  const std::uint32_t fraction = bits & kFractionMask;
  const std::uint32_t significand = field == 0 ? fraction : (fraction | kHiddenBit);
  // Subnormals have no hidden bit but share the scale of field 1, hence the 1 in place of 0.
  const int power = (field == 0 ? 1 : static_cast<int>(field)) - kExponentBias;

  BigNatural number(significand);
  DecimalDigits decimal;
  if (power >= 0) {
    number.MultiplyByPower(2, power, 1u << 30, 30);
    decimal.digits = number.Decimal();
    decimal.exponent = static_cast<int>(decimal.digits.size());
  } else {
    // m x 2^-k = m x 5^k / 10^k.
    number.MultiplyByPower(5, -power, 1220703125u, 13);
    decimal.digits = number.Decimal();
    decimal.exponent = static_cast<int>(decimal.digits.size()) + power;
  }
  DropTrailingZeros(decimal);
  return decimal;
}

DecimalDigits SixteenDigits(const DecimalDigits& exact) {
  DecimalDigits rounded = exact;
  if (exact.digits.size() > kExpansionDigits) {
    rounded.digits.resize(kExpansionDigits);
    const Remainder dropped = DroppedPart(exact.digits, kExpansionDigits);
    const bool lastIsOdd = ((rounded.digits.back() - '0') & 1) != 0;
    // Exact halves go to the even digit here, unlike the seven-digit cut. This rounding comes
    // first and can decide the next: 12345674 followed by nines becomes 12345675, whose eighth
    // digit then rounds up.
    if (dropped == Remainder::AboveHalf || (dropped == Remainder::Half && lastIsOdd)) {
      IncrementLastDigit(rounded);
    }
  }
  DropTrailingZeros(rounded);
  return rounded;
}

std::string FormatConsoleNumber(float value) {
  // Catches -0 as well, which therefore prints without a minus. Zero has no significant digits, so
  // the notations below could not show it.
  if (value == 0.0f) return " 0";
  const bool negative = (std::bit_cast<std::uint32_t>(value) & kSignMask) != 0;
  const DecimalDigits decimal = ConsoleDigits(SixteenDigits(ExactDecimal(value)));

  const int count = static_cast<int>(decimal.digits.size());
  // The power of ten of the last digit kept. 1e-7 rounds to the single digit 1 at power -7 and
  // stays fixed, while 1.5e-7 ends at power -8 and takes an exponent; 1e7 needs eight digits
  // before the point and takes one too.
  const int lastPower = decimal.exponent - count;
  const bool fixed =
      lastPower >= -kFixedLimit && lastPower <= kFixedLimit && decimal.exponent <= kFixedLimit;
  const std::string body = fixed ? FixedNotation(decimal.digits, decimal.exponent)
                                 : ExponentNotation(decimal.digits, decimal.exponent);
  return (negative ? "-" : " ") + body;
}

}  // namespace reference
