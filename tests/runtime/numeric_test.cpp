#include "runtime/numeric.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using runtime::Real;

constexpr int kNoFault = 0;

// The run-time error number that `operation` raises, or kNoFault.
template <typename Operation>
int FaultOf(Operation&& operation) {
  try {
    operation();
  } catch (const runtime::RunTimeError& error) {
    return error.Number();
  }
  return kNoFault;
}

constexpr int kIllegalFunctionCall = 5;
constexpr int kOverflow = 6;
constexpr int kDivisionByZero = 11;

// Values and neighbours built from their bit patterns, the same way in either format.
Real PowerOfTwo(int exponent) {
  constexpr int kSmallestNormal = 1 - runtime::kExponentBias;
  if (exponent >= kSmallestNormal) {
    return runtime::RealFromBits(
        {static_cast<std::uint16_t>(exponent + runtime::kExponentBias), runtime::kLeadingBit});
  }
  return runtime::RealFromBits({0, std::uint64_t{1} << (exponent - kSmallestNormal + 63)});
}

bool IsNegative(Real value) {
  return (runtime::BitsOfReal(value).signAndExponent & runtime::kSignBit) != 0;
}

// The next extended value toward zero or away from it, for normal values.
Real NextTowardZero(Real value) {
  runtime::ExtendedBits bits = runtime::BitsOfReal(value);
  if (bits.significand == runtime::kLeadingBit) {
    bits.significand = ~std::uint64_t{0};
    --bits.signAndExponent;
  } else {
    --bits.significand;
  }
  return runtime::RealFromBits(bits);
}

Real NextAwayFromZero(Real value) {
  runtime::ExtendedBits bits = runtime::BitsOfReal(value);
  if (++bits.significand == 0) {
    bits.significand = runtime::kLeadingBit;
    ++bits.signAndExponent;
  }
  return runtime::RealFromBits(bits);
}

TEST(RandomSequenceTest, YieldsTheFixedSequenceFromItsStartState) {
  struct Draw {
    int number;
    std::uint32_t state;
  };
  const Draw expected[] = {
      {1, 11837123},    {2, 8949370},    {3, 9722709},    {4, 4858052},  {5, 5065847},
      {6, 12997982},    {7, 235177},     {8, 12762824},   {9, 13664875}, {10, 11895682},
      {1023, 16575041}, {1024, 4400128}, {2046, 5583574},
  };
  runtime::RandomSequence random;
  EXPECT_EQ(random.RandomState(), 327680u);
  int drawn = 0;
  for (const Draw& draw : expected) {
    float result = 0;
    while (drawn < draw.number) {
      result = random.NextRandom();
      ++drawn;
    }
    EXPECT_EQ(random.RandomState(), draw.state) << "draw " << draw.number;
    EXPECT_EQ(result, static_cast<float>(draw.state) / 16777216.0f) << "draw " << draw.number;
  }
}

TEST(RandomSequenceTest, ResultsAreExactQuotients) {
  runtime::RandomSequence random;
  EXPECT_EQ(random.NextRandom(), 0.705547511577606201171875f);
  EXPECT_EQ(random.NextRandom(), 0.53342401981353759765625f);
}

struct RoundCase {
  Real value;
  std::int32_t expected;  // ignored when a fault is expected
  int fault;
};

TEST(RoundingTest, RoundToInt16TiesToEvenAndChecksTheRangeAfterRounding) {
  const RoundCase cases[] = {
      {2.5, 2, kNoFault},           {3.5, 4, kNoFault},
      {-2.5, -2, kNoFault},         {0.5, 0, kNoFault},
      {-0.5, 0, kNoFault},          {1.5, 2, kNoFault},
      {-0.0, 0, kNoFault},          {32767.49, 32767, kNoFault},
      {-32768.5, -32768, kNoFault}, {32767.5, 0, kOverflow},
      {-32769.0, 0, kOverflow},     {-32768.500001, 0, kOverflow},
      {1e30, 0, kOverflow},         {-9223372036854775808.0, 0, kOverflow},
  };
  for (const RoundCase& c : cases) {
    std::int16_t result = 0;
    EXPECT_EQ(FaultOf([&] { result = runtime::RoundToInt16(c.value); }), c.fault) << c.value;
    if (c.fault == kNoFault) {
      EXPECT_EQ(result, c.expected) << c.value;
    }
  }
}

