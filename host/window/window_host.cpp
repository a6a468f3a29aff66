#include "host/window/window_host.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <variant>

#include "base/ordered_work.h"
#include "host/common/exit_status.h"
#include "host/common/failure.h"
#include "host/common/standard_output.h"
#include "host/outputs/run_files.h"
#include "host/picture/display_snapshot.h"
#include "host/run/event_keys.h"
#include "host/run/hosted_run.h"
#include "host/run/key_script_reader.h"
#include "host/run/scripted_key_source.h"
#include "host/run/signal_watch.h"
#include "host/run/take_over_keys.h"
#include "host/run/watch.h"
#include "host/run/watched_recording.h"
#include "host/window/private/display_toggles.h"
#include "host/window/private/gamepads.h"
#include "host/window/private/hints.h"
#include "host/window/private/key_router.h"
#include "host/window/private/pictures_folder.h"
#include "host/window/private/sdl_display.h"
#include "host/window/private/window_screenshot.h"
#include "host/window/private/window_title.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kEventPollInterval{2};
// How long a played script's last picture, with the rate, stays before the run ends.
constexpr std::chrono::seconds kPlaybackEndShown{2};
// How often a walk taken over says how far it has come on its way to the pass taken over.
constexpr std::chrono::milliseconds kCatchUpNoticePeriod{250};

// A script played in the window: its keys pass by pass, as headless. At its end the last
// picture stays a moment before the script's held Escape answers the final key wait.
class PlaybackKeys final : public KeySource {
 public:
  explicit PlaybackKeys(std::unique_ptr<KeyScriptLines> script) : script_(std::move(script)) {}

  void BeforeKeyboardRead(std::uint64_t read, pc::KeyboardSink& keyboard) override {
    script_.BeforeKeyboardRead(read, keyboard);
  }
  void WaitForKeystroke(pc::KeyboardSink& keyboard) override {
    if (!shownTheEnd_) {
      shownTheEnd_ = true;
      std::unique_lock lock(mutex_);
      ended_.wait_for(lock, kPlaybackEndShown, [this] { return cancelled_ || held_; });
      ended_.wait(lock, [this] { return cancelled_ || !held_; });
    }
    script_.WaitForKeystroke(keyboard);
  }
  // Any thread: the run's end waits until the playback is switched off, for a watcher who may
  // still go back (a watched recording ends with the window).
  void HoldTheEnd() {
    {
      std::lock_guard lock(mutex_);
      held_ = true;
    }
    ended_.notify_all();
  }
  // Any thread, as the run is switched off: it ends now, without the moment at the end.
  void Interrupt() override {
    {
      std::lock_guard lock(mutex_);
      cancelled_ = true;
    }
    ended_.notify_all();
    script_.Interrupt();
  }

 private:
  ScriptedKeySource script_;
  bool shownTheEnd_ = false;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool cancelled_ = false;
  bool held_ = false;
};

bool Repeats(WatchControl control) {
  switch (control) {
    case WatchControl::StepForward:
    case WatchControl::StepBack:
    case WatchControl::BackShort:
    case WatchControl::ForwardShort:
    case WatchControl::BackLong:
    case WatchControl::ForwardLong:
      return true;
    default:
      return false;
  }
}

// What 1x is: the pace, or the window's where the playback is unpaced.
double WatchPace(const Pace& pace) {
  return pace.value_or(kWindowPace);
}

// The recording at `path` watched from pass `from`, as WatchedRecording::Open.
Result<std::unique_ptr<WatchedRecording>> OpenWatch(const std::filesystem::path& path,
                                                    const std::string& name,
                                                    const WindowRunOptions& options,
                                                    std::uint64_t from, bool paused,
                                                    Clock::time_point now) {
  return WatchedRecording::Open(path, name, WatchPace(options.pace), options.render, from, paused,
                                now);
}

// One run in the window: where its keys come from, what the title sees of it, the outputs it
// writes and the run itself, declared last so that it ends before what it uses goes. A walk
// taken over from a recording is a run of its own, with its outputs made again.
struct WindowRun {
  std::unique_ptr<KeySource> keys;
  EventKeys* typing = nullptr;  // where the window's keys go, if they reach the program
  std::unique_ptr<RunOutputs> outputs;
  PassWatch watch;
  std::unique_ptr<HostedRun> run;
};

