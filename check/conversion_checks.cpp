/*
 * Compares software and x87 results for float32 stores, integer rounding, truncation, floor, sign
 * operations, widening conversions, sine and cosine. A check draws a bit pattern, often near the
 * limits of the target type, gives both sides the same pattern, and reports through Agree or
 * CheckUnary. The hardware integer results come from inline x87 instructions that use the current
 * rounding mode, so the arithmetic mode must be set before any check runs. Sine and cosine are
 * compared between the two number types, not with a reference value.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

#include "check/comparison.h"
#include "runtime/run_time_error.h"
#include "runtime/sine_cosine.h"

namespace check {

namespace {

// Operands where conversions to float32 and to integers are decided: their limits, ties and
// subnormals, besides any value.
ExtendedBits DrawConversionOperand(OperandSource& source, OperandClass limits) {
  // The limits class gets a quarter of the draws here and a tenth of the DrawAny quarter, 27.5% in
  // all.
  switch (source.Below(4)) {
    case 0:
      return source.Draw(limits);
    case 1:
      return source.Draw(OperandClass::Moderate);
    case 2:
      return source.Draw(OperandClass::Structured);
    default:
      return source.DrawAny();
  }
}

// The x87's own integer store of st(0), rounded in the current (nearest even) mode, with its
// invalid-operation flag: set exactly when the rounded value does not fit the integer.
struct IntegerStore {
  // Says something about the operand only while invalid is false: outside the range each side
  // leaves its own substitute here.
  std::int64_t value;
  bool invalid;
};

// The width of the store is part of the instruction, so the size of Integer picks the suffix: s
// for 16 bits, l for 32 and ll for 64.
template <typename Integer>
IntegerStore X87IntegerStore(X87 x) {
  Integer stored = 0;
  std::uint16_t status = 0;
  if constexpr (sizeof(Integer) == 2) {
    // fnclex drops flags left by earlier operations, so the status word read afterwards describes
    // this store alone. fistp pops st(0), which the "st" clobber tells the compiler; without it
    // the compiler's view of the register stack would be wrong.
    asm volatile("fnclex\n\tfistps %0\n\tfnstsw %1" : "=m"(stored), "=a"(status) : "t"(x) : "st");
  } else if constexpr (sizeof(Integer) == 4) {
    asm volatile("fnclex\n\tfistpl %0\n\tfnstsw %1" : "=m"(stored), "=a"(status) : "t"(x) : "st");
  } else {
    asm volatile("fnclex\n\tfistpll %0\n\tfnstsw %1" : "=m"(stored), "=a"(status) : "t"(x) : "st");
  }
  constexpr std::uint16_t kInvalidFlag = 1;
  // Only the invalid bit counts. Storing 2.5 gives 2 and raises the inexact flag as well, yet the
  // value fits.
  return {stored, (status & kInvalidFlag) != 0};
}

// The software rule: round to 64 bits (INT64_MIN outside), then test the range.
template <typename Integer>
IntegerStore SoftIntegerStore(SoftExtended x) {
  // For int16, 32767.5 rounds to the even 32768, which is above 32767, so it does not fit. 32766.5
  // rounds to 32766 and does. With a 64-bit Integer the range test would accept every value,
  // INT64_MIN for an overflow included, so it could not report a fault.
  const std::int64_t rounded = x.NearestInteger();
  const bool fits = rounded >= std::numeric_limits<Integer>::min() &&
                    rounded <= std::numeric_limits<Integer>::max();
  return {rounded, !fits};
}

template <typename Integer>
bool CheckIntegerRounding(OperandSource& source, std::string& difference) {
  const ExtendedBits a = DrawConversionOperand(source, OperandClass::IntegerLimit);
  const IntegerStore software = SoftIntegerStore<Integer>(ToSoft(a));
  const IntegerStore hardware = X87IntegerStore<Integer>(ToX87(a));
  // The values count only when both sides are in range. For an int16 store of 2^64 the software
  // holds INT64_MIN and the x87 holds -32768, though both rightly report a fault.
  const bool same = software.invalid == hardware.invalid &&
                    (software.invalid || software.value == hardware.value);
  auto text = [](const IntegerStore& store) {
    return store.invalid ? std::string("range fault") : std::to_string(store.value);
  };
  return Agree(same, difference, Hex(a), text(software), text(hardware));
}

// Declared ahead because CheckSine and CheckCosine call it before its definition. Both
// declarations must stay in the unnamed namespace to name the same template.
template <typename Function>
bool CheckTrigonometric(OperandSource& source, std::string& difference, Function function);

}  // namespace

bool CheckFloat32Store(OperandSource& source, std::string& difference) {
  const ExtendedBits a = DrawConversionOperand(source, OperandClass::Float32Limit);
  // Comparing bit patterns keeps -0 apart from +0. A tie shows the rounding: FLT_MAX plus 2^103,
  // half its last unit, goes to even and becomes infinity, 7F800000.
  const std::uint32_t software = std::bit_cast<std::uint32_t>(ToSoft(a).ToFloat32());
  const std::uint32_t hardware = std::bit_cast<std::uint32_t>(static_cast<float>(ToX87(a)));
  return Agree(software == hardware, difference, Hex(a), Hex(software), Hex(hardware));
}

bool CheckInt16Rounding(OperandSource& source, std::string& difference) {
  return CheckIntegerRounding<std::int16_t>(source, difference);
}
bool CheckInt32Rounding(OperandSource& source, std::string& difference) {
  return CheckIntegerRounding<std::int32_t>(source, difference);
}
// Compares the values alone, without the invalid flag: when the rounded value does not fit, the
// x87 stores INT64_MIN, the same value the software returns.
bool CheckInt64Rounding(OperandSource& source, std::string& difference) {
  const ExtendedBits a = DrawConversionOperand(source, OperandClass::IntegerLimit);
  const std::int64_t software = ToSoft(a).NearestInteger();
  const std::int64_t hardware = X87IntegerStore<std::int64_t>(ToX87(a)).value;
  return Agree(software == hardware, difference, Hex(a), std::to_string(software),
               std::to_string(hardware));
}

// C++'s conversion to an integer, toward zero, where the integer holds the result.
bool CheckTruncation(OperandSource& source, std::string& difference) {
  const ExtendedBits a = DrawConversionOperand(source, OperandClass::IntegerLimit);
  const X87 x = ToX87(a);
  // Outside the range the C++ cast is undefined, so such operands, and NaNs, which fail both
  // comparisons, count as agreeing. The largest operand let through, 2^63 - 0.5, truncates to
  // INT64_MAX.
  if (!(x > -0x1p63L && x < 0x1p63L)) return true;
  const auto software = static_cast<std::int64_t>(ToSoft(a));
  const auto hardware = static_cast<std::int64_t>(x);
  return Agree(software == hardware, difference, Hex(a), std::to_string(software),
               std::to_string(hardware));
}

// The result stays an extended value, so operands beyond the integer range need no exclusion, and
// the bit comparison also covers the sign of a zero result.
bool CheckFloor(OperandSource& source, std::string& difference) {
  const ExtendedBits a = DrawConversionOperand(source, OperandClass::IntegerLimit);
  return CheckUnary(
      a, difference, [](SoftExtended x) { return x.Floor(); }, [](X87 x) { return floorl(x); });
}

// Negation and absolute value are exact sign operations; the sign is +1, -1 or the zero itself.
bool CheckSignAndMagnitude(OperandSource& source, std::string& difference) {
  const ExtendedBits a = source.DrawAny();
  // Returning x itself for zero keeps its sign, so -0 must come back as -0 and not as +0.
  auto softSign = [](SoftExtended x) { return x == 0 ? x : x > 0 ? SoftExtended(1) : -1; };
  auto x87Sign = [](X87 x) { return x == 0 ? x : x > 0 ? X87{1} : X87{-1}; };
  return CheckUnary(
             a, difference, [](SoftExtended x) { return -x; }, [](X87 x) { return -x; }) &&
         CheckUnary(
             a, difference, [](SoftExtended x) { return x.Absolute(); },
             [](X87 x) { return __builtin_fabsl(x); }) &&
         CheckUnary(a, difference, softSign, x87Sign);
}

// Every float32 and double bit pattern (infinities and NaNs too) and integers of every width.
bool CheckConversions(OperandSource& source, std::string& difference) {
  // One draw feeds all six conversions, the narrower ones taking its low bits. With all 64 bits
  // set, the signed integers are -1 while the unsigned one is 2^64 - 1, which still fits the
  // 64-bit significand exactly.
  const std::uint64_t bits = source.Bits();
  const auto single = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
  const auto wide = std::bit_cast<double>(bits);
  const ExtendedBits results[][2] = {
      {SoftExtended(single).Bits(), runtime::BitsOf(static_cast<X87>(single))},
      {SoftExtended(wide).Bits(), runtime::BitsOf(static_cast<X87>(wide))},
      {SoftExtended(static_cast<std::int16_t>(bits)).Bits(),
       runtime::BitsOf(static_cast<X87>(static_cast<std::int16_t>(bits)))},
      {SoftExtended(static_cast<std::int32_t>(bits)).Bits(),
       runtime::BitsOf(static_cast<X87>(static_cast<std::int32_t>(bits)))},
      {SoftExtended(static_cast<std::int64_t>(bits)).Bits(),
       runtime::BitsOf(static_cast<X87>(static_cast<std::int64_t>(bits)))},
      {SoftExtended(bits).Bits(), runtime::BitsOf(static_cast<X87>(bits))},
  };
  for (const auto& pair : results) {
    if (!Agree(Same(pair[0], pair[1]), difference, Hex(bits), Hex(pair[0]), Hex(pair[1]))) {
      return false;
    }
  }
  return true;
}

bool CheckSine(OperandSource& source, std::string& difference) {
  return CheckTrigonometric(source, difference, runtime::detail::Trigonometric::Sine);
}
bool CheckCosine(OperandSource& source, std::string& difference) {
  return CheckTrigonometric(source, difference, runtime::detail::Trigonometric::Cosine);
}

namespace {

// Arguments: float32 values within the domain (every angle the program stores), extended
// values of moderate size, octant edges q C and their neighbours, tiny values, and the values
// around 2^31 where the fault begins.
ExtendedBits DrawAngle(OperandSource& source) {
  constexpr std::uint32_t kLargestExponent = 127 + 31;
  switch (source.Below(5)) {
    case 0: {
      const auto bits = static_cast<std::uint32_t>(source.Bits());
      // The remainder is 0 to 158, so a field of 200 becomes 41. Infinity and NaN cannot occur,
      // and the magnitude stays below 2^32. The sign and fraction bits are kept.
      const std::uint32_t exponent = ((bits >> 23) & 0xFF) % (kLargestExponent + 1);
      const float angle = std::bit_cast<float>((bits & 0x807FFFFF) | (exponent << 23));
      return runtime::BitsOf(static_cast<X87>(angle));
    }
    case 1:
      return source.Draw(OperandClass::Structured);
    case 2: {
      const X87 quarterPi = runtime::X87FromBits({0x3FFE, 0xC90FDAA22168C235ULL});
      // The multiplier is at most 2734261102, which puts the highest edge just under 2^31.
      const X87 edge = static_cast<X87>(source.Bits() % 2734261103ULL) * quarterPi;
      ExtendedBits bits = runtime::BitsOf(edge);
      bits.significand += static_cast<std::uint64_t>(source.Below(7)) - 3;
      // A step of up to three units can carry out of the significand or borrow from its leading
      // bit, as 8000000000000000 minus 1 does. The exponent would then no longer match, so the
      // plain edge is used.
      return (bits.significand & runtime::kLeadingBit) != 0 ? bits : runtime::BitsOf(edge);
    }
    case 3:
      return source.Draw(source.Coin() ? OperandClass::Tiny : OperandClass::IntegerLimit);
    default: {
      ExtendedBits bits = source.Draw(OperandClass::Moderate);
      // Replaces the exponent with one from -40 to 31 and keeps the sign and significand, so
      // magnitudes run from 2^-40 to just below 2^32.
      bits.signAndExponent =
          static_cast<std::uint16_t>((bits.signAndExponent & runtime::kSignBit) |
                                     (runtime::kExponentBias - 40 + source.Below(72)));
      return bits;
    }
  }
}

// The result's bits, or the run-time error number for a fault.
template <typename Extended>
std::string SineOrCosineOf(Extended x, runtime::detail::Trigonometric function) {
  try {
    const Extended result = runtime::detail::SineOrCosine(x, function);
    // The branch must be chosen at compile time, because the two types give up their bits through
    // different calls.
    if constexpr (std::is_same_v<Extended, SoftExtended>)
      return Hex(result.Bits());
    else
      return Hex(runtime::BitsOf(result));
  } catch (const runtime::RunTimeError& error) {
    // A fault becomes text that no hexadecimal result can equal, so a fault on one side only is
    // reported as a difference.
    return "run-time error " + std::to_string(error.Number());
  }
}

template <typename Function>
bool CheckTrigonometric(OperandSource& source, std::string& difference, Function function) {
  const ExtendedBits a = DrawAngle(source);
  const std::string software = SineOrCosineOf(ToSoft(a), function);
  const std::string hardware = SineOrCosineOf(ToX87(a), function);
  return Agree(software == hardware, difference, Hex(a), software, hardware);
}

}  // namespace

}  // namespace check
