#include "host/window/private/hints.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace host {
namespace {

constexpr std::size_t kLongestName = 30;

// Two columns: the key, then what it does.
std::string Row(const std::string& keys, const std::string& does) {
  constexpr std::size_t kKeyColumn = 20;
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

std::vector<std::string> PlaybackLines(const std::string& name, bool watchable) {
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
  AddWindowKeys(lines);
  return lines;
}

// 1 until `from`, then down to 0 over kFade.
double FadingFrom(Hints::Clock::time_point from, Hints::Clock::time_point now) {
  if (now <= from) return 1.0;
  const std::chrono::duration<double> faded = now - from;
  const std::chrono::duration<double> fade = Hints::kFade;
  return 1.0 - faded / fade;
}

// The bar's cells, in the printable characters the font draws (it has no block glyphs).
constexpr char kFilled = '#';
constexpr char kEmpty = '-';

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

std::string Bar(const WatchTimeline& timeline) {
  std::size_t filled = timeline.passes > 0 ? kTimelineCells : 0;
  if (timeline.passes > 1 && timeline.pass >= 1) {
    const double part =
        static_cast<double>(timeline.pass - 1) / static_cast<double>(timeline.passes - 1);
    filled = static_cast<std::size_t>(std::lround(part * kTimelineCells));
  }
  return std::string(filled, kFilled) + std::string(kTimelineCells - filled, kEmpty);
}

}  // namespace

std::vector<std::string> TimelineLines(const WatchTimeline& timeline) {
  return {(timeline.paused ? "paused  " : "playing ") + SpeedText(timeline.speed),
          "pass " + std::to_string(timeline.pass) + " of " + std::to_string(timeline.passes) +
              "  " + TimeText(timeline.seconds) + " of " + TimeText(timeline.length),
          Bar(timeline)};
}

std::optional<Hint> TimelineAt(const WatchTimeline& timeline,
                               std::chrono::steady_clock::time_point controlledAt,
                               std::chrono::steady_clock::time_point now) {
  const double opacity = timeline.paused ? 1.0 : FadingFrom(controlledAt + kTimelineShown, now);
  if (opacity <= 0.0) return std::nullopt;
  return Hint{TimelineLines(timeline), HintPlace::Bottom, opacity};
}

void Hints::Typed(Clock::time_point now) {
  if (!typedAt_) typedAt_ = now;
}

std::optional<Hint> Hints::At(const HintState& state, Clock::time_point now) const {
  if (state.playing) {
    const double opacity = FadingFrom(start_ + kPlaybackShown, now);
    if (opacity <= 0.0) return std::nullopt;
    return Hint{PlaybackLines(*state.playing, state.watchable), HintPlace::Middle, opacity};
  }
  if (state.waitsForKey) return Hint{{"press a key to leave"}, HintPlace::BesideTheRate, 1.0};
  const double opacity = typedAt_ ? FadingFrom(*typedAt_, now) : 1.0;
  if (opacity <= 0.0) return std::nullopt;
  return Hint{StartLines(state), HintPlace::Middle, opacity};
}

void Notices::Say(NoticeOf kind, std::vector<std::string> lines, Clock::time_point now) {
  if (kind != NoticeOf::Screenshot) {
    std::erase_if(notices_, [kind](const Notice& notice) { return notice.kind == kind; });
  }
  notices_.push_back({kind, std::move(lines), now});
  if (notices_.size() > kMostShown) notices_.pop_front();
}

std::optional<Hint> Notices::At(Clock::time_point now) {
  while (!notices_.empty() && FadingFrom(notices_.front().said + kShown, now) <= 0.0)
    notices_.pop_front();
  if (notices_.empty()) return std::nullopt;
  Hint hint{{}, HintPlace::Bottom, FadingFrom(notices_.back().said + kShown, now)};
  for (const Notice& notice : notices_)
    hint.lines.insert(hint.lines.end(), notice.lines.begin(), notice.lines.end());
  return hint;
}

}  // namespace host