// A run of `keys` with `outputs`, not yet started; its first `unpacedPasses` are made at once.
std::unique_ptr<WindowRun> MakeRun(std::unique_ptr<KeySource> keys, EventKeys* typing,
                                   std::unique_ptr<RunOutputs> outputs,
                                   const WindowRunOptions& options,
                                   std::uint64_t unpacedPasses = 0) {
  auto made = std::make_unique<WindowRun>();
  made->keys = std::move(keys);
  made->typing = typing;
  made->outputs = std::move(outputs);
  // The window is the console: the rate is drawn on the screen and the final key wait is
  // answered in the window, also when started from a launcher with no terminal.
  made->run = std::make_unique<HostedRun>(
      *made->keys,
      RunSettings{
          .pace = options.pace, .console = ConsoleAt::Window, .unpacedPasses = unpacedPasses},
      options.render);
  made->outputs->AttachTo(*made->run);
  made->run->Observe(made->watch);
  return made;
}

// What the window last presented: the screen, and the hint over it.
class PresentedPicture {
 public:
  // Whether the screen (display memory and its colours, black outside the graphics mode) and
  // `hints` differ from what was presented; if so, they are what will be (Screen()). Display
  // memory is taken as the program is writing it: a picture may show half of one frame and
  // half of the next, as on the real adapter.
  bool Changes(const pc::DisplayView& display, const std::vector<Hint>& hints) {
    latest_ =
        display.VideoMode() == pc::kGraphicsMode ? TakeDisplaySnapshot(display) : DisplaySnapshot{};
    const bool changed = !presented_ || latest_ != screen_ || hints != hints_;
    if (changed) {
      screen_ = latest_;
      hints_ = hints;
      presented_ = true;
    }
    return changed;
  }
  const DisplaySnapshot& Screen() const { return screen_; }
  // The window was exposed, resized or changed its mode: it must be drawn again.
  void Invalidate() { presented_ = false; }

 private:
  bool presented_ = false;
  DisplaySnapshot screen_;
  DisplaySnapshot latest_;
  std::vector<Hint> hints_;
};

// An F12 screenshot being written on a thread of its own, so that the window goes on.
struct ScreenshotJob {
  ScreenshotFolder folder;
  std::optional<DisplaySnapshot> snapshot;
  std::optional<Result<SavedScreenshot>> saved;
};

// The window thread's loop: events, typematic repeat, the title, and a new picture at most once
// a refresh of the display, when the picture or its hint changed or the window needs drawing
// (a still picture costs no drawing at all). The program's passes never wait for it: they run
// on their own thread.
class EventLoop {
 public:
  EventLoop(std::unique_ptr<WindowRun> current, SdlDisplay& window, const WindowRunOptions& options,
            std::optional<std::string> playing, PlaybackKeys* watchable,
            std::unique_ptr<WatchedRecording> watching)
      : options_(options),
        current_(std::move(current)),
        watchable_(watchable),
        watching_(std::move(watching)),
        window_(window),
        title_(std::in_place, current_->watch, Clock::now(), playing),
        router_(options.window.wasd ? Wasd::Arrows : Wasd::Letters,
                playing ? KeysFor::Playback : KeysFor::Program),
        hints_(Clock::now()),
        showsHints_(options.window.hints),
        hintState_{options.window.wasd, false, std::move(playing), false, watchable_ != nullptr},
        screenshotFolder_(
            ScreenshotFolderFor(options.window.screenshotDirectory, ProcessEnvironment)),
        framePeriod_(std::chrono::duration_cast<Clock::duration>(window.RefreshPeriod())) {}

  // Returns when the window was closed, the playback ended by Escape, the program ended, a
  // signal came or a walk taken over could not start.
  void Run(const SignalWatch& signals) {
    Clock::time_point nextFrame = Clock::now();
    // A watched recording ends with the window: its run's end is held (HoldTheEnd).
    while (!closed_ && !failed_ && ((watchable_ && watching_) || !current_->run->Ended()) &&
           signals.Caught() == 0) {
      WaitForEvents(nextFrame);
      const Clock::time_point now = Clock::now();
      router_.Repeat(now);
      CatchUp(now);
      Send(now);
      if (watching_ && watchable_) watching_->Tick(now);
      screenshots_.HandBackDone([this](const ScreenshotJob& job) { Saved(job); });
      if (now >= nextFrame) {
        window_.SetTitle(title_->At(now));
        const std::vector<host::Hint> hints = HintsAt(now);
        if (presented_.Changes(Shown(), hints)) {
          window_.Present(presented_.Screen(), hints);
          nextFrame = NextFrame(nextFrame, now);
        } else {
          nextFrame = now + framePeriod_;
        }
      }
    }
    FinishScreenshots();
  }

