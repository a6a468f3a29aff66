#include "host/run/hosted_run.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "driver/program.h"
#include "host/common/exit_status.h"
#include "host/common/failure.h"
#include "host/common/standard_output.h"
#include "host/run/signal_watch.h"
#include "pc/machine.h"
#include "runtime/host.h"
#include "runtime/session.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kInputPollInterval{50};
constexpr std::chrono::milliseconds kWakeInterval{10};

runtime::TimeOfDay LocalTimeOfDay() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto withinSecond = duration_cast<milliseconds>(now - system_clock::from_time_t(seconds));
  constexpr int kMillisecondsPerHundredth = 10;
  // A leap second shows as 59.
  return {local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
          static_cast<int>(withinSecond.count()) / kMillisecondsPerHundredth};
}

// Frames in flight for a run nobody paces: a paced pass's frame must be in display memory
// before the pacer holds the next pass back.
render::RenderSettings WithFramesInFlight(render::RenderSettings render, const Pace& pace) {
  render.framesInFlight = !pace.has_value();
  render.paced = pace.has_value();
  return render;
}

}  // namespace

// The keys a host typed and the program has not yet taken.
class HostedRun::TypedKeys final : public pc::KeyboardSink {
 public:
  void KeyboardSend(std::uint8_t byte) override {
    {
      std::lock_guard lock(mutex_);
      pending_.push_back(byte);
    }
    sent_.notify_all();
  }
  void WaitForKeyboardByte() override {
    std::unique_lock lock(mutex_);
    const std::uint64_t wakeups = wakeups_;
    sent_.wait(lock, [&] { return !pending_.empty() || wakeups_ != wakeups; });
  }
  void WakeKeyboardWaiters() override {
    {
      std::lock_guard lock(mutex_);
      ++wakeups_;
    }
    sent_.notify_all();
  }
  std::vector<std::uint8_t> Take() {
    std::lock_guard lock(mutex_);
    std::vector<std::uint8_t> bytes(pending_.begin(), pending_.end());
    pending_.clear();
    return bytes;
  }

 private:
  std::mutex mutex_;
  std::condition_variable sent_;
  std::deque<std::uint8_t> pending_;
  std::uint64_t wakeups_ = 0;
};

// The services' host during a hosted run. Every hook runs on the program's thread and ends the
// run with ProgramEnded once the machine has been switched off.
class HostedRun::ProgramHost final : public runtime::Host {
 public:
  ProgramHost(pc::Machine& machine, TypedKeys& typed, KeySource& keys, const RunSettings& settings)
      : machine_(machine),
        typed_(typed),
        keys_(keys),
        echoConsole_(settings.console == ConsoleAt::Screen ||
                     (settings.console == ConsoleAt::Window && isatty(STDOUT_FILENO) != 1)),
        inputIsConsole_(settings.console != ConsoleAt::Terminal || isatty(STDIN_FILENO) == 1),
        outputIsConsole_(settings.console != ConsoleAt::Terminal || isatty(STDOUT_FILENO) == 1),
        showsDisplay_(settings.displayReaders == DisplayReaders::AnyThread),
        unpacedPasses_(settings.unpacedPasses) {
    if (settings.pace) {
      Result<Pacer> pacer = Pacer::For(*settings.pace);
      if (pacer) {
        pacer_.emplace(std::move(pacer).Take());
      } else {
        refused_ = std::move(pacer).TakeFailure();
      }
    }
  }

  // Why the run cannot start (a pace no pacer keeps), if it cannot.
  const std::optional<Failure>& Refused() const { return refused_; }

  void Observe(RunObserver& observer) { observers_.push_back(&observer); }

  runtime::TimeOfDay LocalTimeOfDay() override { return host::LocalTimeOfDay(); }
  std::int64_t MonotonicMicroseconds() override {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
  }