TEST(RoundingTest, RoundToInt32TiesToEvenAndChecksTheRangeAfterRounding) {
  const RoundCase cases[] = {
      {-2147483648.5, INT32_MIN, kNoFault},
      {2147483647.49, INT32_MAX, kNoFault},
      {-2.5, -2, kNoFault},
      {2147483647.5, 0, kOverflow},
      {-2147483649.0, 0, kOverflow},
      {9223372036854775808.0, 0, kOverflow},
  };
  for (const RoundCase& c : cases) {
    std::int32_t result = 0;
    EXPECT_EQ(FaultOf([&] { result = runtime::RoundToInt32(c.value); }), c.fault) << c.value;
    if (c.fault == kNoFault) {
      EXPECT_EQ(result, c.expected) << c.value;
    }
  }
}

TEST(RoundingTest, FloorRealIsTheLargestIntegerNotAbove) {
  const Real twoToThe62 = PowerOfTwo(62);
  const struct {
    Real value;
    Real expected;
  } cases[] = {
      {-0.5, -1},
      {-1, -1},
      {0.999999, 0},
      {7, 7},
      {twoToThe62 + 0.5, twoToThe62},
      {-(twoToThe62 + 0.5), -(twoToThe62 + 1)},
  };
  for (const auto& c : cases) EXPECT_EQ(runtime::FloorReal(c.value), c.expected) << c.value;
  EXPECT_EQ(2.75 - runtime::FloorReal(2.75), 0.75);
}

// On the x87, FloorReal forms the floor by its own steps: the x87's floorl is the oracle, bit for
// bit, on operands of every class (zeros, ties and their neighbours, integers and their
// neighbours, the edges near 2^62 and 2^63, subnormals, the largest values, infinities, NaN and
// random bit patterns of every exponent). The software format's floor is held against the same
// oracle by check/.
TEST(RoundingTest, FloorRealIsTheX87FloorOnEveryClassOfOperand) {
#if MAZEWALK_SOFTWARE_EXTENDED
  GTEST_SKIP() << "the software format's floor is checked against the x87's by check/";
#else
  int checked = 0;
  auto check = [&checked](long double value) {
    const long double expected = floorl(value);
    const long double floor = runtime::FloorReal(value);
    const runtime::ExtendedBits want = runtime::BitsOfReal(expected);
    const runtime::ExtendedBits got = runtime::BitsOfReal(floor);
    ++checked;
    return (std::isnan(expected) && std::isnan(floor)) ||
           (want.signAndExponent == got.signAndExponent && want.significand == got.significand);
  };
  auto checkAround = [&check](long double value) {
    for (const long double v : {value, nextafterl(value, -INFINITY), nextafterl(value, INFINITY)}) {
      ASSERT_TRUE(check(v)) << static_cast<double>(v);
      ASSERT_TRUE(check(-v)) << static_cast<double>(-v);
    }
  };
  for (const long double edge :
       {0.0L, 0.5L, 1.0L, 1.5L, 2.5L, 0x1p62L, 0x1p62L + 0.5L, 0x1p63L - 0.5L, 0x1p63L, 0x1p64L,
        LDBL_TRUE_MIN, LDBL_MIN, LDBL_MAX, static_cast<long double>(INFINITY)}) {
    checkAround(edge);
  }
  ASSERT_TRUE(check(static_cast<long double>(NAN)));
  std::mt19937_64 random(20261224);
  for (int draw = 0; draw < 200000; ++draw) {
    // Integers, halves and their neighbours of every size up to 2^66, and any bit pattern.
    const int exponent = static_cast<int>(random() % 67);
    const long double whole = ldexpl(static_cast<long double>(random() >> 1), exponent - 63);
    checkAround(floorl(whole));
    checkAround(floorl(whole) + 0.5L);
    // (Exponent 0 holds subnormals, whose leading bit is clear.)
    const auto biasedExponent = static_cast<std::uint16_t>(random() % 0x7FFF);
    const std::uint64_t significand =
        biasedExponent == 0 ? random() & ~runtime::kLeadingBit : random() | runtime::kLeadingBit;
    checkAround(runtime::RealFromBits({biasedExponent, significand}));
  }
  EXPECT_GT(checked, 3000000);
#endif
}

