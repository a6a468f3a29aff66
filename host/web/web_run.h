// One run of the walk-through in a web page or under node: the hosted run, its keys from the
// page or from a key script, and the files it leaves behind (the trace, the recording and the
// figures), as the other hosts leave them.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/outputs/recorder.h"
#include "host/outputs/run_statistics.h"
#include "host/outputs/trace.h"
#include "host/run/hosted_run.h"
#include "host/run/key_script.h"
#include "host/run/pc_keys.h"
#include "host/web/picture.h"

namespace web {

struct WebRunSettings {
  host::Pace pace;
  std::optional<host::KeyScript> script;  // none: the keys come from the page
  std::string tracePath;                  // empty: no trace
  std::string recordPath;                 // empty: no recording
  bool measure = false;                   // keep the run's figures
  render::RenderSettings render;          // one thread: a web worker each would be needed
};

class WebRun {
 public:
  // Throws std::system_error when the trace or the recording cannot be created.
  explicit WebRun(WebRunSettings settings);
  WebRun(const WebRun&) = delete;
  WebRun& operator=(const WebRun&) = delete;

  void Start();

  // The page's keys by KeyboardEvent.code, each event once (not the browser's own repeats):
  // false for a key the PC keyboard does not have, and while a script plays.
  bool KeyDown(std::string_view code);
  bool KeyUp(std::string_view code);
  // The page lost the keyboard and will not see the keys held being let go: they are let go.
  void ReleaseKeys();
  // The keyboard's own repeat of the last key pressed, for the repeats due by now.
  void RepeatKeys();

  // What the display shows now.
  std::span<const std::uint8_t, kPictureBytes> Picture();

  // Whether the program has ended, waiting at most `patience` for it.
  bool Ended(std::chrono::milliseconds patience = std::chrono::milliseconds(0)) const {
    return run_.Ended(patience);
  }
  // Waits for the end and closes the files. Returns the exit status, or kOutputFailed when a
  // file could not be written.
  int Finish();
  // After Finish, with `measure`.
  const host::RunFigures* Figures() const;

 private:
  void Send(const std::vector<std::uint8_t>& bytes);

  WebRunSettings settings_;
  std::unique_ptr<host::KeySource> keys_;
  // The observers outlive the run, which may still be switching off when it is destroyed.
  std::unique_ptr<host::RunStatistics> statistics_;
  std::unique_ptr<host::TraceWriter> trace_;
  std::unique_ptr<host::Recorder> recorder_;
  host::HostedRun run_;
  host::Typematic typematic_;
  std::vector<host::PcKey> held_;
  std::array<std::uint8_t, kPictureBytes> picture_{};
  std::optional<int> status_;
};

}  // namespace web
