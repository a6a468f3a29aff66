// A recording watched in the window or on the page: its Replay, with the controls of a Watch,
// and scrubbed to any pass by the page's slider. A replay draws on the calling thread alone, as
// the page's thread needs: a worker started from it would not run until the page's call
// returns, and the drawing would wait for it for ever.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "host/common/failure.h"
#include "host/run/replay.h"
#include "host/run/watch.h"
#include "pc/display_view.h"
#include "render/render_settings.h"

namespace host {

class WatchedRecording {
 public:
  using Clock = Watch::Clock;

  // The recording in the file at `path`, read whole (its faults told by `name`), shown at pass
  // `from` (held to its passes) at `now`, paused or playing; 1x is `pace` passes a second. Fails
  // when it cannot be read.
  static Result<std::unique_ptr<WatchedRecording>> Open(const std::filesystem::path& path,
                                                        const std::string& name, double pace,
                                                        const render::RenderSettings& render,
                                                        std::uint64_t from, bool paused,
                                                        Clock::time_point now);

  // As Watch's: whether the pass shown changed.
  bool Apply(WatchControl control, Clock::time_point now) { return watch_.Apply(control, now); }
  bool Tick(Clock::time_point now) { return watch_.Tick(now); }
  bool ShowPass(std::uint64_t pass, Clock::time_point now) { return watch_.ShowPass(pass, now); }

  WatchTimeline Timeline() const { return watch_.Timeline(); }
  bool Paused() const { return watch_.Paused(); }
  std::uint64_t Passes() const { return replay_.Passes(); }
  std::uint64_t Shown() const { return replay_.Shown(); }
  // The picture of the pass shown.
  pc::DisplayView Display() const { return replay_.Display(); }
  // The recording watched.
  const KeyScript& Script() const { return replay_.Script(); }

 private:
  WatchedRecording(KeyScript script, const render::RenderSettings& render, double pace,
                   std::uint64_t from, bool paused, Clock::time_point now);

  Replay replay_;
  Watch watch_;
};

}  // namespace host