TEST(RoundingTest, SignOfKeepsZerosAndTheirSign) {
  EXPECT_EQ(runtime::SignOf(1e-30), 1);
  EXPECT_EQ(runtime::SignOf(-3), -1);
  const Real positiveZero = runtime::SignOf(0.0);
  EXPECT_EQ(positiveZero, 0);
  EXPECT_FALSE(IsNegative(positiveZero));
  const Real negativeZero = runtime::SignOf(-0.0);
  EXPECT_EQ(negativeZero, 0);
  EXPECT_TRUE(IsNegative(negativeZero));
  EXPECT_EQ(runtime::RoundToInt16(negativeZero), 0);
}

// --- sine and cosine ------------------------------------------------------------------------

constexpr std::uint64_t kQuarterPiSignificand = 0xC90FDAA22168C235ULL;
__extension__ typedef unsigned __int128 Unsigned128;
__extension__ typedef __int128 Signed128;

// A reference value significand x 2^exponent, the significand normalised to 128 bits.
struct WideValue {
  Unsigned128 significand;  // zero, or with bit 127 set
  int exponent;
  bool negative;
};

WideValue Normalised(Unsigned128 significand, int exponent, bool negative) {
  if (significand == 0) return {0, 0, negative};
  while ((significand >> 127) == 0) {
    significand <<= 1;
    --exponent;
  }
  return {significand, exponent, negative};
}

Unsigned128 HighProduct(Unsigned128 a, Unsigned128 b) {
  const Unsigned128 mask = ~std::uint64_t{0};
  const Unsigned128 low = (a & mask) * (b & mask);
  const Unsigned128 crossA = (a >> 64) * (b & mask);
  const Unsigned128 crossB = (a & mask) * (b >> 64);
  const Unsigned128 middle = (low >> 64) + (crossA & mask) + (crossB & mask);
  return (a >> 64) * (b >> 64) + (crossA >> 64) + (crossB >> 64) + (middle >> 64);
}

// sum of (-u)^n / (first + 2n)! term by term in units of 2^-127, u in units of 2^-128: each
// term is the previous one times u over the next two factors, until it vanishes.
Unsigned128 ReferenceSeries(Unsigned128 u, unsigned first) {
  Unsigned128 term = Unsigned128{1} << 127;
  Unsigned128 positive = term;
  Unsigned128 negative = 0;
  for (unsigned n = 1; term != 0; ++n) {
    const unsigned k = first + 2 * n;
    term = HighProduct(term, u) / (Unsigned128{k - 1} * k);
    (n % 2 == 0 ? positive : negative) += term;
  }
  return positive - negative;
}

// Sine or cosine the reference way: the same exact reduction by C (pi/4 rounded to 64 bits),
// then sin t = t (sin t / t) and cos t from their Taylor series in 128-bit fixed point, each
// within a few units of 2^-120.
WideValue ReferenceSineOrCosine(Real x, bool cosine) {
  const runtime::ExtendedBits bits = runtime::BitsOfReal(x);
  const bool negativeArgument = (bits.signAndExponent >> 15) != 0;
  const int exponent = (bits.signAndExponent & 0x7FFF) - runtime::kExponentBias - 63;
  std::uint64_t angle = bits.significand;  // t = angle x 2^angleExponent
  int angleExponent = exponent;
  unsigned octant = 0;
  if (exponent >= -64) {  // |x| >= 1/2: reduce in units of 2^-64
    const Unsigned128 scaled = Unsigned128{bits.significand} << (exponent + 64);
    octant = static_cast<unsigned>((scaled / kQuarterPiSignificand) % 8);
    angle = static_cast<std::uint64_t>(scaled % kQuarterPiSignificand);
    if (octant % 2 == 1) angle = kQuarterPiSignificand - angle;
    angleExponent = -64;
  }
  const bool fromSine = (octant == 0 || octant == 3 || octant == 4 || octant == 7) != cosine;
  const bool negative =
      (cosine ? (octant >= 2 && octant <= 5) : octant >= 4) != (!cosine && negativeArgument);
  if (angle == 0) return {fromSine ? 0 : Unsigned128{1} << 127, fromSine ? 0 : -127, negative};
  const WideValue t = Normalised(angle, angleExponent, false);
  const int squareShift = -2 * t.exponent - 256;  // u = t^2 in units of 2^-128
  const Unsigned128 u =
      squareShift < 128 ? HighProduct(t.significand, t.significand) >> squareShift : 0;
  if (!fromSine) return Normalised(ReferenceSeries(u, 0), -127, negative);
  const Unsigned128 sineOverAngle = ReferenceSeries(u, 1);
  return Normalised(HighProduct(t.significand, sineOverAngle), t.exponent + 1, negative);
}

