#include "runtime/numeric.h"

#include <gtest/gtest.h>
#include <quadmath.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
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
      {2.5L, 2, kNoFault},           {3.5L, 4, kNoFault},
      {-2.5L, -2, kNoFault},         {0.5L, 0, kNoFault},
      {-0.5L, 0, kNoFault},          {1.5L, 2, kNoFault},
      {-0.0L, 0, kNoFault},          {32767.49L, 32767, kNoFault},
      {-32768.5L, -32768, kNoFault}, {32767.5L, 0, kOverflow},
      {-32769.0L, 0, kOverflow},     {-32768.500001L, 0, kOverflow},
      {1e30L, 0, kOverflow},         {-9223372036854775808.0L, 0, kOverflow},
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
      {-2147483648.5L, INT32_MIN, kNoFault},
      {2147483647.49L, INT32_MAX, kNoFault},
      {-2.5L, -2, kNoFault},
      {2147483647.5L, 0, kOverflow},
      {-2147483649.0L, 0, kOverflow},
      {9223372036854775808.0L, 0, kOverflow},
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
  const Real twoToThe62 = std::ldexp(Real{1}, 62);
  const struct {
    Real value;
    Real expected;
  } cases[] = {
      {-0.5L, -1},
      {-1, -1},
      {0.999999L, 0},
      {7, 7},
      {twoToThe62 + 0.5L, twoToThe62},
      {-(twoToThe62 + 0.5L), -(twoToThe62 + 1)},
  };
  for (const auto& c : cases) EXPECT_EQ(runtime::FloorReal(c.value), c.expected) << c.value;
  EXPECT_EQ(2.75L - runtime::FloorReal(2.75L), 0.75L);
}

TEST(RoundingTest, SignOfKeepsZerosAndTheirSign) {
  EXPECT_EQ(runtime::SignOf(1e-30L), 1);
  EXPECT_EQ(runtime::SignOf(-3), -1);
  const Real positiveZero = runtime::SignOf(0.0L);
  EXPECT_EQ(positiveZero, 0);
  EXPECT_FALSE(std::signbit(positiveZero));
  const Real negativeZero = runtime::SignOf(-0.0L);
  EXPECT_EQ(negativeZero, 0);
  EXPECT_TRUE(std::signbit(negativeZero));
  EXPECT_EQ(runtime::RoundToInt16(negativeZero), 0);
}

// --- sine and cosine ------------------------------------------------------------------------

constexpr std::uint64_t kQuarterPiSignificand = 0xC90FDAA22168C235ULL;

// Sine or cosine the reference way: the same reduction by C (pi/4 rounded to 64 bits), done
// independently in 113-bit arithmetic, and the function of the reduced angle from libquadmath.
__float128 ReferenceSineOrCosine(Real x, bool cosine) {
  const __float128 c = ldexpq(static_cast<__float128>(kQuarterPiSignificand), -64);
  const __float128 a = fabsq(static_cast<__float128>(x));
  __float128 q = floorq(a / c);
  __float128 r = a - q * c;  // exact: a and q c are multiples of 2^-64 below 2^32
  if (r < 0) {
    q -= 1;
    r += c;
  } else if (r >= c) {
    q += 1;
    r -= c;
  }
  const int octant = static_cast<int>(fmodq(q, 8));
  const __float128 theta = octant % 2 == 0 ? r : c - r;
  const bool fromSine = (octant == 0 || octant == 3 || octant == 4 || octant == 7) != cosine;
  __float128 result = fromSine ? sinq(theta) : cosq(theta);
  const bool negative = cosine ? (octant >= 2 && octant <= 5) : octant >= 4;
  if (negative) result = -result;
  if (!cosine && x < 0) result = -result;
  return result;
}

// The distance from the reference in units in the last place of the extended format.
double UlpsFrom(Real value, __float128 reference) {
  if (reference == 0) return value == 0 ? 0 : INFINITY;
  const __float128 ulp = ldexpq(1, ilogbq(reference) - 63);
  return static_cast<double>(fabsq(static_cast<__float128>(value) - reference) / ulp);
}

