/*
 * Runs the program on its own thread and serves it to the page's. Keys go in through Send() to the
 * key source; pictures come out through Screen(), which picks between a taken-over picture, the
 * watch's display, the live one and the last one kept. PageWatch joins the two threads: the
 * program's fills it, the page's reads it. A scripted run refuses the page's keys but can be
 * watched, and a walk of the page's keys is the reverse. The files are completed once, by
 * FinishIfEnded(), after the run has ended.
 */
#include "host/web/private/web_run.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "host/common/exit_status.h"
#include "host/outputs/run_files.h"
#include "host/run/event_keys.h"
#include "host/run/pacer.h"
#include "host/run/replay.h"
#include "host/run/scripted_key_source.h"
#include "host/run/take_over_keys.h"
#include "host/web/private/browser_keys.h"
#include "host/web/private/screenshot.h"

namespace host {

// What the page shows of the run, seen on the program's thread and read on the page's.
class WebRun::PageWatch final : public RunObserver {
 public:
  void PassComposed(const runtime::PassReport& pass, const pc::DisplayView& /*display*/) override {
    // Single values that the page polls, so atomics carry them; the last picture is too large for
    // that and goes through the mutex.
    passes_.store(pass.pass, std::memory_order_relaxed);
    if (pass.move != 0 || pass.turn != 0) started_.store(true, std::memory_order_relaxed);
  }
  // The program waits for a key only at the end, with the rate on the screen.
  void WaitsForKeystroke(const pc::DisplayView& display) override {
    // In another mode there is no picture to keep and last_ stays as it was, but the program
    // counts as leaving all the same.
    if (display.VideoMode() == pc::kGraphicsMode) {
      const std::lock_guard lock(mutex_);
      last_ = TakeDisplaySnapshot(display);
    }
    leaving_.store(true, std::memory_order_relaxed);
  }

  std::uint64_t Passes() const { return passes_.load(std::memory_order_relaxed); }
  bool Started() const { return started_.load(std::memory_order_relaxed); }
  bool Leaving() const { return leaving_.load(std::memory_order_relaxed); }
  // The picture of the last key wait, if there was one.
  std::optional<DisplaySnapshot> Last() const {
    // Given as a copy made under the lock, since the program's thread may replace last_ once the
    // lock is released.
    const std::lock_guard lock(mutex_);
    return last_;
  }

