/*
 * Composes the window's title from the program's progress. PassWatch receives the program's
 * reports and keeps them in atomics; WindowTitle::At reads those, updates the pass rate and any
 * notice, and hands a TitleState to TitleFor, which picks the words. Relaxed order is enough
 * because each value is used by itself and guards no other data.
 */
#include "host/window/private/window_title.h"

#include <cstdio>
#include <utility>

namespace host {
namespace {

constexpr std::chrono::seconds kNoticeTime{2};
constexpr std::chrono::seconds kRateInterval{1};
constexpr const char* kName = "mazewalk";
// Plain ASCII: window managers show the title whatever the locale.
constexpr const char* kDash = " - ";

std::string Rate(double passesPerSecond) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f passes/s", passesPerSecond);
  return text;
}

}  // namespace

void PassWatch::PassComposed(const runtime::PassReport& pass, const pc::DisplayView& /*display*/) {
  passes_.store(pass.pass, std::memory_order_relaxed);
  // Passes without a move or turn leave the flag alone, so the hint to start stays until the first
  // real step.
  if (pass.move != 0 || pass.turn != 0) started_.store(true, std::memory_order_relaxed);
}

void PassWatch::WaitsForKeystroke(const pc::DisplayView& /*display*/) {
  waitsForKey_.store(true, std::memory_order_relaxed);
}

// The order of the tests is the priority: a notice hides all else, playback comes next, and
// waiting for a key outranks the start hint and the rate.
std::string TitleFor(const TitleState& state) {
  const std::string name = kName;
  if (state.notice) return name + kDash + *state.notice;
  if (state.playing) {
    const std::string playing = name + kDash + "playing " + *state.playing;
    if (state.waitsForKey) return name + kDash + "played " + *state.playing;
    return state.passesPerSecond ? playing + kDash + Rate(*state.passesPerSecond) : playing;
  }
  if (state.waitsForKey) return name + kDash + "press a key to leave";
  if (!state.started) return name + kDash + "press a key to start";
  if (state.passesPerSecond) return name + kDash + Rate(*state.passesPerSecond);
  return name + kDash + "arrows walk, Escape ends";
}

// Sampling the count here makes the first rate cover only passes made since construction.
WindowTitle::WindowTitle(const PassWatch& watch, Clock::time_point now,
                         std::optional<std::string> playing)
    : watch_(watch),
      sampledAt_(now),
      sampledPasses_(watch.Passes()),
      playing_(std::move(playing)) {}

// A new notice replaces the current one and restarts its two seconds.
void WindowTitle::Announce(std::string notice, Clock::time_point now) {
  notice_ = std::move(notice);
  noticeUntil_ = now + kNoticeTime;
}

std::string WindowTitle::At(Clock::time_point now) {
  if (now - sampledAt_ >= kRateInterval) {
    const std::uint64_t passes = watch_.Passes();
    const std::chrono::duration<double> elapsed = now - sampledAt_;
    // Divides by the time really elapsed, as calls may come late: 45 passes in 1.5 seconds give
    // 30. Between samples the last rate stands.
    passesPerSecond_ = static_cast<double>(passes - sampledPasses_) / elapsed.count();
    sampledAt_ = now;
    sampledPasses_ = passes;
  }
  TitleState state{watch_.Started(), watch_.WaitsForKey(), passesPerSecond_, std::nullopt,
                   playing_};
  // An empty notice counts as none, and the old text may stay stored once its time is over.
  if (!notice_.empty() && now < noticeUntil_) state.notice = notice_;
  return TitleFor(state);
}

}  // namespace host