// The distance from the reference in units in the last place of the extended format.
double UlpsFrom(Real value, const WideValue& reference) {
  const runtime::ExtendedBits bits = runtime::BitsOfReal(value);
  if (bits.significand == 0 || reference.significand == 0) {
    return bits.significand == reference.significand ? 0 : INFINITY;
  }
  if (((bits.signAndExponent >> 15) != 0) != reference.negative) return INFINITY;
  // The reference in units of the value's last place: its top bits, and the rest as a fraction.
  const int valueExponent = (bits.signAndExponent & 0x7FFF) - runtime::kExponentBias - 63;
  const int shift = valueExponent - reference.exponent;  // about 64
  if (shift < 2 || shift > 126) return INFINITY;
  const Unsigned128 whole = reference.significand >> shift;
  const Unsigned128 rest = reference.significand - (whole << shift);
  const double fraction = std::ldexp(static_cast<double>(rest), -shift);
  const auto difference = static_cast<double>(Signed128{bits.significand} - Signed128(whole));
  return std::fabs(difference - fraction);
}

// Arguments over the whole domain: a fine sweep of the first turns, a geometric sweep up to
// 2^31, and both sides of the octant edges q C.
std::vector<Real> SweepArguments() {
  std::vector<Real> arguments;
  for (int k = 1; k <= 4000; ++k) arguments.push_back(Real(k) * 0.0031415926);
  for (Real x = 1e-12; x < 2147483648.0; x *= 1.37) arguments.push_back(x);
  arguments.push_back(2147483648.0);
  const Real c = runtime::RealFromBits({0x3FFE, kQuarterPiSignificand});
  for (int q = 1; q <= 40; ++q) {
    const Real edge = Real(q) * c;
    arguments.push_back(edge);
    arguments.push_back(NextTowardZero(edge));
    arguments.push_back(NextAwayFromZero(edge));
  }
  const Real farEdge = Real(2734261102) * c;  // the last octant edge below 2^31
  arguments.push_back(farEdge);
  arguments.push_back(NextTowardZero(farEdge));
  return arguments;
}

TEST(SineCosineTest, ZeroAndTheQuarterTurnOfTheBobStep) {
  EXPECT_EQ(runtime::Sine(0), 0);
  EXPECT_TRUE(IsNegative(runtime::Sine(-0.0)));
  EXPECT_EQ(runtime::Cosine(0), 1);
  EXPECT_EQ(runtime::Cosine(PowerOfTwo(-16400)), 1);  // subnormal
  const Real quarterTurn = Real(1.57079601287841796875f);
  const Real cosine = runtime::Cosine(quarterTurn);
  EXPECT_NEAR(static_cast<double>(cosine), 3.1391647865e-7, 1e-16);
  EXPECT_EQ(runtime::RoundToInt16(cosine * 64), 0);
}

TEST(SineCosineTest, TwoToThe31IsTheLargestArgument) {
  const Real largest = 2147483648.0;
  const Real beyond = NextAwayFromZero(largest);
  for (const Real x : {largest, -largest}) {
    EXPECT_EQ(FaultOf([&] { runtime::Sine(x); }), kNoFault);
    EXPECT_EQ(FaultOf([&] { runtime::Cosine(x); }), kNoFault);
  }
  for (const Real x : {beyond, -beyond}) {
    EXPECT_EQ(FaultOf([&] { runtime::Sine(x); }), kIllegalFunctionCall);
    EXPECT_EQ(FaultOf([&] { runtime::Cosine(x); }), kIllegalFunctionCall);
  }
}

TEST(SineCosineTest, SineIsOddAndCosineEvenBitForBit) {
  for (const Real x : SweepArguments()) {
    const Real sine = runtime::Sine(x);
    const Real negatedSine = runtime::Sine(-x);
    EXPECT_TRUE(negatedSine == -sine && IsNegative(negatedSine) != IsNegative(sine)) << x;
    const Real cosine = runtime::Cosine(x);
    const Real mirroredCosine = runtime::Cosine(-x);
    EXPECT_TRUE(mirroredCosine == cosine && IsNegative(mirroredCosine) == IsNegative(cosine)) << x;
  }
}

