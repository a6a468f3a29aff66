// The hints the window draws over its picture, never into display memory: the keys on the
// start screen until the first key, "press a key to leave" beside the rate at the end, what
// keys a playback takes while it starts, and the notices of the window's own keys (which
// screenshot was saved, full screen or not, the scaling, the window's size) at the bottom.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "host/run/timeline_text.h"
#include "host/run/watch.h"

namespace host {

enum class HintPlace {
  Middle,         // in the middle of the picture
  BesideTheRate,  // at the top right, on the line of the rate
  Bottom,         // at the bottom left, at the screen's scale
};
constexpr std::size_t kHintPlaces = 3;

struct Hint {
  std::vector<std::string> lines;
  HintPlace place = HintPlace::Middle;
  double opacity = 1.0;  // 0 (gone) to 1
  friend bool operator==(const Hint&, const Hint&) = default;
};

// What the hints know of the run at one moment.
struct HintState {
  bool wasd = true;  // W, A, S and D walk
  bool controllerConnected = false;
  std::optional<std::string> playing;  // the name of the script that plays, if one does
  bool waitsForKey = false;            // the program waits for the key that ends it
  bool watchable = false;              // the playback takes the watch's keys (a script's file)
};

class Hints {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kFade{500};
  static constexpr std::chrono::seconds kPlaybackShown{3};

  explicit Hints(Clock::time_point start) : start_(start) {}

  // The first key reached the program: the start screen's hint fades from `now`.
  void Typed(Clock::time_point now);
  std::optional<Hint> At(const HintState& state, Clock::time_point now) const;

 private:
  Clock::time_point start_;
  std::optional<Clock::time_point> typedAt_;
};

// The timeline of a watched recording (TimelineLines, host/run/timeline_text.h) at the bottom:
// while paused, and for kTimelineShown after the last control (`controlledAt`), then fading
// over Hints::kFade.
inline constexpr std::chrono::seconds kTimelineShown{3};
std::optional<Hint> TimelineAt(const WatchTimeline& timeline,
                               std::chrono::steady_clock::time_point controlledAt,
                               std::chrono::steady_clock::time_point now);

// What a notice tells of: a newer notice of the same kind takes the older one's place, except
// that each screenshot keeps its own.
enum class NoticeOf { Screenshot, Fullscreen, Scaling, WindowSize, Watch };

// The notices that stand at a moment: each for kShown, then fading out over Hints::kFade; the
// newest last, at most kMostShown of them. The box fades with its newest notice.
class Notices {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kShown{3};
  static constexpr std::size_t kMostShown = 3;

  void Say(NoticeOf kind, std::vector<std::string> lines, Clock::time_point now);
  std::optional<Hint> At(Clock::time_point now);

 private:
  struct Notice {
    NoticeOf kind;
    std::vector<std::string> lines;
    Clock::time_point said;
  };
  std::deque<Notice> notices_;
};

}  // namespace host