  // The run in the window now: the first, or the walk taken over from it.
  WindowRun& Current() { return *current_; }
  // The status to end with where a walk taken over could not start (its failure said).
  std::optional<int> Failed() const { return failed_; }
  // Whether the outputs of a run taken over from could not all be written (that was said).
  bool OutputFailed() const { return outputFailed_; }

  // Every screenshot asked for is written before the run's end. Also from DisplayLost, inside
  // the loop's own call to SDL: the loop is then between two of its screenshot steps.
  void FinishScreenshots() {
    screenshots_.Drain([this](const ScreenshotJob& job) { Saved(job); });
  }

 private:
  // With vertical sync, Present waits for the display and the next picture follows at once;
  // half a period keeps a driver whose sync does not wait from spinning. Without it, the
  // loop's own clock keeps the display's period.
  Clock::time_point NextFrame(Clock::time_point planned, Clock::time_point presented) const {
    if (window_.SyncsToDisplay()) return presented + framePeriod_ / 2;
    const Clock::time_point next = planned + framePeriod_;
    return next < presented ? presented : next;
  }

  // Polls rather than blocking in SDL's event wait: a wait that takes events in sends itself a
  // wake-up on a second X connection, and if the window is destroyed just after, that request
  // can reach the server late and end the process with an X error. A short sleep between polls
  // keeps key latency at a couple of milliseconds.
  void WaitForEvents(Clock::time_point nextFrame) {
    Clock::time_point until = std::min(nextFrame, Clock::now() + kEventPollInterval);
    if (const auto repeat = router_.NextRepeat()) until = std::min(until, *repeat);
    std::this_thread::sleep_until(until);
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) Handle(event, Clock::now());
  }

  void Handle(const SDL_Event& event, Clock::time_point now) {
    switch (event.type) {
      case SDL_QUIT:
        closed_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
        presented_.Invalidate();  // exposed, resized, shown, restored ...
        break;
      case SDL_KEYDOWN:
        if (watchable_ && TakesOver(event.key.keysym.scancode) &&
            (event.key.keysym.mod & KMOD_ALT) == 0) {
          if (event.key.repeat == 0) TakeOver(now);
          break;
        }
        if (const auto control = WatchControlOf(event.key.keysym.scancode);
            control && watchable_ && (event.key.keysym.mod & KMOD_ALT) == 0) {
          // Held, a step or a seek repeats at the window system's rate; the others do not.
          if (event.key.repeat == 0 || Repeats(*control)) ControlWatch(*control, now);
          break;
        }
        // SDL's own repeats are ignored: the keyboard repeats by itself.
        if (event.key.repeat == 0) {
          const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
          Act(router_.KeyDown(event.key.keysym.scancode, alt, now));
        }
        break;
      case SDL_KEYUP:
        router_.KeyUp(event.key.keysym.scancode);
        break;
      case SDL_CONTROLLERBUTTONDOWN:
        if (watchable_) {
          const auto button = static_cast<SDL_GameControllerButton>(event.cbutton.button);
          if (TakesOverButton(button)) {
            TakeOver(now);
            break;
          }
          if (const auto control = WatchControlOfButton(button)) {
            ControlWatch(*control, now);
            break;
          }
        }
        Act(gamepads_.Handle(event, router_, now));
        break;
      default:
        Act(gamepads_.Handle(event, router_, now));
        break;
    }
  }

  void Act(WindowAction action) {
    switch (action) {
      case WindowAction::Screenshot:
        Screenshot();
        break;
      case WindowAction::ToggleFullscreen:
        Say(NoticeOf::Fullscreen, window_.ToggleFullscreen() ? "full screen" : "in a window");
        presented_.Invalidate();
        break;
      case WindowAction::StepWindowSize:
        if (const std::optional<PixelSize> size = window_.StepWindowSize()) {
          Say(NoticeOf::WindowSize, WindowSizeNotice(*size));
        } else {
          Say(NoticeOf::WindowSize, "full screen: Alt+Enter for a window");
        }
        presented_.Invalidate();
        break;
      case WindowAction::NextScaling:
        window_.SetScaling(NextScaling(window_.ShownScaling()));
        Say(NoticeOf::Scaling, ScalingNotice(window_.ShownScaling()));
        presented_.Invalidate();
        break;
      case WindowAction::EndPlayback:
        closed_ = true;
        break;
      case WindowAction::Nothing:
        break;
    }
  }

  // What the window shows: the watched pass (also while a walk taken over reaches it), or the
  // run's display memory.
  pc::DisplayView Shown() const {
    return watching_ ? watching_->Display() : current_->run->Display();
  }

  // The first control starts the watch at the pass the run shows, and holds the run's end: from
  // then on the window shows the watch's pictures, and the run goes on unseen for its outputs.
  void ControlWatch(WatchControl control, Clock::time_point now) {
    if (!StartWatching(now, "cannot watch: ")) return;
    watching_->Apply(control, now);
    controlledAt_ = now;
  }

  // Whether the watch is on, started now if need be; where the recording cannot be read again,
  // a notice says so after `refusal`.
  bool StartWatching(Clock::time_point now, const std::string& refusal) {
    if (watching_) return true;
    const std::filesystem::path script = options_.scriptPath;
    Result<std::unique_ptr<WatchedRecording>> opened =
        OpenWatch(script, script.filename().string(), options_,
                  std::max<std::uint64_t>(current_->watch.Passes(), 1), false, now);
    if (!opened) {
      Say(NoticeOf::Watch, refusal + opened.failure().message);
      return false;
    }
    watchable_->HoldTheEnd();
    watching_ = std::move(opened).Take();
    return true;
  }

  // The player takes the walk over at the pass shown: the recording's run ends and its outputs
  // are finished, and a new run with outputs made again types the recording's keys up to that
  // pass, unpaced, and the player's from there (TakeOverKeys holds back those typed before). Its
  // picture stays the watched one until the new run has passed it.
  void TakeOver(Clock::time_point now) {
    if (!StartWatching(now, "cannot take over: ")) return;
    if (!watching_->Paused()) watching_->Apply(WatchControl::PauseOrResume, now);
    const std::uint64_t pass = watching_->Shown();
    const int status = current_->run->SwitchOffAndJoin();
    // Said already; the walk goes on, and ends with the status of an output that failed.
    if (current_->outputs->Finish(status, current_->run->Display()) == exit_status::kOutputFailed)
      outputFailed_ = true;
    current_->outputs.reset();
    Result<RunFiles> files = OpenRunFiles({}, options_.outputs, options_.pace, pass);
    if (!files) {
      Report(files.failure());
      failed_ = files.failure().status;
      return;
    }
    auto keys = std::make_unique<TakeOverKeys>(watching_->Script(), pass);
    EventKeys& player = keys->Player();
    std::unique_ptr<WindowRun> next =
        MakeRun(std::move(keys), &player, std::move(files->outputs), options_, pass);
    if (Result<void> started = next->run->Start(); !started) {
      Report(started.failure());
      failed_ = started.failure().status;
      return;
    }
    current_ = std::move(next);
    watchable_ = nullptr;
    catchingUpTo_ = pass;
    router_.HandToProgram();
    hintState_.playing.reset();
    hintState_.watchable = false;
    title_.emplace(current_->watch, now);
    // The walk is under way: the start screen's hint has nothing to say.
    hints_.Typed(now - Hints::kFade);
    caughtUpSaidAt_ = now + kCatchUpNoticePeriod;
  }

  // Once the walk taken over has passed the pass it was taken at, the window shows its display
  // memory. Until then, which takes a while where a capture encodes those passes again, a
  // notice counts them.
  void CatchUp(Clock::time_point now) {
    if (!catchingUpTo_) return;
    const std::string pass = std::to_string(*catchingUpTo_);
    const std::uint64_t made = current_->watch.Passes();
    if (made <= *catchingUpTo_ && !current_->run->Ended()) {
      if (now >= caughtUpSaidAt_) {
        Say(NoticeOf::Watch,
            "taking over at pass " + pass + ": " + std::to_string(made) + " of " + pass + " made");
        caughtUpSaidAt_ = now + kCatchUpNoticePeriod;
      }
      return;
    }
    Say(NoticeOf::Watch, "taken over at pass " + pass + ": the walk is yours");
    catchingUpTo_.reset();
    watching_.reset();
  }

  // The picture is taken now and written on the screenshots' thread, one after the other (each
  // picks its names once the one before is written).
  void Screenshot() {
    const auto handBack = [this](const ScreenshotJob& job) { Saved(job); };
    ScreenshotJob& job = screenshots_.Next(handBack);
    job.folder = screenshotFolder_;
    job.snapshot = TakeDisplaySnapshot(Shown());
    job.saved.reset();
    screenshots_.Submit(handBack);
  }

  // Said on standard error, for two seconds in the title, and a little longer over the picture.
  void Saved(const ScreenshotJob& job) {
    const Result<SavedScreenshot>& saved = *job.saved;
    if (!saved) {
      Report(saved.failure().message);
      title_->Announce("screenshot not saved: " + saved.failure().message, Clock::now());
      notices_.Say(NoticeOf::Screenshot, ScreenshotFailedNotice(saved.failure().message),
                   Clock::now());
      return;
    }
    const SavedScreenshot& names = *saved;
    Report("screenshot saved as " + names.exact.string() + " and " + names.shared.string());
    title_->Announce(
        "saved " + names.exact.filename().string() + " and " + names.shared.filename().string(),
        Clock::now());
    notices_.Say(NoticeOf::Screenshot,
                 ScreenshotNotice(names, job.folder, ProcessEnvironment("HOME")), Clock::now());
  }

  void Say(NoticeOf kind, std::string line) { notices_.Say(kind, {std::move(line)}, Clock::now()); }

  void Send(Clock::time_point now) {
    for (const std::vector<std::uint8_t>& event : router_.TakeEvents()) {
      if (current_->typing != nullptr) current_->typing->Type(event, current_->run->Keyboard());
    }
    if (router_.Typed()) hints_.Typed(now);
  }

  std::vector<host::Hint> HintsAt(Clock::time_point now) {
    std::vector<host::Hint> hints;
    if (!showsHints_) return hints;
    hintState_.controllerConnected = gamepads_.AnyConnected();
    hintState_.waitsForKey = current_->watch.WaitsForKey();
    std::optional<Hint> notice = notices_.At(now);
    if (!watching_ || !watchable_) {
      if (auto hint = hints_.At(hintState_, now)) hints.push_back(std::move(*hint));
      if (notice) hints.push_back(std::move(*notice));
      return hints;
    }
    // The timeline shares the bottom with the notices, under them.
    std::optional<Hint> timeline = TimelineAt(watching_->Timeline(), controlledAt_, now);
    if (notice && timeline) {
      notice->lines.insert(notice->lines.end(), timeline->lines.begin(), timeline->lines.end());
      notice->opacity = std::max(notice->opacity, timeline->opacity);
      timeline.reset();
    }
    if (notice) hints.push_back(std::move(*notice));
    if (timeline) hints.push_back(std::move(*timeline));
    return hints;
  }

  const WindowRunOptions& options_;
  std::unique_ptr<WindowRun> current_;
  // The keys of a recording played from a file (which can be watched), until taken over.
  PlaybackKeys* watchable_;
  std::unique_ptr<WatchedRecording> watching_;  // once a control was used, or from --from
  Clock::time_point controlledAt_;
  std::optional<std::uint64_t> catchingUpTo_;  // the pass a walk was taken over at
  Clock::time_point caughtUpSaidAt_;           // when to count its passes made again
  std::optional<int> failed_;
  bool outputFailed_ = false;
  SdlDisplay& window_;
  std::optional<WindowTitle> title_;
  KeyRouter router_;
  Gamepads gamepads_;
  host::Hints hints_;
  Notices notices_;
  const bool showsHints_;
  HintState hintState_;
  const ScreenshotFolder screenshotFolder_;
  const Clock::duration framePeriod_;
  PresentedPicture presented_;
  base::OrderedWork<ScreenshotJob> screenshots_{
      1, [](ScreenshotJob& job) {
        if (Result<void> made = MakeScreenshotFolder(job.folder); !made) {
          job.saved = made.failure();
          return;
        }
        job.saved = SaveScreenshot(job.folder.path, *job.snapshot);
      }};
  bool closed_ = false;
};