 private:
  std::atomic<std::uint64_t> passes_{0};
  std::atomic<bool> started_{false};
  std::atomic<bool> leaving_{false};
  mutable std::mutex mutex_;
  std::optional<DisplaySnapshot> last_;
};

Result<std::unique_ptr<WebRun>> WebRun::Open(const Options& options) {
  // A script path given without headless is ignored here, as it is for scriptPath_.
  const std::string script = options.headless ? options.scriptPath : std::string();
  RunFiles files = MAZEWALK_TRY(OpenRunFiles(script, options.outputs, options.pace));
  std::unique_ptr<KeySource> keys;
  EventKeys* pageKeys = nullptr;
  if (files.script) {
    keys = std::make_unique<ScriptedKeySource>(std::move(files.script));
  } else {
    // Each press and release reaches a pass of its own, so that a tap shorter than a pass is
    // seen (the program sees only the byte last put in the port).
    auto typed = std::make_unique<EventKeys>();
    // Taken before the move; the pointer stays good because the WebRun owns the key source for its
    // whole life.
    pageKeys = typed.get();
    keys = std::move(typed);
  }
  return std::unique_ptr<WebRun>(
      new WebRun(options, std::move(keys), pageKeys, std::move(files.outputs)));
}

Result<std::unique_ptr<WebRun>> WebRun::TakeOver(const Options& options, KeyScript recording,
                                                 std::uint64_t pass) {
  RunFiles files = MAZEWALK_TRY(OpenRunFiles("", options.outputs, options.pace, pass));
  // The picture has to be made before the recording is moved into the keys below, and is kept as a
  // snapshot because the replay ends with this function.
  Replay replay(recording);
  replay.Seek(pass);
  DisplaySnapshot picture = TakeDisplaySnapshot(replay.Display());
  auto keys = std::make_unique<TakeOverKeys>(std::move(recording), pass);
  EventKeys* pageKeys = &keys->Player();
  std::unique_ptr<WebRun> run(
      new WebRun(options, std::move(keys), pageKeys, std::move(files.outputs), pass));
  run->takenOverAt_ = pass;
  run->takenOverPicture_ = std::move(picture);
  return run;
}

// run_ is built from *keys_, so keys_ must stay declared before it in the class.
WebRun::WebRun(const Options& options, std::unique_ptr<KeySource> keys, EventKeys* pageKeys,
               std::unique_ptr<RunOutputs> outputs, std::uint64_t unpacedPasses)
    : scripted_(options.headless),
      scriptPath_(options.headless ? options.scriptPath : std::string()),
      watchPace_(options.pace.value_or(kWindowPace)),
      render_(options.render),
      wasd_(options.window.wasd ? WasdKeys::Arrows : WasdKeys::Letters),
      pageKeys_(pageKeys),
      keys_(std::move(keys)),
      outputs_(std::move(outputs)),
      watch_(std::make_unique<PageWatch>()),
      run_(*keys_,
           {.pace = options.pace,
            .console = ConsoleAt::Screen,
            .thread = ProgramThread::LetGo,
            .unpacedPasses = unpacedPasses},
           options.render) {
  // Attached before Start() can be called, so that the outputs and the page's observer see the
  // first pass too.
  outputs_->AttachTo(run_);
  run_.Observe(*watch_);
}

WebRun::~WebRun() = default;

Result<void> WebRun::Start() {
  return run_.Start();
}

bool WebRun::KeyDown(std::string_view code) {
  const std::optional<PcKey> key = PcKeyForCode(code, wasd_);
  if (!key || scripted_) return false;
  // A key already held is not listed twice, so that ReleaseKeys() lets it go once; its make bytes
  // are still sent.
  if (std::find(held_.begin(), held_.end(), *key) == held_.end()) held_.push_back(*key);
  Send(MakeBytes(*key));
  typematic_.Pressed(*key, Typematic::Clock::now());
  return true;
}

bool WebRun::KeyUp(std::string_view code) {
  const std::optional<PcKey> key = PcKeyForCode(code, wasd_);
  if (!key || scripted_) return false;
  const auto held = std::find(held_.begin(), held_.end(), *key);
  // A key pressed before the page had the keyboard was never sent, so neither is its release.
  if (held == held_.end()) return true;
  held_.erase(held);
  typematic_.Released(*key);
  Send(BreakBytes(*key));
  return true;
}

// Each held key gets its break bytes as if the page had let it go. The list is then emptied, so a
// late KeyUp() for one of them sends nothing more.
void WebRun::ReleaseKeys() {
  for (const PcKey key : held_) {
    typematic_.Released(key);
    Send(BreakBytes(key));
  }
  held_.clear();
}

void WebRun::RepeatKeys() {
  // A late call catches up, sending repeats until none is due.
  while (const auto key = typematic_.Due(Typematic::Clock::now())) {
    Send(MakeBytes(*key));
  }
}

Result<void> WebRun::WatchFrom(std::string_view text) {
  std::uint64_t from = 0;
  // The whole text must be used up: "40x" reads as 40 but stops before the x, so it is no number
  // here. A sign, a leading space or a value over 64 bits is an error.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), from);
  const bool number = error == std::errc() && end == text.data() + text.size();
  watching_ = MAZEWALK_TRY(WatchedRecording::Open(scriptPath_, scriptPath_, watchPace_, render_,
                                                  number ? from : 1, true, Watch::Clock::now()));
  // Needed for the range check and for the message, which is why even a text that is no number
  // gets this far.
  const std::uint64_t passes = watching_->Passes();
  if (!number || from == 0 || from > passes) {
    // With the watch dropped, the page goes on showing the run itself.
    watching_.reset();
    return Failure{"from: expected a pass number from 1 to " + std::to_string(passes) +
                       " (the recording's last), found \"" + std::string(text) + "\"",
                   exit_status::kBadInput};
  }
  return {};
}

// The watch is opened on first use and then kept. Before the first pass PassesComposed() is 0, and
// the watch then starts at pass 1.
WatchedRecording* WebRun::Watching() {
  if (!watching_ && scripted_) {
    auto opened = WatchedRecording::Open(scriptPath_, scriptPath_, watchPace_, render_,
                                         std::max<std::uint64_t>(PassesComposed(), 1), false,
                                         Watch::Clock::now());
    // A failed opening costs only the watch: the control returns false, the run goes on, and the
    // next control tries again.
    if (!opened) {
      Report("cannot watch: " + opened.failure().message);
      return nullptr;
    }
    watching_ = std::move(*opened);
  }
  return watching_.get();
}

bool WebRun::Control(WatchControl control) {
  WatchedRecording* watching = Watching();
  return watching != nullptr && watching->Apply(control, Watch::Clock::now());
}

bool WebRun::ShowPass(std::uint64_t pass) {
  WatchedRecording* watching = Watching();
  return watching != nullptr && watching->ShowPass(pass, Watch::Clock::now());
}

bool WebRun::Tick() {
  // Reads watching_ directly, not through Watching(), so that ticking alone starts no watch.
  return watching_ && watching_->Tick(Watch::Clock::now());
}

std::optional<WatchTimeline> WebRun::Timeline() const {
  if (!watching_) return std::nullopt;
  return watching_->Timeline();
}

std::uint64_t WebRun::ShownPass() const {
  return watching_ ? watching_->Shown() : PassesComposed();
}

DisplaySnapshot WebRun::Screen() const {
  // Up to this pass the run is still working through the recording's keys. Taken over at pass 500,
  // the page keeps the picture while 0 to 500 passes are composed and goes live at 501.
  if (takenOverPicture_ && watch_->Passes() <= takenOverAt_) return *takenOverPicture_;
  const pc::DisplayView display = watching_ ? watching_->Display() : run_.Display();
  if (display.VideoMode() == pc::kGraphicsMode) return TakeDisplaySnapshot(display);
  // Black, as PaintCanvas shows any other mode, until there is a last picture to keep.
  return watch_->Last().value_or(DisplaySnapshot{});
}

std::span<const std::uint8_t, kCanvasBytes> WebRun::Picture() {
  // NewPicture() paints into the same buffer, so a span from either changes with the next
  // painting. given_ is left alone here: NewPicture() compares only with what it gave itself.
  PaintCanvas(Screen(), picture_);
  return picture_;
}

std::optional<std::span<const std::uint8_t, kCanvasBytes>> WebRun::NewPicture() {
  DisplaySnapshot screen = Screen();
  // An empty given_ equals no screen, so the first call gives a picture.
  if (given_ == screen) return std::nullopt;
  PaintCanvas(screen, picture_);
  given_ = std::move(screen);
  return picture_;
}

std::span<const std::uint8_t> WebRun::Screenshot() {
  screenshot_ = ScreenshotBytes(Screen());
  return screenshot_;
}

WebRun::Phase WebRun::CurrentPhase() const {
  // Asked first, because the leaving and started flags stay set after the end.
  if (run_.Ended()) return Phase::Ended;
  if (watch_->Leaving()) return Phase::Leaving;
  return watch_->Started() ? Phase::Walking : Phase::Start;
}

std::uint64_t WebRun::PassesComposed() const {
  return watch_->Passes();
}

std::optional<int> WebRun::FinishIfEnded() {
  // The outputs are finished once; later calls return the status kept from then.
  if (!status_) {
    const std::optional<int> ended = run_.EndedStatus();
    if (!ended) return std::nullopt;
    status_ = outputs_->Finish(*ended, run_.Display());
  }
  return status_;
}

int WebRun::Finish() {
  constexpr std::chrono::milliseconds kPatience{100};
  while (!run_.Ended(kPatience)) {
  }
  // The loop ends only when the run has ended, so there is a status to take.
  return *FinishIfEnded();
}

void WebRun::Send(const std::vector<std::uint8_t>& bytes) {
  // Null while a script plays: the bytes are dropped.
  if (pageKeys_ != nullptr) pageKeys_->Type(bytes, run_.Keyboard());
}

}  // namespace host