// Arguments over the whole domain: a fine sweep of the first turns, a geometric sweep up to
// 2^31, and both sides of the octant edges q C.
std::vector<Real> SweepArguments() {
  std::vector<Real> arguments;
  for (int k = 1; k <= 4000; ++k) arguments.push_back(Real(k) * 0.0031415926L);
  for (Real x = 1e-12L; x < 2147483648.0L; x *= 1.37L) arguments.push_back(x);
  arguments.push_back(2147483648.0L);
  const Real c = std::ldexp(static_cast<Real>(kQuarterPiSignificand), -64);
  for (int q = 1; q <= 40; ++q) {
    const Real edge = Real(q) * c;
    arguments.push_back(edge);
    arguments.push_back(std::nextafter(edge, Real{0}));
    arguments.push_back(std::nextafter(edge, Real{10}));
  }
  const Real farEdge = Real(2734261102) * c;  // the last octant edge below 2^31
  arguments.push_back(farEdge);
  arguments.push_back(std::nextafter(farEdge, Real{0}));
  return arguments;
}

TEST(SineCosineTest, ZeroAndTheQuarterTurnOfTheBobStep) {
  EXPECT_EQ(runtime::Sine(0), 0);
  EXPECT_TRUE(std::signbit(runtime::Sine(-0.0L)));
  EXPECT_EQ(runtime::Cosine(0), 1);
  EXPECT_EQ(runtime::Cosine(std::ldexp(Real{1}, -16400)), 1);  // subnormal
  const Real quarterTurn = Real(1.57079601287841796875f);
  const Real cosine = runtime::Cosine(quarterTurn);
  EXPECT_NEAR(static_cast<double>(cosine), 3.1391647865e-7, 1e-16);
  EXPECT_EQ(runtime::RoundToInt16(cosine * 64), 0);
}

TEST(SineCosineTest, TwoToThe31IsTheLargestArgument) {
  const Real largest = 2147483648.0L;
  const Real beyond = std::nextafter(largest, Real{INFINITY});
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
    EXPECT_TRUE(negatedSine == -sine && std::signbit(negatedSine) != std::signbit(sine)) << x;
    const Real cosine = runtime::Cosine(x);
    const Real mirroredCosine = runtime::Cosine(-x);
    EXPECT_TRUE(mirroredCosine == cosine && std::signbit(mirroredCosine) == std::signbit(cosine))
        << x;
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
  EXPECT_TRUE(std::signbit(runtime::SquareRoot(-0.0L)));
  EXPECT_EQ(runtime::SquareRoot(512), static_cast<Real>(sqrtq(512)));
  EXPECT_EQ(runtime::SquareRoot(2), static_cast<Real>(sqrtq(2)));
  EXPECT_EQ(FaultOf([] { runtime::SquareRoot(-1); }), kIllegalFunctionCall);
  EXPECT_EQ(FaultOf([] { runtime::SquareRoot(-std::ldexp(Real{1}, -16440)); }),
            kIllegalFunctionCall);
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
  EXPECT_EQ(FaultOf([] { runtime::Divide(-1, -0.0L); }), kDivisionByZero);
  EXPECT_EQ(FaultOf([] { runtime::Divide(0, 0); }), kOverflow);
  EXPECT_EQ(runtime::Divide(1, 4), 0.25L);
}

TEST(RealFaultTest, StoringToFloat32RoundsOnceAndFaultsOnlyBeyondTheLargestFinite) {
  EXPECT_EQ(FaultOf([] { runtime::StoreFloat32(1e39L); }), kOverflow);
  EXPECT_EQ(FaultOf([] { runtime::StoreFloat32(-1e39L); }), kOverflow);
  float tiny = 1;
  EXPECT_EQ(FaultOf([&] { tiny = runtime::StoreFloat32(1e-46L); }), kNoFault);
  EXPECT_EQ(tiny, 0.0f);
  // Half a float32 unit above the largest finite value is a tie that rounds to the even
  // neighbour, 2^128; anything below the tie rounds back to the largest finite value.
  const Real largest = FLT_MAX;
  const Real halfUnit = std::ldexp(Real{1}, 103);
  EXPECT_EQ(FaultOf([&] { runtime::StoreFloat32(largest + halfUnit); }), kOverflow);
  EXPECT_EQ(runtime::StoreFloat32(largest + halfUnit - std::ldexp(Real{1}, 80)), FLT_MAX);
  EXPECT_EQ(runtime::StoreFloat32(0.1L), 0.100000001490116119384765625f);
}

}  // namespace