// With no display, SDL falls back to drivers that draw nowhere; a window nobody sees would
// leave the program waiting for keys that never come. They count only when asked for by name.
bool ShowsAWindow() {
  const std::string_view driver = SDL_GetCurrentVideoDriver();
  const bool drawsNowhere = driver == "offscreen" || driver == "dummy";
  return !drawsNowhere || std::getenv("SDL_VIDEODRIVER") != nullptr;
}

// What a lost display finishes, once the run has started: the screenshots asked for, and the
// loop's run and its outputs.
struct RunToFinish {
  EventLoop& loop;
};
std::atomic<RunToFinish*> runToFinish{nullptr};

// Losing the X server (it ended, or its connection broke) is not the program's run-time error
// (status 1) but the window's own end: one line of ours instead of the X library's, and a
// status of its own. The X library ends the process when this handler returns, so the run is
// ended here, as SIGTERM ends it, before the process is: the program's thread is switched off
// at its next pass boundary and joined, and every output is finished and closed. This is no
// signal handler but a call on the window's thread, inside the X library's failed call, so it
// may allocate and wait; it only makes no call to the X library or SDL, whose connection is
// gone (the program's thread, the outputs, the screenshots and their workers make none). The
// process then ends with _exit, as main() would end it after the run: a normal exit would run the
// destructors of statics under the threads still running in SDL and the libraries.
extern "C" int DisplayLost(Display* /*display*/) {
  // A second loss, on another thread, waits for the first to end the process.
  static std::atomic_flag ending;
  if (ending.test_and_set()) {
    for (;;) pause();
  }
  Report("the connection to the display was lost");
  int status = exit_status::kDisplayLost;
  if (RunToFinish* finish = runToFinish.exchange(nullptr)) {
    finish->loop.FinishScreenshots();
    WindowRun& current = finish->loop.Current();
    current.run->SwitchOffAndJoin();
    if (current.outputs) status = current.outputs->Finish(status, current.run->Display());
    // Let go as at a run's end, so that the encoders' threads are joined before the process ends.
    current.outputs.reset();
  }
  _exit(WithStandardOutputChecked(status));
}

