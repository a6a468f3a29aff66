/*
 * Answers the runtime's questions about time from the system's wall clock and steady clock, and
 * passes its output to stdout, flushed after each write.
 */
#include "host/system_host.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace host {

runtime::TimeOfDay SystemHost::LocalTimeOfDay() {
  using namespace std::chrono;
  // One reading serves both the seconds and the fraction, so they cannot disagree: 5.987 seconds
  // past the minute gives 5 and 98.
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto withinSecond = duration_cast<milliseconds>(now - system_clock::from_time_t(seconds));
  constexpr int kMillisecondsPerHundredth = 10;
  // A leap second shows as 59.
  return {local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
          static_cast<int>(withinSecond.count()) / kMillisecondsPerHundredth};
}

std::int64_t SystemHost::MonotonicMicroseconds() {
  using namespace std::chrono;
  // Setting the wall clock does not move this one; only differences between readings mean
  // anything.
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemHost::WriteOutput(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

}  // namespace host
