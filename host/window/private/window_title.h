// The window's title: what to do next and the pace, or for a moment a notice (which screenshot
// was written).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "host/run/hosted_run.h"

namespace host {

// What the title can tell of the run, seen on the program's thread and read on the window's.
class PassWatch final : public RunObserver {
 public:
  void PassComposed(const runtime::PassReport& pass, const pc::DisplayView& display) override;
  void WaitsForKeystroke(const pc::DisplayView& display) override;

  std::uint64_t Passes() const { return passes_.load(std::memory_order_relaxed); }
  // Whether the first key has shown the maze: a pass has moved or turned the viewer.
  bool Started() const { return started_.load(std::memory_order_relaxed); }
  // Whether the program waits for the key that ends it.
  bool WaitsForKey() const { return waitsForKey_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t> passes_{0};
  std::atomic<bool> started_{false};
  std::atomic<bool> waitsForKey_{false};
};

struct TitleState {
  bool started = false;
  bool waitsForKey = false;
  std::optional<double> passesPerSecond;
  std::optional<std::string> notice;
  std::optional<std::string> playing;  // the name of the script that plays, if one does
};

std::string TitleFor(const TitleState& state);

// The title on the window's thread: the pace measured over about a second, and notices that
// stand for two seconds.
class WindowTitle {
 public:
  using Clock = std::chrono::steady_clock;

  // `playing`: the name of the script the window plays, if it plays one.
  WindowTitle(const PassWatch& watch, Clock::time_point now,
              std::optional<std::string> playing = std::nullopt);
  void Announce(std::string notice, Clock::time_point now);
  std::string At(Clock::time_point now);

 private:
  const PassWatch& watch_;
  Clock::time_point sampledAt_;
  std::uint64_t sampledPasses_ = 0;
  std::optional<double> passesPerSecond_;
  std::optional<std::string> playing_;
  std::string notice_;
  Clock::time_point noticeUntil_;
};

}  // namespace host
