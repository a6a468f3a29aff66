// Holds the passes of the frame loop to a steady rate: pass n may start at start + n / rate,
// so every pass, the first included, lasts one period.
#pragma once

#include <chrono>
#include <cstdint>

namespace host {

class Pacer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Pacer(double passesPerSecond);

  // Called once per pass, just before its keyboard read: the moment the pass may go on. After a
  // stall the schedule starts again from `now` instead of letting the passes catch up in a burst.
  Clock::time_point SlotForNextPass(Clock::time_point now);

 private:
  Clock::time_point SlotAfter(std::uint64_t passes) const;

  std::chrono::duration<double> period_;
  Clock::time_point start_{};
  std::uint64_t passesSinceStart_ = 0;
};

}  // namespace host
