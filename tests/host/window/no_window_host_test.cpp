#include <gtest/gtest.h>

#include <string>

#include "host/common/exit_status.h"
#include "host/window/window_host.h"

namespace host {
namespace {

// A build without the window refuses a windowed run with the no-display status, and says how
// to run it instead.
TEST(NoWindowHostTest, RefusesAWindowedRunAndPointsToHeadless) {
  ::testing::internal::CaptureStderr();
  const int status = RunWindow(WindowRunOptions{});
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, exit_status::kNoDisplay);
  EXPECT_NE(said.find("--headless"), std::string::npos) << said;
}

}  // namespace
}  // namespace host
