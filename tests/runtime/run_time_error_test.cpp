#include "runtime/run_time_error.h"

#include <gtest/gtest.h>

#include "runtime/numeric.h"

namespace runtime {
namespace {

std::uint32_t LocationOf(void (*raise)()) {
  try {
    raise();
  } catch (const RunTimeError& error) {
    return error.Location();
  }
  ADD_FAILURE() << "nothing was raised";
  return 0;
}

// The address is SSSS:OOOO with the segment from the raising file's name and the offset its
// line: the caller's line, not one inside the reporting function.
TEST(RunTimeErrorTest, AddressIsTheRaisingFileAndLine) {
  constexpr std::uint32_t kThisFileSegment = 0xDE5C;  // from "run_time_error_test.cpp"
  const std::uint32_t line = __LINE__ + 1;
  const std::uint32_t location = LocationOf([] { ReportRunTimeError(ErrorNumber::Overflow); });
  EXPECT_EQ(location, (kThisFileSegment << 16) | line);
}

TEST(RunTimeErrorTest, NumericFaultsCarryTheAddressOfTheNumericModule) {
  constexpr std::uint32_t kNumericSegment = 0xE505;  // from "numeric.cpp"
  const std::uint32_t location = LocationOf([] { Divide(Real(1), Real(0)); });
  EXPECT_EQ(location >> 16, kNumericSegment);
}

}  // namespace
}  // namespace runtime
