#include "host/window/window_host.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <bitset>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <thread>
#include <variant>

#include "host/outputs/run_outputs.h"
#include "host/run/exit_status.h"
#include "host/run/failure.h"
#include "host/run/hosted_run.h"
#include "host/run/signal_watch.h"
#include "host/window/keyboard_translation.h"
#include "host/window/sdl_display.h"
#include "host/window/window_screenshot.h"
#include "host/window/window_title.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kEventPollInterval{2};

// The window's keys arrive from its event loop at any time; the final key wait just waits for
// the next byte.
class WindowKeys final : public KeySource {
 public:
  void WaitForKeystroke(pc::KeyboardSink& keyboard) override { keyboard.WaitForKeyboardByte(); }
};

// The window thread's loop: events, typematic repeat, the title, and a new picture once a
// refresh of the display. The program's passes never wait for it: they run on their own thread.
class EventLoop {
 public:
  EventLoop(HostedRun& run, SdlDisplay& window, const PassWatch& watch,
            const WindowOptions& options)
      : keyboard_(run.Keyboard()),
        display_(run.Display()),
        window_(window),
        title_(watch, Clock::now()),
        screenshotDirectory_(options.screenshotDirectory),
        framePeriod_(std::chrono::duration_cast<Clock::duration>(window.RefreshPeriod())) {}

  // Returns when the window was closed, the program ended or a signal came.
  void Run(const HostedRun& run, const SignalWatch& signals) {
    Clock::time_point nextFrame = Clock::now();
    while (!closed_ && !run.Ended() && signals.Caught() == 0) {
      WaitForEvents(nextFrame);
      const Clock::time_point now = Clock::now();
      while (const auto key = typematic_.Due(now)) Send(MakeBytes(*key));
      if (now >= nextFrame) {
        window_.SetTitle(title_.At(now));
        window_.Present(display_);
        nextFrame = NextFrame(nextFrame, now);
      }
    }
  }

  bool Closed() const { return closed_; }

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
    if (const auto repeat = typematic_.NextDue()) until = std::min(until, *repeat);
    std::this_thread::sleep_until(until);
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) Handle(event);
  }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        closed_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
        break;
      case SDL_KEYDOWN:
        if (event.key.repeat == 0) KeyDown(event.key.keysym);
        break;
      case SDL_KEYUP:
        KeyUp(event.key.keysym);
        break;
      default:
        break;
    }
  }

  // Alt+Enter and F12 belong to the window; neither their press nor their release reaches the
  // emulated keyboard. SDL's own repeats are ignored: the keyboard repeats by itself.
  void KeyDown(const SDL_Keysym& key) {
    const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
    if (key.scancode == SDL_SCANCODE_F12) {
      windowKeys_.set(key.scancode);
      Screenshot();
      return;
    }
    if (enter && (key.mod & KMOD_ALT) != 0) {
      windowKeys_.set(key.scancode);
      window_.ToggleFullscreen();
      return;
    }
    const auto pcKey = PcKeyFor(key.scancode);
    if (!pcKey) return;
    Send(MakeBytes(*pcKey));
    typematic_.Pressed(*pcKey, Clock::now());
  }

  void KeyUp(const SDL_Keysym& key) {
    if (windowKeys_.test(key.scancode)) {
      windowKeys_.reset(key.scancode);
      return;
    }
    const auto pcKey = PcKeyFor(key.scancode);
    if (!pcKey) return;
    typematic_.Released(*pcKey);
    Send(BreakBytes(*pcKey));
  }

  // Said on standard error and, for two seconds, in the title.
  void Screenshot() {
    const auto saved = SaveScreenshot(screenshotDirectory_, TakeDisplaySnapshot(display_));
    if (!saved) {
      Report(saved.failure().message);
      title_.Announce("screenshot not saved: " + saved.failure().message, Clock::now());
      return;
    }
    const SavedScreenshot& names = *saved;
    Report("screenshot saved as " + names.exact.string() + " and " + names.shared.string());
    title_.Announce(
        "saved " + names.exact.filename().string() + " and " + names.shared.filename().string(),
        Clock::now());
  }

  void Send(const std::vector<std::uint8_t>& bytes) {
    for (const std::uint8_t byte : bytes) keyboard_.KeyboardSend(byte);
  }

  pc::KeyboardSink& keyboard_;
  const pc::DisplayView display_;
  SdlDisplay& window_;
  WindowTitle title_;
  const std::filesystem::path screenshotDirectory_;
  const Clock::duration framePeriod_;
  Typematic typematic_;
  std::bitset<SDL_NUM_SCANCODES> windowKeys_;
  bool closed_ = false;
};

