/*
 * Composes the text shown over the picture and its opacity at a given moment: the key lists of a
 * walk or a playback, the timeline of a watch, and passing notices. No timer runs here; opacity is
 * worked out from stored moments and the `now` passed in, and a hint that has faded out is not
 * given at all. Hints::At() only reads, while Notices::At() also drops the notices that are over.
 */
#include "host/window/private/hints.h"

#include <algorithm>
#include <utility>

namespace host {
namespace {

constexpr std::size_t kLongestName = 30;

// Two columns: the key, then what it does.
std::string Row(const std::string& keys, const std::string& does) {
  constexpr std::size_t kKeyColumn = 20;
  // At most 19 is taken from 20, so a space always parts the columns: "F12" is followed by 17, and
  // a key text of 25 characters by one, which pushes its second column right.
  return keys + std::string(kKeyColumn - std::min(keys.size(), kKeyColumn - 1), ' ') + does;
}

// The window's own keys, which work in a walk and a playback alike.
void AddWindowKeys(std::vector<std::string>& lines) {
  for (const auto& [keys, does] :
       {std::pair{"F12", "screenshot"}, std::pair{"Alt+Enter", "full screen"},
        std::pair{"F10", "window size"}, std::pair{"F11", "scaling"}}) {
    lines.push_back(Row(keys, does));
  }
}

std::string Shortened(const std::string& name) {
  if (name.size() <= kLongestName) return name;
  // A name of 40 characters becomes its first 27 and three dots, 30 in all.
  return name.substr(0, kLongestName - 3) + "...";
}

std::vector<std::string> StartLines(const HintState& state) {
  std::vector<std::string> lines{"press a key to start", ""};
  lines.push_back(Row(state.wasd ? "arrows or W A S D" : "arrows", "walk and turn"));
  lines.push_back(Row("Escape", "end the walk"));
  if (state.controllerConnected) {
    lines.push_back(Row("d-pad or stick", "walk and turn"));
    lines.push_back(Row("Start or B", "end the walk"));
  }
  AddWindowKeys(lines);
  return lines;
}

std::vector<std::string> PlaybackLines(const std::string& name, bool watchable,
                                       bool controllerConnected) {
  std::vector<std::string> lines{"playing " + Shortened(name), "",
                                 Row("Escape", "end the playback")};
  if (watchable) {
    for (const auto& [keys, does] :
         {std::pair{"Space", "pause, play"}, std::pair{", and .", "a pass back, on"},
          std::pair{"- and +", "slower, faster"}, std::pair{"Left, Right", "3 s back, on"},
          std::pair{"Down, Up", "10 s back, on"}, std::pair{"Home, End", "first, last pass"},
          std::pair{"Enter", "take over the walk"}}) {
      lines.push_back(Row(keys, does));
    }
  }
  if (controllerConnected) {
    lines.push_back(Row("Start or B", "end the playback"));
    if (watchable) {
      lines.push_back(Row("A, d-pad", "pause, seek"));
      lines.push_back(Row("LB and RB, Y", "step, take over"));
    }
  }
  AddWindowKeys(lines);
  return lines;
}

// 1 until `from`, then down to 0 over kFade.
double FadingFrom(Hints::Clock::time_point from, Hints::Clock::time_point now) {
  if (now <= from) return 1.0;
  const std::chrono::duration<double> faded = now - from;
  const std::chrono::duration<double> fade = Hints::kFade;
  // Falls below zero once the fade is over, so callers take anything from zero down as gone.
  return 1.0 - faded / fade;
}

}  // namespace

std::optional<Hint> TimelineAt(const WatchTimeline& timeline,
                               std::chrono::steady_clock::time_point controlledAt,
                               std::chrono::steady_clock::time_point now) {
  // A paused timeline does not fade; a playing one stays for kTimelineShown after `controlledAt`
  // and then fades.
  const double opacity = timeline.paused ? 1.0 : FadingFrom(controlledAt + kTimelineShown, now);
  if (opacity <= 0.0) return std::nullopt;
  return Hint{TimelineLines(timeline), HintPlace::Bottom, opacity};
}

void Hints::Typed(Clock::time_point now) {
  // Only the first key sets the moment, so later ones do not restart the fade.
  if (!typedAt_) typedAt_ = now;
}

std::optional<Hint> Hints::At(const HintState& state, Clock::time_point now) const {
  // Asked first: during a playback neither the line for leaving nor the start list below is shown.
  if (state.playing) {
    const double opacity = FadingFrom(start_ + kPlaybackShown, now);
    if (opacity <= 0.0) return std::nullopt;
    return Hint{PlaybackLines(*state.playing, state.watchable, state.controllerConnected),
                HintPlace::Middle, opacity};
  }
  // Does not depend on typedAt_, so it shows in full though the start list has faded.
  if (state.waitsForKey) return Hint{{"press a key to leave"}, HintPlace::BesideTheRate, 1.0};
  const double opacity = typedAt_ ? FadingFrom(*typedAt_, now) : 1.0;
  if (opacity <= 0.0) return std::nullopt;
  return Hint{StartLines(state), HintPlace::Middle, opacity};
}

void Notices::Say(NoticeOf kind, std::vector<std::string> lines, Clock::time_point now) {
  // A notice replaces an earlier one of its kind. Screenshots add up instead, until more than
  // kMostShown notices push out the oldest.
  if (kind != NoticeOf::Screenshot) {
    std::erase_if(notices_, [kind](const Notice& notice) { return notice.kind == kind; });
  }
  notices_.push_back({kind, std::move(lines), now});
  if (notices_.size() > kMostShown) notices_.pop_front();
}

std::optional<Hint> Notices::At(Clock::time_point now) {
  // Notices stand in the order they were said, so the front one is over first and the loop can
  // stop at one still showing.
  while (!notices_.empty() && FadingFrom(notices_.front().said + kShown, now) <= 0.0)
    notices_.pop_front();
  if (notices_.empty()) return std::nullopt;
  // All the lines share the newest notice's opacity: an older one does not dim by itself but drops
  // out when its own time is over.
  Hint hint{{}, HintPlace::Bottom, FadingFrom(notices_.back().said + kShown, now)};
  for (const Notice& notice : notices_)
    hint.lines.insert(hint.lines.end(), notice.lines.begin(), notice.lines.end());
  return hint;
}

}  // namespace host
