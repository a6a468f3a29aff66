#include "render/renderer.h"

#include <algorithm>
#include <new>
#include <string>
#include <system_error>

#include "render/private/fast_caster.h"
#include "render/private/fast_composer.h"
#include "render/private/fast_path.h"
#include "render/private/frame_composer.h"
#include "render/private/frames_in_flight.h"
#include "render/private/ray_caster.h"
#include "runtime/run_time.h"
#include "world/lookup_tables.h"

namespace render {

namespace {

// Frames in flight pay once a few threads can compose whole frames, each as long as a pass of
// all threads; below that, the threads share each frame.
constexpr unsigned kFewestThreadsInFlight = 4;

}  // namespace

// The fast path's last composition into display memory: its inputs, and the display's count
// (RunTime::DisplayWrites) once its pass was reported.
struct LastComposition {
  bool held = false;  // display memory holds its whole frame
  std::uint64_t displayWrites = 0;
  motion::Viewer viewer;
  ColumnBuffers columns;
  world::RowDistanceTable rows;
};

Renderer::Renderer(RenderSettings settings) : settings_(settings) {}
Renderer::~Renderer() = default;
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;

VectorUnit Renderer::FastVectorUnit() const {
  return fast_ ? fast_->KernelTable().unit : VectorUnit::Portable;
}

void Renderer::Prepare(const world::TextureAtlas& textureAtlas) {
  if (settings_.path != RenderPath::Fast) return;
  const unsigned wanted = std::max(settings_.threads, 1u);
  std::unique_ptr<FastPath> fast;
  std::unique_ptr<FramesInFlight> flight;
  unsigned started = 0;
  std::error_code failure;
  if (settings_.framesInFlight && wanted >= kFewestThreadsInFlight) {
    // The program's thread does keys, motion and the hand-off; the others cast and compose
    // whole frames. Where the frames' memory cannot be had, the threads share each frame.
    try {
      fast = std::make_unique<FastPath>(textureAtlas, 1, WorkerPool::Idle::Spin);
      flight =
          std::make_unique<FramesInFlight>(*fast, textureAtlas, wanted - 1, settings_.digestFrames);
      flight->StartWorkers();
      started = 1 + flight->Workers();
      failure = flight->StartFailure();
    } catch (const std::bad_alloc&) {
      flight.reset();
      fast.reset();
    }
  }
  if (!fast) {
    fast = std::make_unique<FastPath>(
        textureAtlas, wanted, settings_.paced ? WorkerPool::Idle::Sleep : WorkerPool::Idle::Spin);
    started = fast->Workers().Threads();
    failure = fast->Workers().StartFailure();
  }
  if (started < wanted && settings_.threadCount == ThreadCount::Exact) {
    throw std::system_error(failure, "only " + std::to_string(started) + " of the " +
                                         std::to_string(wanted) +
                                         " drawing threads could be started");
  }
  fast_ = std::move(fast);
  flight_ = std::move(flight);
  if (!flight_) last_ = std::make_unique<LastComposition>();
}

void Renderer::Cast(const motion::Viewer& viewer, const world::WorldMap& worldMap,
                    ColumnBuffers& columnBuffers) {
  if (flight_) {
    // Each frame in flight casts its own, from the viewer Show hands it.
    flight_->CastFromNowOn(worldMap);
    return;
  }
  if (!fast_ || !FastCastApplies(viewer)) {
    ++counts_.referenceCasts;
    CastColumns(viewer, worldMap, columnBuffers);
    return;
  }
  ++counts_.fastCasts;
  fast_->Cast(viewer, worldMap, columnBuffers, counts_.columnsCastAgain);
}

void Renderer::Compose(runtime::RunTime& rt, const motion::Viewer& viewer,
                       const ColumnBuffers& columnBuffers,
                       const world::RowDistanceTable& rowDistanceTable,
                       const world::TextureAtlas& textureAtlas) {
  if (!fast_ || !FastCompositionApplies(viewer, columnBuffers, rowDistanceTable)) {
    ++counts_.referenceCompositions;
    ComposeFrame(rt, viewer, columnBuffers, rowDistanceTable, textureAtlas);
    return;
  }
  ++counts_.fastCompositions;
  fast_->Compose(rt, viewer, columnBuffers, rowDistanceTable);
}

void Renderer::Show(runtime::RunTime& rt, const motion::Viewer& viewer,
                    const ColumnBuffers& columnBuffers,
                    const world::RowDistanceTable& rowDistanceTable,
                    const world::TextureAtlas& textureAtlas, const runtime::PassReport& report) {
  if (flight_) {
    flight_->Hand(rt, viewer, columnBuffers, rowDistanceTable, report, counts_);
    return;
  }
  if (!last_) {
    Compose(rt, viewer, columnBuffers, rowDistanceTable, textureAtlas);
    rt.ReportPass(report);
    return;
  }
  if (HoldsFrameOf(rt, viewer, columnBuffers, rowDistanceTable)) {
    ++counts_.reusedFrames;
    // The one thing the composition leaves besides its pixels: the byte segment it selected.
    rt.SetByteSegment(pc::kDisplaySegment);
  } else {
    last_->held = false;  // a composition that faults leaves part of its frame
    Compose(rt, viewer, columnBuffers, rowDistanceTable, textureAtlas);
    last_->viewer = viewer;
    last_->columns = columnBuffers;
    last_->rows = rowDistanceTable;
    last_->held = true;
  }
  rt.ReportPass(report);
  last_->displayWrites = rt.DisplayWrites();
}

// Whether display memory holds the frame that composing these inputs would write. It held the
// last composition's whole frame when that pass was reported; the display's count has not moved
// since, so nothing has taken a pointer into display memory (a poke, the console, a mode set, a
// byte segment selected on it, a frame put there) nor written the colour table, and the
// program's own byte writes between passes are the keyboard poll's, into the BIOS data segment
// it selects first. Composing inputs equal bit for bit writes those same bytes (SameBits).
bool Renderer::HoldsFrameOf(const runtime::RunTime& rt, const motion::Viewer& viewer,
                            const ColumnBuffers& columnBuffers,
                            const world::RowDistanceTable& rowDistanceTable) const {
  return last_->held && rt.DisplayWrites() == last_->displayWrites &&
         SameBits(viewer, last_->viewer) && SameBits(rowDistanceTable, last_->rows) &&
         SameBits(columnBuffers, last_->columns);
}

void Renderer::ShowFramesInFlight(runtime::RunTime& rt) {
  if (flight_) flight_->ShowAll(rt, counts_);
}

}  // namespace render
