// Holds the passes of the frame loop to a steady rate: pass n may start at start + n / rate,
// so every pass, the first included, lasts one period.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "host/common/failure.h"

namespace host {

// Passes per second; no value means unpaced.
using Pace = std::optional<double>;

// The window's pace when none is asked for: what the original machines managed, near enough.
inline constexpr double kWindowPace = 35.0;

// The paces a run can be held to, in passes per second: one pass in 100 seconds at the
// slowest; beyond a million a second a pass outlasts its slot anyway ("max" runs unpaced).
inline constexpr double kSlowestPace = 0.01;
inline constexpr double kFastestPace = 1e6;

// "max" (unpaced) or a decimal number of passes per second from kSlowestPace to kFastestPace;
// nothing for any other text.
std::optional<Pace> ParsePace(std::string_view text);

class Pacer {
 public:
  using Clock = std::chrono::steady_clock;

  // A pacer for a pace from kSlowestPace to kFastestPace (all that ParsePace gives); a failure
  // for any other, whose periods the schedule could not count.
  static Result<Pacer> For(double passesPerSecond);

  // Called once per pass, just before its keyboard read: the moment the pass may go on. After a
  // stall the schedule starts again from `now` instead of letting the passes catch up in a burst.
  Clock::time_point SlotForNextPass(Clock::time_point now);

 private:
  explicit Pacer(double period) : period_(period) {}
  Clock::time_point SlotAfter(std::uint64_t passes) const;

  std::chrono::duration<double> period_;
  Clock::time_point start_{};
  std::uint64_t passesSinceStart_ = 0;
};

}  // namespace host