  bool InputIsConsole() override { return inputIsConsole_; }
  bool ShowsDisplayWhileRunning() override { return showsDisplay_; }
  bool OutputIsConsole() override { return outputIsConsole_; }
  void WriteOutput(std::string_view bytes) override { WriteStandardOutput(bytes); }
  int ReadInputByte() override {
    // Polled, so that switching the machine off ends a wait on input that never comes.
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (poll(&input, 1, static_cast<int>(kInputPollInterval.count())) <= 0) EndIfSwitchedOff();
    unsigned char byte = 0;
    return read(STDIN_FILENO, &byte, 1) == 1 ? byte : -1;
  }
  void ConsoleEcho(std::string_view text) override {
    if (echoConsole_) WriteOutput(text);
  }

  void BeforeKeyboardRead() override {
    EndIfSwitchedOff();
    keys_.BeforeKeyboardRead(++keyboardReads_, typed_);
    // The pacer starts its schedule at the first paced pass.
    if (pacer_ && keyboardReads_ > unpacedPasses_) {
      const Clock::time_point slot = pacer_->SlotForNextPass(Clock::now());
      std::unique_lock lock(mutex_);
      switchedOffSignal_.wait_until(lock, slot, [this] { return switchedOff_.load(); });
    }
    EndIfSwitchedOff();
    // Taken after the pacer's wait: a key typed during it belongs to this pass.
    std::vector<std::uint8_t> bytes = Deliver();
    completedReads_ = keyboardReads_;
    if (!observers_.empty()) started_.push_back({keyboardReads_, std::move(bytes), Clock::now()});
  }

  void PassComposed(const runtime::PassReport& report,
                    std::span<const std::uint8_t, pc::kDisplayBytes> frame) override {
    if (observers_.empty()) return;
    ShowStartsUpTo(report.pass);
    const pc::DisplayView display = machine_.Display().WithPixels(frame.data());
    for (RunObserver* observer : observers_) observer->PassComposed(report, display);
  }

  void WaitForKeystroke() override {
    EndIfSwitchedOff();
    ShowStartsUpTo(completedReads_);
    const pc::DisplayView display = machine_.Display();
    for (RunObserver* observer : observers_) observer->WaitsForKeystroke(display);
    // Keys typed since the last pass may answer the wait; otherwise the key source waits.
    if (Deliver().empty()) {
      keys_.WaitForKeystroke(typed_);
      EndIfSwitchedOff();
      Deliver();
    }
  }

  void RunEnded() {
    ShowStartsUpTo(completedReads_);
    for (RunObserver* observer : observers_) observer->RunEnded(completedReads_);
  }

  // Any thread.
  void SwitchOff() {
    {
      std::lock_guard lock(mutex_);
      switchedOff_ = true;
    }
    switchedOffSignal_.notify_all();
    typed_.WakeKeyboardWaiters();
    keys_.Interrupt();
  }

 private:
  // Hands what the host typed to the emulated keyboard.
  std::vector<std::uint8_t> Deliver() {
    std::vector<std::uint8_t> bytes = typed_.Take();
    for (const std::uint8_t byte : bytes) machine_.KeyboardSend(byte);
    return bytes;
  }

  // The starts of the passes up to `read`, in order (a pass's frame may be shown passes after
  // it started: frames in flight).
  void ShowStartsUpTo(std::uint64_t read) {
    while (!started_.empty() && started_.front().read <= read) {
      const StartedPass& pass = started_.front();
      for (RunObserver* observer : observers_) observer->PassStarts(pass.read, pass.bytes, pass.at);
      started_.pop_front();
    }
  }

  void EndIfSwitchedOff() const {
    if (switchedOff_) throw runtime::ProgramEnded(exit_status::kNormal);
  }

  pc::Machine& machine_;
  TypedKeys& typed_;
  KeySource& keys_;
  const bool echoConsole_;
  const bool inputIsConsole_;
  const bool outputIsConsole_;
  const bool showsDisplay_;
  const std::uint64_t unpacedPasses_;
  std::optional<Pacer> pacer_;
  std::optional<Failure> refused_;
  std::vector<RunObserver*> observers_;
  struct StartedPass {
    std::uint64_t read;
    std::vector<std::uint8_t> bytes;
    Clock::time_point at;
  };
  std::deque<StartedPass> started_;
  std::uint64_t keyboardReads_ = 0;
  std::uint64_t completedReads_ = 0;  // reads that went ahead (a switch-off may stop one)
  std::mutex mutex_;
  std::condition_variable switchedOffSignal_;
  std::atomic<bool> switchedOff_{false};
};

