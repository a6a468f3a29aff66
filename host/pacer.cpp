#include "host/pacer.h"

namespace host {
namespace {

// Further behind than this, the missed slots are given up.
constexpr std::chrono::milliseconds kLargestDebt{250};

}  // namespace

Pacer::Pacer(double passesPerSecond) : period_(1.0 / passesPerSecond) {}

Pacer::Clock::time_point Pacer::SlotForNextPass(Clock::time_point now) {
  Clock::time_point slot = start_ + std::chrono::round<Clock::duration>(
                                        period_ * static_cast<double>(passesSinceStart_));
  if (passesSinceStart_ == 0 || now - slot > kLargestDebt) {
    start_ = now;
    passesSinceStart_ = 0;
    slot = now;
  }
  ++passesSinceStart_;
  return slot;
}

}  // namespace host
