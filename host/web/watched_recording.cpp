#include "host/web/private/watched_recording.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <utility>

#include "host/run/key_script_reader.h"

namespace host {
namespace {

// The page's thread starts no thread of its own: a worker started from it would not run until
// the page's call returns, and the drawing would wait for it for ever. One thread draws a pass
// a seek shows, and a seek over the passes between composes none.
render::RenderSettings OnThePagesThread(render::RenderSettings render) {
  render.threads = 1;
  render.threadCount = render::ThreadCount::AtMost;
  return render;
}

// Where a speed is in kWatchSpeeds; past the last: unpaced.
std::size_t SpeedIndex(const std::optional<double>& speed) {
  if (!speed) return kWatchSpeeds.size();
  return static_cast<std::size_t>(std::find(kWatchSpeeds.begin(), kWatchSpeeds.end(), *speed) -
                                  kWatchSpeeds.begin());
}

}  // namespace

Result<std::unique_ptr<WatchedRecording>> WatchedRecording::Open(
    const std::string& path, double pace, const render::RenderSettings& render, std::uint64_t from,
    bool paused, Clock::time_point now) {
  std::ifstream text(path);
  KeyScript script = MAZEWALK_TRY(ParseKeyScript(text, path));
  return std::unique_ptr<WatchedRecording>(
      new WatchedRecording(std::move(script), render, pace, from, paused, now));
}

WatchedRecording::WatchedRecording(KeyScript script, const render::RenderSettings& render,
                                   double pace, std::uint64_t from, bool paused,
                                   Clock::time_point now)
    : replay_(std::move(script), OnThePagesThread(render)), pace_(pace) {
  watch_.emplace(replay_, pace_, from, paused, now);
}

bool WatchedRecording::ShowPass(std::uint64_t pass, Clock::time_point now) {
  const std::uint64_t before = Shown();
  const WatchTimeline timeline = watch_->Timeline();
  // A watch starts at 1x: the speed it had is reached again a step at a time.
  watch_.emplace(replay_, pace_, pass, timeline.paused, now);
  const std::size_t speed = SpeedIndex(timeline.speed);
  for (std::size_t at = SpeedIndex(1.0); at < speed; ++at) watch_->Apply(WatchControl::Faster, now);
  for (std::size_t at = SpeedIndex(1.0); at > speed; --at) watch_->Apply(WatchControl::Slower, now);
  return Shown() != before;
}

}  // namespace host
