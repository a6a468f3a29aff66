/*
 * Checks how a failure travels out of nested calls that return a Result. Two helpers fail on
 * request, Steps takes each through MAZEWALK_TRY, and a counter passed by reference shows how far
 * it got before returning. A second pair does the same with a value that can only be moved, and
 * the last test checks the line Report writes and the status it hands back.
 */
#include "host/common/failure.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace host {
namespace {

Result<int> Number(bool fails) {
  if (fails) return Failure{"no number", exit_status::kBadInput};
  return 7;
}

Result<void> Nothing(bool fails) {
  if (fails) return Failure{"nothing failed", exit_status::kOutputFailed};
  return {};
}

// Steps through both kinds, counting the steps it passed.
Result<int> Steps(bool numberFails, bool nothingFails, int& passed) {
  const int number = MAZEWALK_TRY(Number(numberFails));
  // Reached only once Number has succeeded, so its failure leaves the count at 0 and Nothing's
  // leaves it at 1.
  ++passed;
  MAZEWALK_TRY(Nothing(nothingFails));
  ++passed;
  return number * 2;
}

TEST(FailureTest, TryGivesTheValueOrReturnsTheFirstFailureWithItsStatus) {
  struct Case {
    bool numberFails;
    bool nothingFails;
    int passed;
    std::string message;  // empty: 14 comes back
  };
  // Where both would fail, the count of 0 and the first message show that Nothing was never
  // called.
  for (const Case& step :
       {Case{false, false, 2, ""}, Case{true, false, 0, "no number"},
        Case{true, true, 0, "no number"}, Case{false, true, 1, "nothing failed"}}) {
    int passed = 0;
    const Result<int> result = Steps(step.numberFails, step.nothingFails, passed);
    EXPECT_EQ(passed, step.passed);
    if (step.message.empty()) {
      ASSERT_TRUE(result);
      EXPECT_EQ(*result, 14);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.failure().message, step.message);
      EXPECT_EQ(result.failure().status,
                step.numberFails ? exit_status::kBadInput : exit_status::kOutputFailed);
    }
  }
}

Result<std::unique_ptr<int>> Owned() {
  return std::make_unique<int>(3);
}

Result<int> TakesOwned() {
  // A unique_ptr has no copy, so this line compiles only while the macro moves the value out of
  // the Result.
  const std::unique_ptr<int> owned = MAZEWALK_TRY(Owned());
  return *owned;
}

TEST(FailureTest, TryMovesAValueThatCannotBeCopied) {
  const Result<int> result = TakesOwned();
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, 3);
}

TEST(FailureTest, ReportWritesTheProgramsLineAndGivesTheStatus) {
  std::ostringstream to;
  EXPECT_EQ(Report(to, Failure{"t.trace: cannot write", exit_status::kOutputFailed}),
            exit_status::kOutputFailed);
  EXPECT_EQ(to.str(), "mazewalk: t.trace: cannot write\n");
}

}  // namespace
}  // namespace host
