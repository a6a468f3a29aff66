/*
 * Reads a recording whole and builds its Replay and the Watch that drives it as one heap object; a
 * failed read returns from Open before anything is built.
 */
#include "host/run/watched_recording.h"

#include <utility>

#include "host/run/key_script_reader.h"

namespace host {

Result<std::unique_ptr<WatchedRecording>> WatchedRecording::Open(
    const std::filesystem::path& path, const std::string& name, double pace,
    const render::RenderSettings& render, std::uint64_t from, bool paused, Clock::time_point now) {
  KeyScript script = MAZEWALK_TRY(ReadKeyScript(path, name));
  return std::unique_ptr<WatchedRecording>(
      new WatchedRecording(std::move(script), render, pace, from, paused, now));
}

// replay_ is declared before watch_, so it exists when Watch's constructor seeks it and keeps a
// reference to it.
WatchedRecording::WatchedRecording(KeyScript script, const render::RenderSettings& render,
                                   double pace, std::uint64_t from, bool paused,
                                   Clock::time_point now)
    : replay_(std::move(script), render), watch_(replay_, pace, from, paused, now) {}

}  // namespace host
