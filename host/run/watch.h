// Watching a recording as a player watches a video: playing at a pace, paused, stepped a pass
// at a time, faster or slower, and sought back and forth, each picture the recording's own at
// its pass (a Replay). The host calls it from one thread, with the time of each call, and
// presents the Replay's display whenever a call says that the pass shown has changed.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include "host/run/replay.h"

namespace host {

// What a watcher can ask for.
enum class WatchControl {
  PauseOrResume,  // resuming at the last pass plays again from the first
  StepForward,    // one pass, while paused
  StepBack,
  Slower,  // through the speeds, from 1/4 of the pace to 16 times and unpaced
  Faster,
  BackShort,  // kShortSeekSeconds at the pace, held to the first or the last pass
  ForwardShort,
  BackLong,  // kLongSeekSeconds
  ForwardLong,
  ToStart,
  ToEnd,
};

inline constexpr double kShortSeekSeconds = 3;
inline constexpr double kLongSeekSeconds = 10;

// The speeds, as multiples of the pace; after the fastest comes unpaced: every pass composed, as
// a run without a pace makes them, for up to kUnpacedTick of each Tick (the host's own work
// between its calls takes the rest).
inline constexpr std::array<double, 7> kWatchSpeeds = {0.25, 0.5, 1, 2, 4, 8, 16};
inline constexpr std::chrono::milliseconds kUnpacedTick{4};

// Where the watch is, for the timeline: the times are at the pace, whatever the speed.
struct WatchTimeline {
  std::uint64_t pass = 0;
  std::uint64_t passes = 0;
  double seconds = 0;           // from the first pass to the one shown
  double length = 0;            // from the first pass to the last
  std::optional<double> speed;  // a multiple of the pace; none: unpaced
  bool paused = false;
};

class Watch {
 public:
  using Clock = std::chrono::steady_clock;

  // Shows pass `from` (held to the recording's passes) at `now`; the recording's pace is
  // `pace` passes a second at 1x. Playing unless `paused`.
  Watch(Replay& replay, double pace, std::uint64_t from, bool paused, Clock::time_point now);

  // Applies a control at `now`; returns whether the pass shown changed.
  bool Apply(WatchControl control, Clock::time_point now);
  // Shows `pass` (held to the recording's) at `now`, a slider's scrub: playing on from it or
  // paused as before, at the same speed. Whether the pass shown changed.
  bool ShowPass(std::uint64_t pass, Clock::time_point now);
  // While playing, shows the pass due at `now` (unpaced: the passes made in kUnpacedTick, at
  // least one); returns whether the pass shown changed. The watch pauses at the last pass.
  bool Tick(Clock::time_point now);

  WatchTimeline Timeline() const;
  bool Paused() const { return paused_; }
  // The pass shown.
  std::uint64_t Shown() const { return replay_.Shown(); }

 private:
  static constexpr std::size_t kUnpaced = kWatchSpeeds.size();
  static constexpr std::size_t kNormalSpeed = 2;

  // Shows `pass`, held to the recording; whether the pass shown changed.
  bool Show(std::uint64_t pass);
  std::uint64_t PassesIn(double seconds) const;
  // From here the pace counts from the pass shown at `now`.
  void Anchor(Clock::time_point now);

  Replay& replay_;
  double pace_;
  bool paused_;
  std::size_t speed_ = kNormalSpeed;
  std::uint64_t anchorPass_ = 0;
  Clock::time_point anchorTime_;
};

}  // namespace host
