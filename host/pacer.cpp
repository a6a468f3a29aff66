#include "host/pacer.h"

#include <stdexcept>

namespace host {
namespace {

// Further behind than this, the missed slots are given up.
constexpr std::chrono::milliseconds kLargestDebt{250};
// The schedule moves its start on to a slot after this many passes, so that the span it
// computes stays below 2^20 periods of at most 100 s: about 10^17 ns, far inside the clock's
// 64-bit range, however long the run.
constexpr std::uint64_t kPassesPerSchedule = std::uint64_t{1} << 20;

double CheckedPeriod(double passesPerSecond) {
  if (!(passesPerSecond >= kSlowestPace && passesPerSecond <= kFastestPace)) {
    throw std::out_of_range("pace out of range");
  }
  return 1.0 / passesPerSecond;
}

}  // namespace

Pacer::Pacer(double passesPerSecond) : period_(CheckedPeriod(passesPerSecond)) {}

// Each pass takes one period of the emulated machine's time, the first one too, so that P
// passes span P periods and the reported rate is the paced one.
Pacer::Clock::time_point Pacer::SlotForNextPass(Clock::time_point now) {
  if (passesSinceStart_ == 0 || now - SlotAfter(passesSinceStart_) > kLargestDebt) {
    start_ = now;
    passesSinceStart_ = 0;
  }
  if (passesSinceStart_ == kPassesPerSchedule) {
    start_ = SlotAfter(passesSinceStart_);
    passesSinceStart_ = 0;
  }
  ++passesSinceStart_;
  return SlotAfter(passesSinceStart_);
}

Pacer::Clock::time_point Pacer::SlotAfter(std::uint64_t passes) const {
  return start_ + std::chrono::round<Clock::duration>(period_ * static_cast<double>(passes));
}

}  // namespace host
