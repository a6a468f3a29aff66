/*
 * Times the passes of a run and sums them up as figures. PassStarts notes when a pass began,
 * PassComposed adds the time since then to a table of counts, and RunEnded fills in the figures,
 * which are zero until then. Percentiles are read from the counts, so no single pass time is
 * stored.
 */
#include "host/outputs/run_statistics.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

namespace host {
namespace {

// A float32 time's bit pattern with its 13 low mantissa bits dropped; one count for each, from
// 2^-10 to 2^32 microseconds: 42 powers of two of 1024 counts each, and one for 2^32 and above.
constexpr unsigned kDroppedBits = 13;
constexpr std::uint32_t kExponentBias = 127;
constexpr unsigned kMantissaBits = 23;
constexpr std::uint32_t kLowestKey = (kExponentBias - 10) << (kMantissaBits - kDroppedBits);
constexpr std::uint32_t kHighestKey = (kExponentBias + 32) << (kMantissaBits - kDroppedBits);

// Undoes the key made in Add and gives the smallest time that a count stands for: index 0 gives
// 2^-10, and index 10240 (ten powers of two further) gives 1.0.
float LeastOfCount(std::size_t index) {
  return std::bit_cast<float>((static_cast<std::uint32_t>(index) + kLowestKey) << kDroppedBits);
}

}  // namespace

PassTimes::PassTimes() : counts_(kHighestKey - kLowestKey + 1, 0) {}

// The bit patterns of non-negative floats sort as their values do, so the shifted pattern serves
// as an ordered index. For 1.5 the key is 130560, less the lowest key 119808: index 10752.
void PassTimes::Add(float microseconds) {
  const float time = microseconds > 0.0f ? microseconds : 0.0f;  // and no NaN
  const std::uint32_t key = std::bit_cast<std::uint32_t>(time) >> kDroppedBits;
  ++counts_[std::clamp(key, kLowestKey, kHighestKey) - kLowestKey];
  least_ = count_ == 0 ? time : std::min(least_, time);
  greatest_ = count_ == 0 ? time : std::max(greatest_, time);
  ++count_;
}

// The smallest time that at least `fraction` of the passes did not exceed, cut as it was
// counted (and no further out than the times seen).
double PassTimes::AtFraction(double fraction) const {
  // The lower bound 1 keeps the rank on a real pass, and `count_` must not be 0, which Summary
  // sees to. Three passes at 0.5 give ceil(1.5), so rank 2.
  const auto rank = std::clamp<std::uint64_t>(
      static_cast<std::uint64_t>(std::ceil(fraction * static_cast<double>(count_))), 1, count_);
  std::uint64_t seen = 0;
  std::size_t index = 0;
  while (seen + counts_[index] < rank) seen += counts_[index++];
  // A time of 0 is counted at index 0, whose least time is 2^-10; the clamp brings such a result
  // back to the times seen.
  return static_cast<double>(std::clamp(LeastOfCount(index), least_, greatest_));
}

PassTimeSummary PassTimes::Summary() const {
  if (count_ == 0) return {};
  return {static_cast<double>(least_), AtFraction(0.5), AtFraction(0.95), AtFraction(0.99),
          static_cast<double>(greatest_)};
}

std::string FormatFigures(const RunFigures& figures) {
  char text[512];
  const PassTimeSummary& time = figures.passTime;
  std::snprintf(text, sizeof text,
                "passes: %llu\n"
                "frame loop: %.6f s (from the first pass to the last)\n"
                "passes per second: %.3f\n"
                "pass time (us, %llu composed passes): min %.1f, median %.1f, p95 %.1f, "
                "p99 %.1f, max %.1f\n",
                static_cast<unsigned long long>(figures.passes), figures.loopSeconds,
                figures.passesPerSecond, static_cast<unsigned long long>(figures.timedPasses),
                time.minimum, time.median, time.percentile95, time.percentile99, time.maximum);
  return text;
}

void RunStatistics::PassStarts(std::uint64_t read, std::span<const std::uint8_t> /*bytes*/,
                               Clock::time_point at) {
  lastStart_ = at;
  if (read == 1) firstStart_ = lastStart_;
}

void RunStatistics::PassComposed(const runtime::PassReport& /*pass*/,
                                 const pc::DisplayView& /*display*/) {
  const std::chrono::duration<double, std::micro> took = Clock::now() - lastStart_;
  passTimes_.Add(static_cast<float>(took.count()));
}

// The loop time runs from first start to last, so it spans one interval fewer than the reads: 101
// reads over 2 s are 50 passes per second. A single read has no interval and gives 0.
void RunStatistics::RunEnded(std::uint64_t reads) {
  figures_.passes = reads;
  const std::chrono::duration<double> loop = lastStart_ - firstStart_;
  figures_.loopSeconds = reads > 0 ? loop.count() : 0.0;
  figures_.passesPerSecond =
      figures_.loopSeconds > 0.0 ? static_cast<double>(reads - 1) / figures_.loopSeconds : 0.0;
  figures_.timedPasses = passTimes_.Count();
  figures_.passTime = passTimes_.Summary();
}

}  // namespace host
