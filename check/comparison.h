// What the checks of the software format against the x87 share: the two views of one bit
// pattern, the comparison of results, and the checks themselves.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "check/operands.h"
#include "runtime/extended_bits.h"
#include "runtime/soft_extended.h"

namespace check {

using runtime::ExtendedBits;
using runtime::SoftExtended;
using X87 = long double;

inline X87 ToX87(ExtendedBits bits) {
  return runtime::X87FromBits(bits);
}
inline SoftExtended ToSoft(ExtendedBits bits) {
  return SoftExtended::FromBits(bits);
}
// Compares encodings, not values: +0 and -0 differ here, and a NaN agrees with an identical NaN,
// where floating-point == would say the reverse in both cases.
inline bool Same(ExtendedBits a, ExtendedBits b) {
  return a.signAndExponent == b.signAndExponent && a.significand == b.significand;
}

// Four digits, a colon and sixteen digits make 21 characters plus the terminator, so the buffer
// holds them. 1.0 prints as 3FFF:8000000000000000.
inline std::string Hex(ExtendedBits bits) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", static_cast<unsigned>(bits.signAndExponent),
                static_cast<unsigned long long>(bits.significand));
  return text;
}

// Narrower patterns widen to 64 bits and are padded with zeros: the float32 1.0 prints as
// 000000003F800000.
inline std::string Hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(value));
  return text;
}

// Writes "operands -> software vs x87" and returns whether the results agree.
inline bool Agree(bool same, std::string& difference, const std::string& operands,
                  const std::string& software, const std::string& x87) {
  // On agreement the string keeps its earlier text, so a caller may read it only after a false
  // result.
  if (!same) difference = operands + " -> software " + software + ", x87 " + x87;
  return same;
}

// The operation comes as two callables, one per number type, and both start from the same bits, so
// no operand is rounded before the operation under test. The soft result must offer Bits(), and
// the other must be acceptable to BitsOf.
template <typename SoftOperation, typename X87Operation>
bool CheckBinary(ExtendedBits a, ExtendedBits b, std::string& difference, SoftOperation soft,
                 X87Operation x87) {
  const ExtendedBits software = soft(ToSoft(a), ToSoft(b)).Bits();
  const ExtendedBits hardware = runtime::BitsOf(x87(ToX87(a), ToX87(b)));
  return Agree(Same(software, hardware), difference, Hex(a) + ", " + Hex(b), Hex(software),
               Hex(hardware));
}

// The result must still be an extended value. Checks that yield an integer, a float32 or text call
// Agree themselves.
template <typename SoftOperation, typename X87Operation>
bool CheckUnary(ExtendedBits a, std::string& difference, SoftOperation soft, X87Operation x87) {
  const ExtendedBits software = soft(ToSoft(a)).Bits();
  const ExtendedBits hardware = runtime::BitsOf(x87(ToX87(a)));
  return Agree(Same(software, hardware), difference, Hex(a), Hex(software), Hex(hardware));
}

// Each draws its operands, computes both ways and says whether the results agree.
bool CheckAdd(OperandSource& source, std::string& difference);
bool CheckSubtract(OperandSource& source, std::string& difference);
bool CheckMultiply(OperandSource& source, std::string& difference);
bool CheckDivide(OperandSource& source, std::string& difference);
bool CheckSquareRoot(OperandSource& source, std::string& difference);
bool CheckCompare(OperandSource& source, std::string& difference);
bool CheckFloat32Store(OperandSource& source, std::string& difference);
bool CheckInt16Rounding(OperandSource& source, std::string& difference);
bool CheckInt32Rounding(OperandSource& source, std::string& difference);
bool CheckInt64Rounding(OperandSource& source, std::string& difference);
bool CheckTruncation(OperandSource& source, std::string& difference);
bool CheckFloor(OperandSource& source, std::string& difference);
bool CheckSignAndMagnitude(OperandSource& source, std::string& difference);
bool CheckConversions(OperandSource& source, std::string& difference);
// For sine and cosine, agreement can also mean that both sides raised the same run-time error
// number.
bool CheckSine(OperandSource& source, std::string& difference);
bool CheckCosine(OperandSource& source, std::string& difference);

}  // namespace check