// Bit patterns (sign and exponent, significand) of arguments and of their sine and cosine as
// first computed with the tangent from a 113-bit evaluation; the 128-bit integer tangent that
// replaced it must keep every one of them.
TEST(SineCosineTest, KeepTheirRecordedBitPatterns) {
  struct Recorded {
    runtime::ExtendedBits argument;
    runtime::ExtendedBits sine;
    runtime::ExtendedBits cosine;
  };
  const Recorded cases[] = {
      // 0.1f, 1.600000262260437f, 3.0f, -2.5f, 100.0f, 7 x 0.392699f
      {{0x3FFB, 0xCCCCCD0000000000}, {0x3FFB, 0xCC75768F50115461}, {0x3FFE, 0xFEB897CC9D2CD882}},
      {{0x3FFF, 0xCCCCCF0000000000}, {0x3FFE, 0xFFE40E1E1E1F0C32}, {0xBFF9, 0xEF3462E866E3FFF0}},
      {{0x4000, 0xC000000000000000}, {0x3FFC, 0x9081C36DB6AADA7C}, {0xBFFE, 0xFD7025F42F2E9307}},
      {{0xC000, 0xA000000000000000}, {0xBFFE, 0x9935786E7E558406}, {0xBFFE, 0xCD17BF7C2C5BE958}},
      {{0x4005, 0xC800000000000000}, {0xBFFE, 0x81A12DBC626DC051}, {0x3FFE, 0xDCC0EDFB32FEFB10}},
      {{0x4000, 0xAFEDDD0000000000}, {0x3FFD, 0xC3EF263D2A51C119}, {0xBFFE, 0xEC835AF2A7753CE4}},
      // 10^-5, 2^31, 12345.678, C, 3 C, 0.7853981f, 10^9
      {{0x3FEE, 0xA7C5AC471B478423}, {0x3FEE, 0xA7C5AC470F450F0E}, {0x3FFE, 0xFFFFFFFFC906404C}},
      {{0x401E, 0x8000000000000000}, {0xBFFE, 0xF8A7C89F5674344C}, {0x3FFC, 0xF38616A8067595D3}},
      {{0x400C, 0xC0E6B645A1CAC083}, {0xBFFE, 0xB43EAC484B8DF1DD}, {0x3FFE, 0xB5CA61DDF13CC33A}},
      {{0x3FFE, 0xC90FDAA22168C235}, {0x3FFE, 0xB504F333F9DE6485}, {0x3FFE, 0xB504F333F9DE6485}},
      {{0x4000, 0x96CBE3F9990E91A8}, {0x3FFE, 0xB504F333F9DE6483}, {0xBFFE, 0xB504F333F9DE6485}},
      {{0x3FFE, 0xC90FDA0000000000}, {0x3FFE, 0xB504F2C1551CA2A3}, {0x3FFE, 0xB504F3A69E9FDDCA}},
      {{0x401C, 0xEE6B280000000000}, {0x3FFE, 0x8BBC65740F7ED654}, {0x3FFE, 0xD67FC639BBA6FBE6}},
  };
  for (const Recorded& c : cases) {
    const Real x = runtime::RealFromBits(c.argument);
    const runtime::ExtendedBits sine = runtime::BitsOfReal(runtime::Sine(x));
    const runtime::ExtendedBits cosine = runtime::BitsOfReal(runtime::Cosine(x));
    EXPECT_EQ(sine.signAndExponent, c.sine.signAndExponent) << x;
    EXPECT_EQ(sine.significand, c.sine.significand) << x;
    EXPECT_EQ(cosine.signAndExponent, c.cosine.signAndExponent) << x;
    EXPECT_EQ(cosine.significand, c.cosine.significand) << x;
  }
}

