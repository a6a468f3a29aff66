// Operands for the differential check of the software extended format, drawn by class: the
// classes are where a format model goes wrong (ties, carries, cancellation, the edges of the
// exponent range and of the conversions), not where random bits rarely land.
#pragma once

#include <cstdint>
#include <random>
#include <string_view>

#include "runtime/extended_bits.h"

namespace check {

enum class OperandClass {
  RandomBits,      // any sign, exponent and significand, subnormals and infinities included
  Moderate,        // exponents within 2^-40 ... 2^40, where the program's values live
  Float32Value,    // a float32 widened exactly, as every stored real enters arithmetic
  Structured,      // significands of long runs of ones and zeros, which make exact ties
  NearPowerOfTwo,  // a few units from a power of two, where exponents carry and borrow
  Tiny,            // subnormals and the lowest normal exponents
  Huge,            // the highest exponents, where results overflow to infinity
  IntegerLimit,    // around the int16, int32 and int64 limits and the halves beside them
  Float32Limit,    // around the largest float32, the smallest normal and the subnormals
  Zero,
};
inline constexpr int kOperandClasses = 10;

std::string_view NameOf(OperandClass operandClass);

class OperandSource {
 public:
  explicit OperandSource(std::uint64_t seed) : random_(seed) {}

  runtime::ExtendedBits Draw(OperandClass operandClass);
  // A class chosen at random, then an operand of it.
  runtime::ExtendedBits DrawAny();
  // A second operand close to `first` in magnitude, a tie away from it, or that cancels it.
  runtime::ExtendedBits Partner(runtime::ExtendedBits first);
  std::uint64_t Bits() { return random_(); }
  bool Coin() { return (random_() & 1) != 0; }
  int Below(int bound) { return static_cast<int>(random_() % static_cast<std::uint64_t>(bound)); }

 private:
  runtime::ExtendedBits WithExponent(int field, std::uint64_t significand);
  std::uint64_t RunsSignificand();
  runtime::ExtendedBits IntegerLimit();
  runtime::ExtendedBits Float32Limit();
  runtime::ExtendedBits Nudged(runtime::ExtendedBits value, int units);

  std::mt19937_64 random_;
};

}  // namespace check