void HandleLossOfTheDisplay() {
  if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11") XSetIOErrorHandler(DisplayLost);
}

// While it lives, a lost display finishes the loop's screenshots, its run and their outputs;
// after it, they are the host's own to finish.
class FinishedOnLoss {
 public:
  explicit FinishedOnLoss(EventLoop& loop) : finish_{loop} { runToFinish.store(&finish_); }
  ~FinishedOnLoss() { runToFinish.store(nullptr); }
  FinishedOnLoss(const FinishedOnLoss&) = delete;
  FinishedOnLoss& operator=(const FinishedOnLoss&) = delete;

 private:
  RunToFinish finish_;
};

// libwayland complains on standard error when XDG_RUNTIME_DIR is not an absolute path, before
// SDL goes on to the next driver, and that line would come before ours. No Wayland connection
// can be made then (unless WAYLAND_DISPLAY is a path or a socket is inherited), so SDL is not
// asked to try. Drivers named in SDL_VIDEODRIVER are tried as named.
void SkipUnreachableWayland() {
  const auto absolute = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/';
  };
  if (std::getenv("SDL_VIDEODRIVER") != nullptr || absolute("XDG_RUNTIME_DIR") ||
      absolute("WAYLAND_DISPLAY") || std::getenv("WAYLAND_SOCKET") != nullptr) {
    return;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
}

