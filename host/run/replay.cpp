#include "host/run/replay.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>

#include "driver/stepped_run.h"
#include "host/run/scripted_key_source.h"
#include "pc/machine.h"
#include "runtime/host.h"
#include "runtime/run_time_error.h"

namespace host {

// One run of the recording from its start, on a machine of its own, with a quiet host: no
// clock the walk depends on, no output, no key wait (the walk's end is Escape's pass).
class Replay::Walk final : public runtime::Host {
 public:
  Walk(const KeyScript& script, const render::RenderSettings& render) : keys_(script) {
    run_.emplace(machine_, *this, render);
  }

  // Whether the next pass composed a picture; false at Escape's pass or a run-time error.
  bool Advance(bool compose) {
    try {
      return run_->Advance(compose);
    } catch (const runtime::RunTimeError&) {
      return false;
    }
  }
  // The passes made, and the one whose picture the display holds.
  std::uint64_t Passes() const { return run_->Passes(); }
  std::uint64_t Shown() const { return report_.pass; }
  pc::DisplayView Display() const { return machine_.Display(); }
  const runtime::PassReport& Report() const { return report_; }

  runtime::TimeOfDay LocalTimeOfDay() override { return {}; }
  std::int64_t MonotonicMicroseconds() override { return 0; }
  // As a headless run has them, so that the screen shows what its screenshots show.
  bool InputIsConsole() override { return true; }
  bool OutputIsConsole() override { return true; }
  void WriteOutput(std::string_view /*bytes*/) override {}
  int ReadInputByte() override { return -1; }
  void BeforeKeyboardRead() override { keys_.BeforeKeyboardRead(++reads_, machine_); }
  void PassComposed(const runtime::PassReport& report,
                    std::span<const std::uint8_t, pc::kDisplayBytes> /*frame*/) override {
    report_ = report;
  }
  // Every frame is put into display memory as it is composed, where Display reads it.
  bool ShowsDisplayWhileRunning() override { return true; }
  void WaitForKeystroke() override {}

 private:
  pc::Machine machine_;
  ScriptedKeySource keys_;
  std::uint64_t reads_ = 0;
  runtime::PassReport report_{};
  std::optional<driver::SteppedRun> run_;  // started once the host above is whole
};

namespace {

// One picture at a time, on the program's thread alone: a seek never waits on a frame in flight
// and composes one picture, and passes stepped one after the other (an unpaced watch) are made
// faster there than by waking sleeping workers for each picture (5,000 passes a second on 15
// threads, against 70,000 on one), while workers kept spinning would burn the processors of a
// paused watch.
render::RenderSettings ForSeeking(render::RenderSettings render) {
  render.threads = 1;
  render.framesInFlight = false;
  render.digestFrames = false;
  return render;
}

}  // namespace

Replay::Replay(KeyScript script, render::RenderSettings render)
    : script_(std::move(script)), render_(ForSeeking(render)) {
  Walk through(script_, render_);
  while (through.Advance(false)) {
  }
  passes_ = through.Passes() - 1;
}

Replay::~Replay() = default;

std::uint64_t Replay::Shown() const {
  return walk_ ? walk_->Shown() : 0;
}

void Replay::Seek(std::uint64_t pass) {
  if (passes_ == 0) return;
  pass = std::clamp<std::uint64_t>(pass, 1, passes_);
  if (walk_ && walk_->Shown() == pass) return;
  // The run goes one way only: back is a fresh run from the start.
  if (!walk_ || walk_->Passes() >= pass) walk_ = std::make_unique<Walk>(script_, render_);
  while (walk_->Passes() + 1 < pass) walk_->Advance(false);
  walk_->Advance(true);
}

pc::DisplayView Replay::Display() const {
  return walk_->Display();
}

const runtime::PassReport& Replay::Report() const {
  return walk_->Report();
}

}  // namespace host