// The tangent pair is (tan, 1) with the tangent within half a unit; the two squares, the sum,
// the root and the quotient each round once more, which leaves the result within 3 units.
TEST(SineCosineTest, AgreesWithAHighPrecisionReferenceWithinThreeUlps) {
  double worstSine = 0;
  double worstCosine = 0;
  for (const Real x : SweepArguments()) {
    worstSine = std::max(worstSine, UlpsFrom(runtime::Sine(x), ReferenceSineOrCosine(x, false)));
    worstCosine =
        std::max(worstCosine, UlpsFrom(runtime::Cosine(x), ReferenceSineOrCosine(x, true)));
  }
  EXPECT_LE(worstSine, 3.0);
  EXPECT_LE(worstCosine, 3.0);
}

// --- square root, integers, real faults --------------------------------------------------------

TEST(SquareRootTest, IsCorrectlyRoundedAndRejectsNegatives) {
  EXPECT_EQ(runtime::SquareRoot(0), 0);
  EXPECT_TRUE(IsNegative(runtime::SquareRoot(-0.0)));
  // sqrt 2 = 1.6A09E667F3BCC908B2F... (hexadecimal): rounded down at 64 bits.
  const Real rootTwo = runtime::RealFromBits({0x3FFF, 0xB504F333F9DE6484ULL});
  EXPECT_EQ(runtime::SquareRoot(2), rootTwo);
  EXPECT_EQ(runtime::SquareRoot(512), rootTwo * 16);
  EXPECT_EQ(FaultOf([] { runtime::SquareRoot(-1); }), kIllegalFunctionCall);
  EXPECT_EQ(FaultOf([] { runtime::SquareRoot(-PowerOfTwo(-16440)); }), kIllegalFunctionCall);
}

TEST(Int16Test, WrapsAndDividesTowardZero) {
  EXPECT_EQ(runtime::Wrap16(32767 + 1), -32768);
  EXPECT_EQ(runtime::Wrap16(300 * 300), 24464);
  EXPECT_EQ(runtime::DivideInt16(7, 2), 3);
  EXPECT_EQ(runtime::DivideInt16(-7, 2), -3);
  EXPECT_EQ(runtime::RemainderInt16(-7, 2), -1);
  EXPECT_EQ(runtime::RemainderInt16(7, -2), 1);
  EXPECT_EQ(runtime::DivideInt16(-32768, 1), -32768);
}

TEST(Int16Test, ZeroDivisorAndTheOneOverflowingQuotientFault) {
  EXPECT_EQ(FaultOf([] { runtime::DivideInt16(5, 0); }), kDivisionByZero);
  EXPECT_EQ(FaultOf([] { runtime::RemainderInt16(5, 0); }), kDivisionByZero);
  EXPECT_EQ(FaultOf([] { runtime::DivideInt16(-32768, -1); }), kDivisionByZero);
  EXPECT_EQ(FaultOf([] { runtime::RemainderInt16(-32768, -1); }), kDivisionByZero);
}

TEST(RealFaultTest, DivisionByZeroAndInvalidDivision) {
  EXPECT_EQ(FaultOf([] { runtime::Divide(1, 0); }), kDivisionByZero);
  EXPECT_EQ(FaultOf([] { runtime::Divide(-1, -0.0); }), kDivisionByZero);
  EXPECT_EQ(FaultOf([] { runtime::Divide(0, 0); }), kOverflow);
  EXPECT_EQ(runtime::Divide(1, 4), 0.25);
}

TEST(RealFaultTest, StoringToFloat32RoundsOnceAndFaultsOnlyBeyondTheLargestFinite) {
  EXPECT_EQ(FaultOf([] { runtime::StoreFloat32(1e39); }), kOverflow);
  EXPECT_EQ(FaultOf([] { runtime::StoreFloat32(-1e39); }), kOverflow);
  float tiny = 1;
  EXPECT_EQ(FaultOf([&] { tiny = runtime::StoreFloat32(1e-46); }), kNoFault);
  EXPECT_EQ(tiny, 0.0f);
  // Half a float32 unit above the largest finite value is a tie that rounds to the even
  // neighbour, 2^128; anything below the tie rounds back to the largest finite value.
  const Real largest = FLT_MAX;
  const Real halfUnit = PowerOfTwo(103);
  EXPECT_EQ(FaultOf([&] { runtime::StoreFloat32(largest + halfUnit); }), kOverflow);
  EXPECT_EQ(runtime::StoreFloat32(largest + halfUnit - PowerOfTwo(80)), FLT_MAX);
  EXPECT_EQ(runtime::StoreFloat32(0.1), 0.100000001490116119384765625f);
}

}  // namespace