// With no display, SDL falls back to drivers that draw nowhere; a window nobody sees would
// leave the program waiting for keys that never come. They count only when asked for by name.
bool ShowsAWindow() {
  const std::string_view driver = SDL_GetCurrentVideoDriver();
  const bool drawsNowhere = driver == "offscreen" || driver == "dummy";
  return !drawsNowhere || std::getenv("SDL_VIDEODRIVER") != nullptr;
}

// Losing the X server (it ended, or its connection broke) is not the program's run-time error
// (status 1) but the window's own end: one line of ours instead of the X library's, and a
// status of its own. The X library ends the process when this handler returns, so it ends
// it here, with only async-signal-safe calls; nothing is left to save in a window run.
extern "C" int DisplayLost(Display* /*display*/) {
  static constexpr char kMessage[] = "mazewalk: the connection to the display was lost\n";
  const ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  static_cast<void>(written);
  _exit(exit_status::kDisplayLost);
}

void HandleLossOfTheDisplay() {
  if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11") XSetIOErrorHandler(DisplayLost);
}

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

}  // namespace

int RunWindow(const WindowRunOptions& options) {
  // Before any window shows: an output that cannot be created ends the run at once.
  const Result<std::unique_ptr<RunOutputs>> created =
      CreateRunOutputs(options.outputs, options.pace);
  if (!created) return Report(created.failure());
  RunOutputs& outputs = **created;
  // Ctrl-C is ours to handle, not turned into a window close.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SkipUnreachableWayland();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    return Report(NoDisplay(std::string("no display available (") + SDL_GetError() + ")"));
  }
  const SdlVideo video;
  if (!ShowsAWindow()) {
    return Report(NoDisplay("no display available (no window system found)"));
  }
  const Result<std::unique_ptr<SdlDisplay>> opened = SdlDisplay::Open(options.window);
  if (!opened) return Report(NoDisplay(opened.failure().message));
  SdlDisplay& display = **opened;
  WindowKeys keys;
  // The window is the console: the rate is drawn on the screen and the final key wait is
  // answered in the window, also when started from a launcher with no terminal.
  HostedRun run(keys, {options.pace, ConsoleAt::Window}, options.render);
  outputs.AttachTo(run);
  PassWatch watch;
  run.Observe(watch);
  HandleLossOfTheDisplay();
  const SignalWatch signals;
  // The program makes no SDL call: the event loop looks at Ended() at least once a frame.
  // (Waking SDL's event wait from the program's thread would send an X event on a second
  // connection, which can reach the server after the window is gone and end the process.)
  run.Start();
  // The X library writes to its connection from this thread. Once the server is gone such a
  // write would end the process by SIGPIPE before the library sees the loss; blocked here (and
  // only here: the program's thread keeps the usual SIGPIPE for its standard output), the write
  // fails instead and DisplayLost ends the run with its own line.
  sigset_t brokenPipe;
  sigemptyset(&brokenPipe);
  sigaddset(&brokenPipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
  EventLoop loop(run, display, watch, options.window);
  loop.Run(run, signals);
  if (run.Ended()) return outputs.Finish(run.Join(), run.Display());
  const int caught = signals.Caught();
  const int status = caught != 0 ? exit_status::kSignalBase + caught : exit_status::kNormal;
  run.SwitchOffAndJoin();
  return outputs.Finish(status, run.Display());
}

}  // namespace host