// SDL_Quit on every way out of RunWindow.
struct SdlVideo {
  SdlVideo() = default;
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
  ~SdlVideo() { SDL_Quit(); }
};

Failure NoDisplay(const std::string& why) {
  return {why + "; use --headless --script FILE to run without a window", exit_status::kNoDisplay};
}

// The watch of --from, paused at its pass: refused before any output is made where the script
// comes from a pipe or a terminal (read once, as it plays) or shows fewer passes. A script that
// is not there is left to OpenRunFiles, which says so as for any run.
Result<std::unique_ptr<WatchedRecording>> WatchFrom(const WindowRunOptions& options) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(options.scriptPath, error)) {
    if (!std::filesystem::exists(options.scriptPath, error)) {
      return std::unique_ptr<WatchedRecording>();
    }
    return Failure{"--from: " + options.scriptPath +
                       " is read once as it plays (a pipe or a terminal): it starts at pass 1",
                   exit_status::kBadInput};
  }
  std::unique_ptr<WatchedRecording> watching = MAZEWALK_TRY(OpenWatch(
      options.scriptPath, options.scriptPath, options, *options.from, true, Clock::now()));
  const std::uint64_t passes = watching->Passes();
  if (*options.from > passes) {
    return Failure{"--from: expected a pass number from 1 to " + std::to_string(passes) +
                       " (the recording's last), found \"" + std::to_string(*options.from) + "\"",
                   exit_status::kBadInput};
  }
  return watching;
}

