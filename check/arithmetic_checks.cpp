#include <cmath>
#include <cstdint>

#include "check/comparison.h"

namespace check {

namespace {

// A pair of operands: independent, or the second made to tie with, cancel or underflow with
// the first.
struct Pair {
  ExtendedBits a;
  ExtendedBits b;
};
Pair DrawPair(OperandSource& source) {
  const ExtendedBits a = source.DrawAny();
  return {a, source.Coin() ? source.Partner(a) : source.DrawAny()};
}

// The six relations, one bit each: ==, !=, <, <=, >, >=.
template <typename Extended>
std::uint64_t RelationsOf(Extended x, Extended y) {
  const bool relations[] = {x == y, x != y, x<y, x <= y, x> y, x >= y};
  std::uint64_t bits = 0;
  for (const bool holds : relations) bits = (bits << 1) | (holds ? 1 : 0);
  return bits;
}

}  // namespace

bool CheckAdd(OperandSource& source, std::string& difference) {
  const Pair p = DrawPair(source);
  return CheckBinary(
      p.a, p.b, difference, [](SoftExtended x, SoftExtended y) { return x + y; },
      [](X87 x, X87 y) { return x + y; });
}

bool CheckSubtract(OperandSource& source, std::string& difference) {
  const Pair p = DrawPair(source);
  return CheckBinary(
      p.a, p.b, difference, [](SoftExtended x, SoftExtended y) { return x - y; },
      [](X87 x, X87 y) { return x - y; });
}

bool CheckMultiply(OperandSource& source, std::string& difference) {
  const Pair p = DrawPair(source);
  return CheckBinary(
      p.a, p.b, difference, [](SoftExtended x, SoftExtended y) { return x * y; },
      [](X87 x, X87 y) { return x * y; });
}

// Besides free pairs, a dividend that is an exact product of the divisor and a 32-bit
// quotient, a unit or two off: quotients at and next to representable values.
bool CheckDivide(OperandSource& source, std::string& difference) {
  Pair p = DrawPair(source);
  if (source.Below(4) == 0) {
    const X87 divisor = std::ldexp(static_cast<X87>(source.Bits() >> 32), source.Below(64) - 32);
    const X87 quotient = std::ldexp(static_cast<X87>(source.Bits() >> 32), source.Below(64) - 32);
    ExtendedBits product = runtime::BitsOf(divisor * quotient);
    product.significand += static_cast<std::uint64_t>(source.Below(3)) - 1;
    if ((product.significand & runtime::kLeadingBit) != 0) p = {product, runtime::BitsOf(divisor)};
  }
  return CheckBinary(
      p.a, p.b, difference, [](SoftExtended x, SoftExtended y) { return x / y; },
      [](X87 x, X87 y) { return x / y; });
}

// Besides any operand, squares of 64-bit significands cut to 64 bits, a unit or two off:
// roots just at and beside representable values.
bool CheckSquareRoot(OperandSource& source, std::string& difference) {
  ExtendedBits a = source.DrawAny();
  if (source.Below(3) == 0) {
    __extension__ typedef unsigned __int128 Unsigned128;
    const std::uint64_t root = source.Bits() | runtime::kLeadingBit;
    const Unsigned128 square = static_cast<Unsigned128>(root) * root;
    const auto shift = static_cast<int>(square >> 127);
    const auto top = static_cast<std::uint64_t>(square >> (63 + shift));
    a = {static_cast<std::uint16_t>(runtime::kExponentBias + source.Below(200) - 100 + shift),
         top + static_cast<std::uint64_t>(source.Below(3)) - 1};
    if ((a.significand & runtime::kLeadingBit) == 0) a.significand |= runtime::kLeadingBit;
  }
  return CheckUnary(
      a, difference, [](SoftExtended x) { return x.SquareRoot(); },
      [](X87 x) { return __builtin_sqrtl(x); });
}

bool CheckCompare(OperandSource& source, std::string& difference) {
  const Pair p = DrawPair(source);
  const std::uint64_t software = RelationsOf(ToSoft(p.a), ToSoft(p.b));
  const std::uint64_t hardware = RelationsOf(ToX87(p.a), ToX87(p.b));
  return Agree(software == hardware, difference, Hex(p.a) + ", " + Hex(p.b),
               "==,!=,<,<=,>,>= " + Hex(software), Hex(hardware));
}

}  // namespace check
