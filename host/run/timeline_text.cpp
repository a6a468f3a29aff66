/*
 * Writes a watch's state as text: play state and speed, then pass and time, then a bar of fixed
 * width, with nothing kept between calls.
 */
#include "host/run/timeline_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace host {
namespace {

// The bar's cells, in the printable characters the window's font draws.
constexpr char kFilled = '#';
constexpr char kEmpty = '-';

// Speeds other than a quarter and a half are cut to a whole number, so 4.0 reads 4x.
std::string SpeedText(const std::optional<double>& speed) {
  if (!speed) return "unpaced";
  if (*speed == 0.25) return "1/4x";
  if (*speed == 0.5) return "1/2x";
  return std::to_string(static_cast<int>(*speed)) + "x";
}

// M:SS.s, or H:MM:SS.s, to the tenth below.
std::string TimeText(double seconds) {
  constexpr long kTenthsPerMinute = 600;
  constexpr long kTenthsPerHour = 36000;
  // Counting in whole tenths first keeps the seconds below 60: 59.97 gives 599 tenths and reads
  // 0:59.9. Negative times read as zero.
  const long tenths = static_cast<long>(std::floor(std::max(seconds, 0.0) * 10));
  const long hours = tenths / kTenthsPerHour;
  const long minutes = tenths % kTenthsPerHour / kTenthsPerMinute;
  const long tenthsOfMinute = tenths % kTenthsPerMinute;
  char text[32];
  if (hours > 0) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld.%ld", hours, minutes, tenthsOfMinute / 10,
                  tenthsOfMinute % 10);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld.%ld", minutes, tenthsOfMinute / 10,
                  tenthsOfMinute % 10);
  }
  return text;
}

}  // namespace

std::vector<std::string> TimelineWords(const WatchTimeline& timeline) {
  return {(timeline.paused ? "paused  " : "playing ") + SpeedText(timeline.speed),
          "pass " + std::to_string(timeline.pass) + " of " + std::to_string(timeline.passes) +
              "  " + TimeText(timeline.seconds) + " of " + TimeText(timeline.length)};
}

std::string TimelineBar(const WatchTimeline& timeline) {
  // A single pass leaves no span to divide by, so its bar is full; with no passes it is empty.
  std::size_t filled = timeline.passes > 0 ? kTimelineCells : 0;
  if (timeline.passes > 1 && timeline.pass >= 1) {
    // Measured from pass 1, so that the first pass shows an empty bar and the last a full one:
    // pass 51 of 101 fills half.
    const double part =
        static_cast<double>(timeline.pass - 1) / static_cast<double>(timeline.passes - 1);
    filled = static_cast<std::size_t>(std::lround(part * kTimelineCells));
  }
  return std::string(filled, kFilled) + std::string(kTimelineCells - filled, kEmpty);
}

std::vector<std::string> TimelineLines(const WatchTimeline& timeline) {
  std::vector<std::string> lines = TimelineWords(timeline);
  lines.push_back(TimelineBar(timeline));
  return lines;
}

}  // namespace host
