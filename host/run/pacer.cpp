#include "host/run/pacer.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "host/common/exit_status.h"

namespace host {
namespace {

// Further behind than this, the missed slots are given up.
constexpr std::chrono::milliseconds kLargestDebt{250};
// The schedule moves its start on to a slot after this many passes, so that the span it
// computes stays below 2^20 periods of at most 100 s: about 10^17 ns, far inside the clock's
// 64-bit range, however long the run.
constexpr std::uint64_t kPassesPerSchedule = std::uint64_t{1} << 20;

// Digits with at most one point, and an optional exponent: no sign, space, hexadecimal or
// "inf", so that every host reads a pace the same way.
bool IsPlainDecimal(std::string_view text) {
  std::size_t at = 0;
  const auto digits = [&text, &at] {
    const std::size_t first = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at - first;
  };
  std::size_t mantissa = digits();
  if (at < text.size() && text[at] == '.') {
    ++at;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (digits() == 0) return false;
  }
  return at == text.size();
}

}  // namespace

std::optional<Pace> ParsePace(std::string_view text) {
  if (text == "max") return Pace{};
  if (!IsPlainDecimal(text)) return std::nullopt;
  // strtod, correctly rounded, as every standard library here has it.
  const double value = std::strtod(std::string(text).c_str(), nullptr);
  if (!std::isfinite(value) || value < kSlowestPace || value > kFastestPace) return std::nullopt;
  return Pace{value};
}

Result<Pacer> Pacer::For(double passesPerSecond) {
  if (!(passesPerSecond >= kSlowestPace && passesPerSecond <= kFastestPace)) {
    return Failure{"pace out of range", exit_status::kInternalFailure};
  }
  return Pacer(1.0 / passesPerSecond);
}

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
