// The program stepped pass by pass on its own machine, for the renderer's tests: each pass's
// key byte in, and the hash of every frame it shows to the host, in pass order, out.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/fnv1a.h"
#include "driver/private/walk_through.h"
#include "pc/machine.h"
#include "render/renderer.h"
#include "runtime/session.h"
#include "tests/support/fake_host.h"
#include "world/world_map.h"

namespace render_testing {

// The fake host, keeping the hash of each frame it is shown.
class FrameHashingHost : public testing_support::FakeHost {
 public:
  using FakeHost::FakeHost;

  std::vector<std::uint64_t> frameHashes;

  void PassComposed(const runtime::PassReport& report,
                    std::span<const std::uint8_t, pc::kDisplayBytes> frame) override {
    FakeHost::PassComposed(report, frame);
    frameHashes.push_back(base::Fnv1a64(frame));
  }
};

class SteppedProgram {
 public:
  // `showsDisplay`: whether the host shows the display while the program runs (else a frame
  // in flight reaches display memory only when the services next touch it).
  explicit SteppedProgram(render::RenderSettings settings, bool showsDisplay = true)
      : session_(machine_, host_, world::MapRows()) {
    host_.showsDisplayWhileRunning = showsDisplay;
    session_.Start();
    state_.renderer = render::Renderer(settings);
    driver::StartUp(rt_, state_);
  }

  bool Pass(std::uint8_t byte) {
    host_.bytesPerPortRead.emplace_back();
    if (byte != 0) host_.bytesPerPortRead.back().push_back(byte);
    return driver::RunPass(rt_, state_, loop_);
  }
  // Read as a host reads it: a pointer into display memory would count as a write of it.
  const std::uint8_t* Display() {
    machine_.Display().CopyPixelsHeldStill(display_);
    return display_.data();
  }
  const driver::ProgramState& State() const { return state_; }
  const motion::Viewer& Viewer() const { return loop_.viewer; }
  const std::vector<runtime::PassReport>& Reported() const { return host_.passes; }
  const std::vector<std::uint64_t>& FrameHashes() const { return host_.frameHashes; }
  runtime::RunTime& Services() { return rt_; }
  pc::Machine& Machine() { return machine_; }

  // A pass of the renderer alone, cast from `viewer` (a viewer no walk reaches), with the
  // program's row distances or `rows`.
  void CastAndShow(const motion::Viewer& viewer, std::uint64_t pass,
                   const world::RowDistanceTable* rows = nullptr) {
    state_.renderer.Cast(viewer, state_.worldMap, state_.columnBuffers);
    Show(viewer, state_.columnBuffers, rows != nullptr ? *rows : state_.rowDistanceTable, pass);
  }
  // A pass of the renderer alone, shown from these columns and rows.
  void Show(const motion::Viewer& viewer, const render::ColumnBuffers& columns,
            const world::RowDistanceTable& rows, std::uint64_t pass) {
    state_.renderer.Show(rt_, viewer, columns, rows, state_.textureAtlas,
                         runtime::PassReport{.pass = pass});
  }
  void ShowFramesInFlight() { state_.renderer.ShowFramesInFlight(rt_); }

 private:
  pc::Machine machine_;
  std::array<std::uint8_t, pc::kDisplayBytes> display_{};
  FrameHashingHost host_{machine_};
  runtime::Session session_;
  runtime::RunTime& rt_ = session_.Services();
  driver::ProgramState state_;
  driver::FrameLoopState loop_ = driver::StartingLoopState();
};

}  // namespace render_testing
