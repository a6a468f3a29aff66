#include "host/window_host.h"

#include <SDL.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <future>
#include <iostream>
#include <mutex>
#include <string_view>
#include <thread>

#include "driver/program.h"
#include "host/exit_status.h"
#include "host/keyboard_translation.h"
#include "host/pacer.h"
#include "host/png_file.h"
#include "host/sdl_display.h"
#include "host/system_host.h"
#include "runtime/run_time.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::duration<double> kFramePeriod{1.0 / 70.0};
constexpr std::chrono::milliseconds kInputPollInterval{50};
constexpr std::chrono::milliseconds kWakeInterval{10};
constexpr std::chrono::milliseconds kEventPollInterval{2};

// The program's side of the window host: its hooks run on the program's thread and end the
// run with ProgramEnded once the window has switched the machine off.
class WindowHost : public SystemHost {
 public:
  explicit WindowHost(Pace pace)
      : inputIsConsole_(isatty(STDIN_FILENO) == 1), outputIsConsole_(isatty(STDOUT_FILENO) == 1) {
    if (pace) pacer_.emplace(*pace);
  }

  bool InputIsConsole() override { return inputIsConsole_; }
  bool OutputIsConsole() override { return outputIsConsole_; }

  int ReadInputByte() override {
    // Polled, so that closing the window ends a wait on input that never comes.
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (poll(&input, 1, static_cast<int>(kInputPollInterval.count())) <= 0) EndIfSwitchedOff();
    unsigned char byte = 0;
    return read(STDIN_FILENO, &byte, 1) == 1 ? byte : -1;
  }

  void BeforeKeyboardRead(runtime::Machine& /*machine*/) override {
    EndIfSwitchedOff();
    if (!pacer_) return;
    const Clock::time_point slot = pacer_->SlotForNextPass(Clock::now());
    std::unique_lock lock(mutex_);
    switchedOffSignal_.wait_until(lock, slot, [this] { return switchedOff_.load(); });
    lock.unlock();
    EndIfSwitchedOff();
  }

  void WaitForKeystroke(runtime::Machine& machine) override {
    EndIfSwitchedOff();
    machine.WaitForKeyboardByte();
    EndIfSwitchedOff();
  }

  // Window thread: the program ends at its next hook; a waiting hook is woken.
  void SwitchOff(runtime::Machine& machine) {
    {
      std::lock_guard lock(mutex_);
      switchedOff_ = true;
    }
    switchedOffSignal_.notify_all();
    machine.WakeKeyboardWaiters();
  }

 private:
  void EndIfSwitchedOff() const {
    if (switchedOff_) throw runtime::ProgramEnded(exit_status::kNormal);
  }

  const bool inputIsConsole_;
  const bool outputIsConsole_;
  std::optional<Pacer> pacer_;
  std::mutex mutex_;
  std::condition_variable switchedOffSignal_;
  std::atomic<bool> switchedOff_{false};
};

// The program's thread of control. It makes no SDL call: the window thread looks at Ended()
// at least once a frame. (Waking SDL's event wait from here would send an X event on a second
// connection, which can reach the server after the window is gone and end the process.)
class ProgramThread {
 public:
  ProgramThread(runtime::Machine& machine, WindowHost& host)
      : machine_(machine),
        host_(host),
        status_(result_.get_future()),
        thread_([this] { result_.set_value(Run(machine_, host_)); }) {}
  ~ProgramThread() {
    if (thread_.joinable()) SwitchOffAndJoin();
  }
  ProgramThread(const ProgramThread&) = delete;
  ProgramThread& operator=(const ProgramThread&) = delete;

  bool Ended() const {
    return status_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }

  // Switches the machine off and waits for the program's end. The wake is repeated because the
  // program may be just about to start waiting for a key when the first one comes.
  int SwitchOffAndJoin() {
    host_.SwitchOff(machine_);
    while (status_.wait_for(kWakeInterval) != std::future_status::ready) {
      machine_.WakeKeyboardWaiters();
    }
    return Join();
  }

  int Join() {
    thread_.join();
    return status_.get();
  }

 private:
  static int Run(runtime::Machine& machine, WindowHost& host) {
    try {
      return driver::RunProgram(machine, host, nullptr);
    } catch (const runtime::ProgramEnded& ended) {
      return ended.ExitStatus();
    } catch (const std::exception& failure) {
      std::cerr << "mazewalk: " << failure.what() << '\n';
      return exit_status::kInternalFailure;
    }
  }

