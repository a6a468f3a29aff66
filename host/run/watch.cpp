/*
 * Moves a Replay through its passes in answer to controls and the clock. While paced, Tick works
 * out the pass due from an anchor, the pass shown at a known time, and not from the previous tick,
 * so fractions of a pass are not lost between ticks. Apply and ShowPass end by setting the anchor
 * anew, and their seeks, like Tick's, go through Show, which holds them to the recording.
 */
#include "host/run/watch.h"

#include <algorithm>
#include <cmath>

namespace host {

Watch::Watch(Replay& replay, double pace, std::uint64_t from, bool paused, Clock::time_point now)
    : replay_(replay), pace_(pace), paused_(paused) {
  // The seek comes first because Anchor reads the pass shown.
  replay_.Seek(from);
  Anchor(now);
}

bool Watch::Apply(WatchControl control, Clock::time_point now) {
  const std::uint64_t shown = Shown();
  bool changed = false;
  switch (control) {
    case WatchControl::PauseOrResume:
      paused_ = !paused_;
      // Tick would pause again at once at the last pass, so resuming there starts over.
      if (!paused_ && shown == replay_.Passes()) changed = Show(1);
      break;
    case WatchControl::StepForward:
      if (paused_) changed = Show(shown + 1);
      break;
    case WatchControl::StepBack:
      if (paused_ && shown > 1) changed = Show(shown - 1);
      break;
    case WatchControl::Slower:
      speed_ = speed_ > 0 ? speed_ - 1 : 0;
      break;
    case WatchControl::Faster:
      speed_ = std::min(speed_ + 1, kUnpaced);
      break;
    case WatchControl::BackShort:
    case WatchControl::BackLong: {
      const double seconds =
          control == WatchControl::BackShort ? kShortSeekSeconds : kLongSeekSeconds;
      // The subtraction is unsigned, so the step is cut to the passes before this one: from pass
      // 20 at a pace of 10, 3 seconds are 30 passes, cut to 19, which gives pass 1.
      changed = Show(shown - std::min(shown - 1, PassesIn(seconds)));
      break;
    }
    case WatchControl::ForwardShort:
    case WatchControl::ForwardLong: {
      const double seconds =
          control == WatchControl::ForwardShort ? kShortSeekSeconds : kLongSeekSeconds;
      changed = Show(shown + PassesIn(seconds));
      break;
    }
    case WatchControl::ToStart:
      changed = Show(1);
      break;
    case WatchControl::ToEnd:
      changed = Show(replay_.Passes());
      break;
  }
  // Needed even when the pass stays the same: otherwise time spent paused, or at the old speed,
  // would count at the new one.
  Anchor(now);
  return changed;
}

bool Watch::ShowPass(std::uint64_t pass, Clock::time_point now) {
  const bool changed = Show(pass);
  Anchor(now);
  return changed;
}

bool Watch::Tick(Clock::time_point now) {
  if (paused_ || replay_.Passes() == 0) return false;
  const std::uint64_t shown = Shown();
  bool changed = false;
  if (speed_ == kUnpaced) {
    const Clock::time_point until = Clock::now() + kUnpacedTick;
    do {
      // Show stands first so that || cannot skip it once a pass has changed.
      changed = Show(Shown() + 1) || changed;
    } while (Shown() < replay_.Passes() && Clock::now() < until);
  } else {
    const double elapsed = std::chrono::duration<double>(now - anchorTime_).count();
    // Anchored at pass 5 with a pace of 10 at 2x, 0.25 seconds make 5 passes, so pass 10 is due.
    // The bounds keep the cast to unsigned in range.
    const double passes =
        std::min(std::floor(std::max(elapsed, 0.0) * pace_ * kWatchSpeeds[speed_]),
                 static_cast<double>(replay_.Passes()));
    const std::uint64_t due = anchorPass_ + static_cast<std::uint64_t>(passes);
    changed = due > shown && Show(due);
  }
  if (Shown() == replay_.Passes()) paused_ = true;
  return changed;
}

WatchTimeline Watch::Timeline() const {
  const std::uint64_t passes = replay_.Passes();
  const std::uint64_t shown = Shown();
  WatchTimeline timeline;
  timeline.pass = shown;
  timeline.passes = passes;
  timeline.paused = paused_;
  timeline.seconds = shown > 0 ? static_cast<double>(shown - 1) / pace_ : 0;
  timeline.length = passes > 0 ? static_cast<double>(passes - 1) / pace_ : 0;
  if (speed_ != kUnpaced) timeline.speed = kWatchSpeeds[speed_];
  return timeline;
}

bool Watch::Show(std::uint64_t pass) {
  const std::uint64_t before = Shown();
  // With no passes the upper bound is still 1, for std::clamp requires it not to be below the
  // lower.
  replay_.Seek(std::clamp<std::uint64_t>(pass, 1, std::max<std::uint64_t>(replay_.Passes(), 1)));
  return Shown() != before;
}

std::uint64_t Watch::PassesIn(double seconds) const {
  return static_cast<std::uint64_t>(std::llround(seconds * pace_));
}

void Watch::Anchor(Clock::time_point now) {
  anchorPass_ = Shown();
  anchorTime_ = now;
}

}  // namespace host
