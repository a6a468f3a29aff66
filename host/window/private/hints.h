// The hints the window draws over its picture, never into display memory: the keys on the
// start screen until the first key, "press a key to leave" beside the rate at the end, and
// what keys a playback takes while it starts.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace host {

enum class HintPlace {
  Middle,         // in the middle of the picture
  BesideTheRate,  // at the top right, on the line of the rate
};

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

}  // namespace host
