// The program's console number format against an independently written one, over the values
// where such formatters go wrong: decade boundaries, seventh-digit carries, exact halves,
// subnormals, the ends of the range, and a wide sample of arbitrary bit patterns.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "runtime/console.h"
#include "tests/reference/number_format_reference.h"

namespace reference {
namespace {

constexpr int kSmallestDecade = -45;
constexpr int kLargestDecade = 38;
constexpr int kNeighbourSteps = 3;
constexpr int kMismatchesShown = 20;

// Compares both formatters on a value and its negation, reporting only the first mismatches.
class Comparison {
 public:
  void Check(float value) {
    CheckOne(value);
    CheckOne(-value);
  }

  // The value and its float32 neighbours, a few steps each way.
  void CheckNeighbourhood(float value) {
    float below = value;
    float above = value;
    Check(value);
    for (int step = 0; step < kNeighbourSteps; ++step) {
      below = std::nextafter(below, 0.0f);
      above = std::nextafter(above, std::numeric_limits<float>::infinity());
      if (std::isfinite(below)) Check(below);
      if (std::isfinite(above)) Check(above);
    }
  }

  int Mismatches() const { return mismatches_; }

 private:
  void CheckOne(float value) {
    const std::string expected = FormatConsoleNumber(value);
    const std::string actual = runtime::FormatNumber(value);
    if (actual == expected) return;
    if (++mismatches_ <= kMismatchesShown) {
      ADD_FAILURE() << "bits 0x" << std::hex << std::bit_cast<std::uint32_t>(value) << std::dec
                    << " (" << static_cast<double>(value) << "): program \"" << actual
                    << "\", reference \"" << expected << "\"";
    }
  }

  int mismatches_ = 0;
};

// The float32 nearest to a decimal written as mantissa and decade.
float Nearest(const std::string& mantissa, int decade) {
  return std::strtof((mantissa + "e" + std::to_string(decade)).c_str(), nullptr);
}

struct TableCase {
  float value;
  const char* text;
};

// The worked examples of the format, checked against both formatters so that the reference is
// anchored to the format as well as to the program.
TEST(NumberFormatCrossCheckTest, WorkedExamples) {
  const std::vector<TableCase> cases = {
      {48.78049f, " 48.78049"},
      {123.4567f, " 123.4567"},
      {51.2f, " 51.2"},
      {-3.5f, "-3.5"},
      {0.05f, " .05"},
      {0.5f, " .5"},
      {1.0f / 3.0f, " .3333333"},
      {2.0f / 3.0f, " .6666667"},
      {1234567.0f, " 1234567"},
      {1234567.5f, " 1234568"},
      {1200000.0f, " 1200000"},
      {12345678.0f, " 1.234568E+07"},
      {1e7f, " 1E+07"},
      {0.00001f, " .00001"},
      {0.0000001f, " .0000001"},
      {1.5e-7f, " 1.5E-07"},
      {1.2345e-5f, " 1.2345E-05"},
      {2.5e10f, " 2.5E+10"},
      {-1e-10f, "-1E-10"},
      {0.0f, " 0"},
      {-0.0f, " 0"},
      // Below its power of ten as a float32: the carry through every digit lifts the decade,
      // and for 1e-6 turns exponent notation into fixed.
      {1e-9f, " 1E-09"},
      {1e-6f, " .000001"},
      {1e11f, " 1E+11"},
      // Seventh-digit carries, and the ends of the range.
      {9999999.0f, " 9999999"},
      {4999999.5f, " 5000000"},
      {999999.94f, " 999999.9"},
      {-9999999.0f, "-9999999"},
      {0.1f, " .1"},
      {1e-8f, " 1E-08"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
      {std::numeric_limits<float>::max(), " 3.402823E+38"},
      {std::numeric_limits<float>::min(), " 1.175494E-38"},
  };
  for (const TableCase& entry : cases) {
    EXPECT_EQ(FormatConsoleNumber(entry.value), entry.text) << "reference, " << entry.value;
    EXPECT_EQ(runtime::FormatNumber(entry.value), entry.text) << "program, " << entry.value;
  }
}

TEST(NumberFormatCrossCheckTest, DecadeBoundaries) {
  Comparison comparison;
  for (int decade = kSmallestDecade; decade <= kLargestDecade; ++decade) {
    comparison.CheckNeighbourhood(Nearest("1", decade));
  }
  comparison.CheckNeighbourhood(std::numeric_limits<float>::max());
  comparison.CheckNeighbourhood(std::numeric_limits<float>::min());
  EXPECT_EQ(comparison.Mismatches(), 0);
}

// Decimal halves at the eighth digit, where the seventh rounds up or carries through nines.
TEST(NumberFormatCrossCheckTest, EighthDigitHalvesAndCarries) {
  const std::vector<std::string> mantissas = {
      "9.9999995", "9.9999994999", "9.99999949", "1.0000005", "1.00000049", "1.2345675",
      "1.2345665", "4.9999995",    "9.9999985",  "9.999999",  "5.0000005",  "8.3886075"};
  Comparison comparison;
  for (int decade = kSmallestDecade; decade <= kLargestDecade; ++decade) {
    for (const std::string& mantissa : mantissas) {
      const float value = Nearest(mantissa, decade);
      if (std::isfinite(value) && value != 0.0f) comparison.CheckNeighbourhood(value);
    }
  }
  EXPECT_EQ(comparison.Mismatches(), 0);
}

// Halves that float32 holds exactly: n + 0.5 below 2^23, and eight-digit integers ending in 5.
TEST(NumberFormatCrossCheckTest, ExactHalves) {
  constexpr int kStride = 97;
  Comparison comparison;
  for (int whole = 1000000; whole < 8388608; whole += kStride) {
    comparison.Check(static_cast<float>(whole) + 0.5f);
  }
  for (int whole = 10000005; whole < 16777216; whole += 10 * kStride) {
    comparison.Check(static_cast<float>(whole));
  }
  EXPECT_EQ(comparison.Mismatches(), 0);
}

TEST(NumberFormatCrossCheckTest, Subnormals) {
  constexpr std::uint32_t kLargestSubnormal = 0x007FFFFFu;
  constexpr std::uint32_t kStride = 4099;
  Comparison comparison;
  for (std::uint32_t bits = 1; bits <= kLargestSubnormal; bits += kStride) {
    comparison.Check(std::bit_cast<float>(bits));
  }
  for (std::uint32_t bit = 1; bit <= kLargestSubnormal; bit <<= 1) {
    comparison.CheckNeighbourhood(std::bit_cast<float>(bit));
  }
  comparison.CheckNeighbourhood(std::bit_cast<float>(kLargestSubnormal));
  EXPECT_EQ(comparison.Mismatches(), 0);
}

TEST(NumberFormatCrossCheckTest, ArbitraryBitPatterns) {
  constexpr int kPatterns = 1000000;
  std::mt19937 generator(20240601u);
  Comparison comparison;
  for (int drawn = 0; drawn < kPatterns; ++drawn) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(generator()));
    if (std::isfinite(value)) comparison.Check(value);
  }
  EXPECT_EQ(comparison.Mismatches(), 0);
}

}  // namespace
}  // namespace reference