  runtime::Machine& machine_;
  WindowHost& host_;
  std::promise<int> result_;
  std::future<int> status_;
  std::thread thread_;
};

// The signal handler can only set a flag; the window thread looks at it between events.
volatile std::sig_atomic_t caughtSignal = 0;

extern "C" void CatchSignal(int signal) {
  caughtSignal = signal;
}

class SignalWatch {
 public:
  SignalWatch() {
    struct sigaction action {};
    action.sa_handler = CatchSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previousInterrupt_);
    sigaction(SIGTERM, &action, &previousTerminate_);
  }
  ~SignalWatch() {
    sigaction(SIGINT, &previousInterrupt_, nullptr);
    sigaction(SIGTERM, &previousTerminate_, nullptr);
  }
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  int Caught() const { return caughtSignal; }

 private:
  struct sigaction previousInterrupt_ {};
  struct sigaction previousTerminate_ {};
};

std::filesystem::path ScreenshotName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "mazewalk-%Y%m%d-%H%M%S", &local);
  std::filesystem::path name = std::string(stamp) + ".png";
  for (int again = 2; std::filesystem::exists(name); ++again) {
    name = std::string(stamp) + "-" + std::to_string(again) + ".png";
  }
  return name;
}

void SaveScreenshot(runtime::Machine& machine) {
  const std::filesystem::path name = ScreenshotName();
  if (const auto failure = WriteIndexedPng(name, TakeDisplaySnapshot(machine))) {
    std::cerr << "mazewalk: " << *failure << '\n';
  } else {
    std::cerr << "mazewalk: screenshot saved as " << name.string() << '\n';
  }
}

// The window thread's loop: events, typematic repeat and a new picture about 70 times a second.
class EventLoop {
 public:
  EventLoop(runtime::Machine& machine, SdlDisplay& display)
      : machine_(machine), display_(display) {}

  // Returns when the window was closed or the program ended.
  void Run(const ProgramThread& program, const SignalWatch& signals) {
    Clock::time_point nextFrame = Clock::now();
    while (!closed_ && !program.Ended() && signals.Caught() == 0) {
      WaitForEvents(nextFrame);
      const Clock::time_point now = Clock::now();
      while (const auto key = typematic_.Due(now)) Send(MakeBytes(*key));
      if (now >= nextFrame) {
        display_.Present(machine_);
        nextFrame += std::chrono::duration_cast<Clock::duration>(kFramePeriod);
        if (nextFrame < now) nextFrame = now;
      }
    }
  }

  bool Closed() const { return closed_; }

 private:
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
      SaveScreenshot(machine_);
      return;
    }
    if (enter && (key.mod & KMOD_ALT) != 0) {
      windowKeys_.set(key.scancode);
      display_.ToggleFullscreen();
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

  void Send(const std::vector<std::uint8_t>& bytes) {
    for (const std::uint8_t byte : bytes) machine_.KeyboardSend(byte);
  }

  runtime::Machine& machine_;
  SdlDisplay& display_;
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

// SDL_Quit on every way out of RunWindow.
struct SdlVideo {
  SdlVideo() = default;
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
  ~SdlVideo() { SDL_Quit(); }
};

}  // namespace

int RunWindow(const Options& options) {
  // Ctrl-C is ours to handle, not turned into a window close.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::cerr << "mazewalk: no display available (" << SDL_GetError()
              << "); use --headless --script FILE to run without a window\n";
    return exit_status::kNoDisplay;
  }
  const SdlVideo video;
  if (!ShowsAWindow()) {
    std::cerr << "mazewalk: no display available (no window system found); use --headless "
                 "--script FILE to run without a window\n";
    return exit_status::kNoDisplay;
  }
  std::string failure;
  const std::unique_ptr<SdlDisplay> display = SdlDisplay::Open(failure);
  if (!display) {
    std::cerr << "mazewalk: " << failure
              << "; use --headless --script FILE to run without a window\n";
    return exit_status::kNoDisplay;
  }
  const SignalWatch signals;
  runtime::Machine machine;
  WindowHost host(options.pace);
  ProgramThread program(machine, host);
  EventLoop loop(machine, *display);
  loop.Run(program, signals);
  if (program.Ended()) return program.Join();
  const int status =
      signals.Caught() != 0 ? exit_status::kSignalBase + signals.Caught() : exit_status::kNormal;
  program.SwitchOffAndJoin();
  return status;
}

}  // namespace host
