// One hosted run of the program, the same for every host: the emulated PC, the program on its
// own thread, the pacer, the switch-off, the exit status and the observers of each pass. A host
// varies only in where its keys come from (a KeySource) and how it presents the display.
#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <thread>

#include "host/common/failure.h"
#include "host/run/pacer.h"
#include "pc/display_view.h"
#include "pc/keyboard_sink.h"
#include "render/render_settings.h"
#include "runtime/pass_report.h"

namespace pc {
class Machine;
}

namespace host {

class SignalWatch;

// Where a run's keys come from. Both calls come on the program's thread.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // At the program's `read`th read of the keyboard port (1 for the first), before the byte is
  // taken: a script types the bytes of that pass here.
  virtual void BeforeKeyboardRead(std::uint64_t /*read*/, pc::KeyboardSink& /*keyboard*/) {}
  // The program waits for a keystroke and the BIOS buffer is empty: returns once bytes may
  // have been sent. May throw runtime::ProgramEnded to end the run.
  virtual void WaitForKeystroke(pc::KeyboardSink& keyboard) = 0;
  // Any thread, as the run is switched off: a source waiting for its own input (a script from
  // a pipe) gives up, so that the program's thread comes to its next hook and ends.
  virtual void Interrupt() {}
};

// Sees the run on the program's thread, where display memory holds still.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // After each pass's frame is in display memory.
  virtual void PassComposed(const runtime::PassReport& pass, const pc::DisplayView& display) = 0;
  // Each time the program waits for a keystroke (the last picture, with the rate, is shown).
  virtual void WaitsForKeystroke(const pc::DisplayView& /*display*/) {}
  // The start of a pass, the program's `read`th read of the keyboard port (1 for the first),
  // which happened at `at`: `bytes` are what the keyboard delivered for it, in order (often
  // none). Seen in pass order just before that pass's PassComposed (or, for a pass that
  // composes nothing, before the next key wait or the end), since a pass may start while the
  // frames of earlier ones are still in flight.
  virtual void PassStarts(std::uint64_t /*read*/, std::span<const std::uint8_t> /*bytes*/,
                          std::chrono::steady_clock::time_point /*at*/) {}
  // The run is over after `reads` complete reads of the port.
  virtual void RunEnded(std::uint64_t /*reads*/) {}
  // Whether the reports should carry each frame's Fnv1a64 where the thread that composed it
  // can work it out (runtime::PassReport::digest): asked once, by Observe.
  virtual bool WantsFrameDigests() const { return false; }
};

// Where the console's text goes. Screen: standard input and output count as the console, so
// the text is drawn on the emulated screen, and it is copied to standard output as well.
// Window: they count as the console too (keys come from the window), and the text is copied to
// standard output only where that is not a terminal, for a launcher or a pipe to read.
// Terminal: they count as the console only where they are a terminal, as the program expects.
// ScreenAlone: as Screen, but the text is copied nowhere (the benchmark's plays, whose figures
// are the benchmark's own output).
enum class ConsoleAt { Screen, Window, Terminal, ScreenAlone };

// Joined: the host joins the program's thread when it ends. LetGo: the thread is detached as it
// starts and the run's end is known from its status alone, for a host whose thread must never
// wait: a browser page's, where joining a thread (detaching one that has ended too) counts as
// blocking, even once the thread is gone.
enum class ProgramThread { Joined, LetGo };

// Who reads the display while the program runs. AnyThread: a host that presents it (a window,
// a page), at any moment. Observers: only the observers, on the program's thread, and the host
// after the run (a headless run), so a finished frame may be put there by a plain copy.
enum class DisplayReaders { AnyThread, Observers };

struct RunSettings {
  Pace pace;
  ConsoleAt console = ConsoleAt::Terminal;
  ProgramThread thread = ProgramThread::Joined;
  DisplayReaders displayReaders = DisplayReaders::AnyThread;
  // The first passes made at once, whatever the pace: a walk taken over from a recording
  // (TakeOverKeys) reaches its pass without waiting for the passes before it.
  std::uint64_t unpacedPasses = 0;
};

class HostedRun {
 public:
  // `render` says how the program casts and composes its passes.
  HostedRun(KeySource& keys, RunSettings settings, render::RenderSettings render = {});
  // Switches the machine off and waits for the program if it still runs.
  ~HostedRun();
  HostedRun(const HostedRun&) = delete;
  HostedRun& operator=(const HostedRun&) = delete;

  // Before Start: `observer` sees every pass of the run.
  void Observe(RunObserver& observer);
  // Where a host types, from any thread. What is typed reaches the emulated keyboard just
  // before the program's next read of the port (or in its key wait), so that every byte is
  // known to belong to one pass.
  pc::KeyboardSink& Keyboard();
  // Any thread where the settings' displayReaders is AnyThread; else the program's (through
  // the observers) and, once it has ended, the host's.
  pc::DisplayView Display() const;

  // Starts the program on its own thread. Fails (status 70) when the system starts no thread,
  // or when the settings' pace is one no pacer keeps.
  Result<void> Start();
  // Whether the program has ended, waiting at most `patience` for it.
  bool Ended(std::chrono::milliseconds patience = std::chrono::milliseconds(0)) const;
  // Waits for the program's end and returns its exit status; the observers then see RunEnded.
  int Join();
  // Any thread: the program ends at its next hook (the pacer's wait and a key wait are woken);
  // then waits for the end and returns the program's status.
  int SwitchOffAndJoin();
  // Any thread, at once: the program ends at its next hook. Repeat it until Ended(), for the
  // program may be just about to wait for a key when the first wake comes.
  void SwitchOff();
  // Once the program has ended, its status, the observers having seen RunEnded, as Join gives
  // them; nothing while it runs. Never waits in a run whose thread is let go.
  std::optional<int> EndedStatus();

 private:
  class ProgramHost;
  class TypedKeys;

  void StartThread();

  std::unique_ptr<pc::Machine> machine_;
  std::unique_ptr<TypedKeys> typedKeys_;
  std::unique_ptr<ProgramHost> programHost_;
  render::RenderSettings renderSettings_;
  int Collect();

  std::promise<int> result_;
  std::future<int> status_;
  std::optional<int> collected_;  // the status, once the observers have seen RunEnded
  ProgramThread threadEnd_;
  bool started_ = false;
  std::thread thread_;
};

// How a started run ended: its exit status (128 + the signal for one ended by a signal).
struct RunEnd {
  int status = 0;
  bool bySignal = false;
};

// Waits until the run ends or `signals` catches one. A signal switches the run off once the pass
// in hand is finished, so that every output keeps the passes made.
RunEnd AwaitEnd(HostedRun& run, const SignalWatch& signals);
// The end of a run that a host stopped waiting for: 128 + the signal caught, else the run's own
// status where it has ended, else a normal end (a closed window); a run still going is switched
// off after the pass in hand.
RunEnd EndOf(HostedRun& run, const SignalWatch& signals);

}  // namespace host