// The run in the window; its exit status, or the failure that kept it from starting.
Result<int> PlayInWindow(const WindowRunOptions& options) {
  std::unique_ptr<WatchedRecording> startAt;
  if (options.from) startAt = MAZEWALK_TRY(WatchFrom(options));
  // Before any window shows: a script that cannot be read or an output that cannot be created
  // ends the run at once.
  RunFiles files = MAZEWALK_TRY(OpenRunFiles(options.scriptPath, options.outputs, options.pace));
  // Ctrl-C is ours to handle, not turned into a window close.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SkipUnreachableWayland();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    return NoDisplay(std::string("no display available (") + SDL_GetError() + ")");
  }
  const SdlVideo video;
  if (!ShowsAWindow()) return NoDisplay("no display available (no window system found)");
  // Without game controllers the keyboard still walks.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  const Result<std::unique_ptr<SdlDisplay>> opened = SdlDisplay::Open(options.window);
  if (!opened) return NoDisplay(opened.failure().message);
  SdlDisplay& display = **opened;
  std::unique_ptr<KeySource> keys;
  EventKeys* typing = nullptr;
  PlaybackKeys* playbackKeys = nullptr;
  std::optional<std::string> playing;
  PlaybackKeys* watchable = nullptr;
  if (files.script) {
    auto playback = std::make_unique<PlaybackKeys>(std::move(files.script));
    playbackKeys = playback.get();
    keys = std::move(playback);
    playing = std::filesystem::path(options.scriptPath).filename().string();
    // A script from a pipe or a terminal is read once, as it plays: it cannot be watched.
    std::error_code error;
    if (std::filesystem::is_regular_file(options.scriptPath, error)) watchable = playbackKeys;
    if (startAt) playbackKeys->HoldTheEnd();
  } else {
    auto walk = std::make_unique<EventKeys>();
    typing = walk.get();
    keys = std::move(walk);
  }
  std::unique_ptr<WindowRun> first =
      MakeRun(std::move(keys), typing, std::move(files.outputs), options);
  HostedRun& run = *first->run;
  HandleLossOfTheDisplay();
  const SignalWatch signals;
  // The program makes no SDL call: the event loop looks at Ended() at least once a frame.
  // (Waking SDL's event wait from the program's thread would send an X event on a second
  // connection, which can reach the server after the window is gone and end the process.)
  MAZEWALK_TRY(run.Start());
  // Once the server is gone, the X library's write to its connection fails (main() ignores
  // SIGPIPE, which would otherwise end the process first) and DisplayLost ends the run.
  EventLoop loop(std::move(first), display, options, playing, watchable, std::move(startAt));
  {
    const FinishedOnLoss finishedOnLoss(loop);
    // The loop waits for the end as AwaitEnd does, but handles the window's events meanwhile,
    // and a closed window ends the run too.
    loop.Run(signals);
  }
  if (const std::optional<int> failed = loop.Failed()) return *failed;
  WindowRun& current = loop.Current();
  if (!current.outputs) return exit_status::kOutputFailed;
  const int status =
      current.outputs->Finish(EndOf(*current.run, signals).status, current.run->Display());
  return loop.OutputFailed() ? exit_status::kOutputFailed : status;
}

}  // namespace

int RunWindow(const WindowRunOptions& options) {
  const Result<int> status = PlayInWindow(options);
  return status ? *status : Report(status.failure());
}

}  // namespace host