HostedRun::HostedRun(KeySource& keys, RunSettings settings, render::RenderSettings render)
    : machine_(std::make_unique<pc::Machine>()),
      typedKeys_(std::make_unique<TypedKeys>()),
      programHost_(std::make_unique<ProgramHost>(*machine_, *typedKeys_, keys, settings)),
      renderSettings_(WithFramesInFlight(render, settings.pace)),
      status_(result_.get_future()),
      threadEnd_(settings.thread) {}

// Without RunEnded: the observers may be gone by now.
HostedRun::~HostedRun() {
  // A thread let go runs until it has set the status.
  const bool letGoRunning = threadEnd_ == ProgramThread::LetGo && started_ && !collected_;
  if (!thread_.joinable() && !letGoRunning) return;
  programHost_->SwitchOff();
  while (!Ended(kWakeInterval)) typedKeys_->WakeKeyboardWaiters();
  if (thread_.joinable()) thread_.join();
}

void HostedRun::Observe(RunObserver& observer) {
  programHost_->Observe(observer);
  if (observer.WantsFrameDigests()) renderSettings_.digestFrames = true;
}

pc::KeyboardSink& HostedRun::Keyboard() {
  return *typedKeys_;
}

pc::DisplayView HostedRun::Display() const {
  return machine_->Display();
}

Result<void> HostedRun::Start() {
  if (const std::optional<Failure>& refused = programHost_->Refused()) return *refused;
  // std::thread's way to say that the system starts no thread.
  try {
    StartThread();
  } catch (const std::system_error& error) {
    return Failure{"cannot start the program's thread: " + error.code().message(),
                   exit_status::kInternalFailure};
  }
  started_ = true;
  return {};
}

void HostedRun::StartThread() {
  thread_ = std::thread([this] {
    int status = exit_status::kInternalFailure;
    try {
      status = driver::RunProgram(*machine_, *programHost_, renderSettings_);
    } catch (const runtime::ProgramEnded& ended) {
      status = ended.ExitStatus();
    } catch (const std::exception& failure) {
      // The thread's last resort (an exception let out of it would end the process): a
      // library's exception under the program or an observer, std::bad_alloc.
      Report(failure.what());
    }
    // The thread's last act: a thread let go touches nothing of the run after it.
    result_.set_value(status);
  });
  // Detached at once, long before the program can have ended (which would make detaching it a
  // join).
  if (threadEnd_ == ProgramThread::LetGo) thread_.detach();
}

bool HostedRun::Ended(std::chrono::milliseconds patience) const {
  return collected_ || status_.wait_for(patience) == std::future_status::ready;
}

int HostedRun::Join() {
  if (thread_.joinable()) thread_.join();
  return Collect();
}

std::optional<int> HostedRun::EndedStatus() {
  if (!Ended()) return std::nullopt;
  return Join();
}

int HostedRun::Collect() {
  if (!collected_) {
    const int status = status_.get();  // the end of a thread let go
    programHost_->RunEnded();
    collected_ = status;
  }
  return *collected_;
}

// The wake is repeated because the program may be just about to start waiting for a key when
// the first one comes.
int HostedRun::SwitchOffAndJoin() {
  programHost_->SwitchOff();
  while (!Ended(kWakeInterval)) typedKeys_->WakeKeyboardWaiters();
  return Join();
}

void HostedRun::SwitchOff() {
  programHost_->SwitchOff();
}

RunEnd AwaitEnd(HostedRun& run, const SignalWatch& signals) {
  constexpr std::chrono::milliseconds kSignalPollInterval{20};
  while (!run.Ended(kSignalPollInterval) && signals.Caught() == 0) {
  }
  return EndOf(run, signals);
}

RunEnd EndOf(HostedRun& run, const SignalWatch& signals) {
  if (const int caught = signals.Caught(); caught != 0) {
    run.SwitchOffAndJoin();
    return {exit_status::kSignalBase + caught, true};
  }
  if (run.Ended()) return {run.Join(), false};
  run.SwitchOffAndJoin();
  return {exit_status::kNormal, false};
}

}  // namespace host
