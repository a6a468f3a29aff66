// One run of the walk-through in a web page: the hosted run, its keys from the page or from a
// key script, and the files it leaves behind, from the same command line and the same outputs
// as the other hosts.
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

#include "host/cli/options.h"
#include "host/common/failure.h"
#include "host/outputs/run_outputs.h"
#include "host/run/event_keys.h"
#include "host/run/hosted_run.h"
#include "host/run/key_script_reader.h"
#include "host/run/pc_keyboard.h"
#include "host/run/watch.h"
#include "host/run/watched_recording.h"
#include "host/web/private/browser_keys.h"
#include "host/web/private/canvas.h"

namespace host {

class WebRun {
 public:
  // The keys come from the key script of `--headless --script FILE`, otherwise from the page.
  // Fails (nothing started) when the script cannot be read or an output cannot be created.
  static Result<std::unique_ptr<WebRun>> Open(const Options& options);
  // A walk taken over from `recording` at pass `pass`: its keys up to that pass, made at once,
  // then the page's (TakeOverKeys). The options name no script. Until the run has passed that
  // pass, the screen shows the recording's picture of it.
  static Result<std::unique_ptr<WebRun>> TakeOver(const Options& options, KeyScript recording,
                                                  std::uint64_t pass);
  ~WebRun();
  WebRun(const WebRun&) = delete;
  WebRun& operator=(const WebRun&) = delete;

  // Fails (status 70) when the system starts no thread for the program.
  Result<void> Start();

  // The page's keys by KeyboardEvent.code, each event once (not the browser's own repeats):
  // false for a key the PC keyboard does not have, and while a script plays. Each press and
  // release reaches a pass of its own, in order, for the program sees one byte a pass. W, A, S
  // and D walk as the arrows unless the options say --no-wasd, as in the window.
  bool KeyDown(std::string_view code);
  bool KeyUp(std::string_view code);
  // The page lost the keyboard and will not see the keys held being let go: they are let go.
  void ReleaseKeys();
  // The keyboard's own repeat of the last key pressed, for the repeats due by now.
  void RepeatKeys();

  // Watching the recording a run plays, on the page's thread, as in the window: the first
  // control starts the watch at the pass the run shows, and from then on the page shows the
  // watch's pictures while the run goes on unseen at its pace, for its outputs; the watch stays
  // after the run's end. Nothing for a walk of the page's keys.
  //
  // Before Start(): the watch of the address's from=TEXT, paused at that pass; fails (status 2)
  // when TEXT is no pass number of the recording.
  Result<void> WatchFrom(std::string_view text);
  // Whether the pass shown changed.
  bool Control(WatchControl control);
  // To pass `pass` (the slider), held to the recording's.
  bool ShowPass(std::uint64_t pass);
  // While the watch plays, the pass due now.
  bool Tick();
  // Where the watch is; nothing before the first control.
  std::optional<WatchTimeline> Timeline() const;
  // The pass the page shows: the watch's, or the run's last composed.
  std::uint64_t ShownPass() const;

  // What the display shows now; once the program has left the graphics mode, the last picture
  // it showed, with the rate, rather than the blank screen it leaves.
  std::span<const std::uint8_t, kCanvasBytes> Picture();
  // The same, but only when it differs (in a pixel or a colour) from the one this last gave:
  // a page that draws only what changed costs nothing on a still picture.
  std::optional<std::span<const std::uint8_t, kCanvasBytes>> NewPicture();

  // What the screen shows now, as ScreenshotBytes lays it out; valid until the next call.
  std::span<const std::uint8_t> Screenshot();

  // What the page tells the walker to do.
  enum class Phase {
    Start = 0,    // the screen waits for the first key
    Walking = 1,  // the first key has moved the viewer
    Leaving = 2,  // the rate is shown; the program waits for the key that ends it
    Ended = 3,
  };
  Phase CurrentPhase() const;
  // The passes composed so far, for the page to tell the pace.
  std::uint64_t PassesComposed() const;

  // Whether the program has ended, waiting at most `patience` for it.
  bool Ended(std::chrono::milliseconds patience = std::chrono::milliseconds(0)) const {
    return run_.Ended(patience);
  }
  // Asks the program to end at once (the page plays something else); repeat until Ended().
  void Stop() { run_.SwitchOff(); }
  // Once the program has ended: completes the files and returns the exit status, or
  // kOutputFailed when a file could not be written; nothing while it runs. Never waits, for
  // the page's thread must not.
  std::optional<int> FinishIfEnded();
  // Waits for the end, then as FinishIfEnded.
  int Finish();

 private:
  class PageWatch;
  WebRun(const Options& options, std::unique_ptr<KeySource> keys, EventKeys* pageKeys,
         std::unique_ptr<RunOutputs> outputs, std::uint64_t unpacedPasses = 0);
  // The watch, started at the pass the run shows if there is none; null when the run plays no
  // recording or it cannot be read again.
  WatchedRecording* Watching();
  void Send(const std::vector<std::uint8_t>& bytes);
  // What the screen shows now, as Picture() paints it.
  DisplaySnapshot Screen() const;

  bool scripted_;
  std::string scriptPath_;  // the recording played, read again for its watch
  double watchPace_;        // what 1x is: the pace, or the window's where the run is unpaced
  render::RenderSettings render_;
  WasdKeys wasd_;
  EventKeys* pageKeys_;  // in keys_, when the keys are the page's
  std::unique_ptr<KeySource> keys_;
  // The outputs outlive the run, which may still be switching off when it is destroyed.
  std::unique_ptr<RunOutputs> outputs_;
  std::unique_ptr<PageWatch> watch_;            // outlives the run too
  std::unique_ptr<WatchedRecording> watching_;  // once a control was used, or from=
  HostedRun run_;
  Typematic typematic_;
  std::vector<PcKey> held_;
  std::array<std::uint8_t, kCanvasBytes> picture_{};
  std::optional<DisplaySnapshot> given_;  // the screen NewPicture() gave last
  std::vector<std::uint8_t> screenshot_;
  std::optional<int> status_;
  // A walk taken over: the pass, and the recording's picture of it.
  std::uint64_t takenOverAt_ = 0;
  std::optional<DisplaySnapshot> takenOverPicture_;
};

}  // namespace host
