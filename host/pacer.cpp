#include "host/pacer.h"

namespace host {
namespace {

// Further behind than this, the missed slots are given up.
constexpr std::chrono::milliseconds kLargestDebt{250};

}  // namespace

Pacer::Pacer(double passesPerSecond) : period_(1.0 / passesPerSecond) {}

// Each pass takes one period of the emulated machine's time, the first one too, so that P
// passes span P periods and the reported rate is the paced one.
Pacer::Clock::time_point Pacer::SlotForNextPass(Clock::time_point now) {
  if (passesSinceStart_ == 0 || now - SlotAfter(passesSinceStart_) > kLargestDebt) {
    start_ = now;
    passesSinceStart_ = 0;
  }
  ++passesSinceStart_;
  return SlotAfter(passesSinceStart_);
}

Pacer::Clock::time_point Pacer::SlotAfter(std::uint64_t passes) const {
  return start_ + std::chrono::round<Clock::duration>(period_ * static_cast<double>(passes));
}

}  // namespace host
