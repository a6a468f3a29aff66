#include "render/renderer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cfenv>
#include <cstddef>
#include <string>
#include <system_error>

#include "base/ordered_work.h"
#include "render/fast_caster.h"
#include "render/fast_composer.h"
#include "render/frame_composer.h"
#include "render/frame_target.h"
#include "render/kernels.h"
#include "render/ray_caster.h"
#include "render/worker_pool.h"
#include "runtime/run_time.h"
#include "world/lookup_tables.h"

namespace render {

namespace {

// Pieces of whole cache lines of the column buffers' arrays (32 columns of int16), so that no
// two threads write one line, and of a few rows, so that a thread that takes another's rows
// pays little for the call.
constexpr int kColumnGrain = 16;
// Frames in flight pay once a few threads can compose whole frames, each as long as a pass of
// all threads; below that, the threads share each frame.
constexpr unsigned kFewestThreadsInFlight = 4;
constexpr unsigned kMostCastingThreads = 4;
constexpr int kRowGrain = 4;
// The composition's items are the rows of five blocks of 64 columns, block by block: a thread's
// share is a run of rows of one or two blocks, so it reads the cast's results of one or two
// blocks of columns, not of all, and each of its rows is one cache line of display memory.
constexpr int kBlockColumns = 64;
constexpr int kBlocks = kColumns / kBlockColumns;
static_assert(kBlocks * kBlockColumns == kColumns && kRows % kRowGrain == 0);

}  // namespace

// A thread's own working copies. The frame's column values: every thread lays them out from
// the column buffers itself, which reads the cast's results from the cores that wrote them
// rather than every thread reading one copy from the core of the thread that laid it out. The
// cast's guard flags: written flag by flag into a line of the thread's own, then copied once.
struct alignas(64) ThreadScratch {
  ComposeColumns columns{};
  // The composition whose column values `columns` holds, for the blocks whose bit is set.
  std::uint64_t preparedFor = 0;
  unsigned preparedBlocks = 0;
  std::array<bool, kColumns> needsExact{};
};

struct Renderer::FastPath {
  FastPath(const world::TextureAtlas& atlas, unsigned threads, WorkerPool::Idle idle)
      : texels(BuildTexelBytes(atlas)),
        kernels(KernelsFor(DetectVectorUnit())),
        scratch(std::make_unique<ThreadScratch[]>(threads)),
        workers(threads, idle) {}

  TexelBytes texels;
  Kernels kernels;
  std::unique_ptr<ThreadScratch[]> scratch;
  std::uint64_t compositions = 0;
  std::array<bool, kColumns> needsExact{};
  // Set by a cast piece whose columns do not all fit the fast composition.
  alignas(64) std::atomic<bool> castMisfit{false};
  WorkerPool workers;
};

// A frame in flight: the pass's inputs copied, composed by a worker into its own pixels.
struct FrameInFlight {
  motion::Viewer viewer;
  ColumnBuffers columns;
  world::RowDistanceTable rows;
  runtime::PassReport report;  // with its port byte
  ComposeColumns prepared;
  alignas(64) std::array<std::uint8_t, pc::kDisplayBytes> pixels;
};

// The frames composed on other threads. Each worker composes whole frames (no thread waits for
// another within a frame) and takes the program's thread's floating-point environment first,
// as the worker pool's threads do.
struct Renderer::FramesInFlight {
  FramesInFlight(const FastPath& fast, unsigned workers)
      : environment(CurrentEnvironment()),
        frames(
            workers, [&fast](FrameInFlight& frame) { Compose(fast, frame); },
            [this] { std::fesetenv(&environment); }) {}

  static std::fenv_t CurrentEnvironment() {
    std::fenv_t current{};
    std::fegetenv(&current);
    return current;
  }
  static void Compose(const FastPath& fast, FrameInFlight& frame) {
    PrepareColumns(frame.viewer, frame.columns, frame.rows, fast.texels, frame.prepared, 0,
                   kColumns);
    fast.kernels.composeBlock(FrameTarget::Frame(frame.pixels.data()), frame.prepared,
                              {.firstRow = 0, .endRow = kRows});
  }

  std::fenv_t environment;
  base::OrderedWork<FrameInFlight> frames;
};

Renderer::Renderer(RenderSettings settings) : settings_(settings) {}
Renderer::~Renderer() = default;
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;

VectorUnit Renderer::FastVectorUnit() const {
  return fast_ ? fast_->kernels.unit : VectorUnit::Portable;
}

void Renderer::Prepare(const world::TextureAtlas& textureAtlas) {
  if (settings_.path != RenderPath::Fast) return;
  const unsigned wanted = std::max(settings_.threads, 1u);
  std::unique_ptr<FastPath> fast;
  std::unique_ptr<FramesInFlight> flight;
  unsigned started = 0;
  std::error_code failure;
  if (settings_.framesInFlight && wanted >= kFewestThreadsInFlight) {
    // A few threads cast each pass, the program's among them; the others compose whole frames.
    const unsigned casting = std::min(kMostCastingThreads, wanted / 4);
    fast = std::make_unique<FastPath>(textureAtlas, casting, WorkerPool::Idle::Spin);
    flight = std::make_unique<FramesInFlight>(*fast, wanted - casting);
    flight->frames.StartWorkers();
    started = fast->workers.Threads() + flight->frames.Workers();
    failure =
        fast->workers.StartFailure() ? fast->workers.StartFailure() : flight->frames.StartFailure();
  } else {
    fast = std::make_unique<FastPath>(
        textureAtlas, wanted, settings_.paced ? WorkerPool::Idle::Sleep : WorkerPool::Idle::Spin);
    started = fast->workers.Threads();
    failure = fast->workers.StartFailure();
  }
  if (started < wanted && settings_.threadCount == ThreadCount::Exact) {
    throw std::system_error(failure, "only " + std::to_string(started) + " of the " +
                                         std::to_string(wanted) +
                                         " drawing threads could be started");
  }
  fast_ = std::move(fast);
  flight_ = std::move(flight);
}

void Renderer::Show(runtime::RunTime& rt, const motion::Viewer& viewer,
                    const ColumnBuffers& columnBuffers,
                    const world::RowDistanceTable& rowDistanceTable,
                    const world::TextureAtlas& textureAtlas, const runtime::PassReport& report) {
  if (!flight_ || !FastCompositionApplies(viewer, columnBuffers, rowDistanceTable)) {
    // In order: the frames before this one are shown first, and a fault of its composition
    // then ends the run at this pass.
    ShowFramesInFlight(rt);
    Compose(rt, viewer, columnBuffers, rowDistanceTable, textureAtlas);
    rt.ReportPass(report);
    return;
  }
  ++counts_.fastCompositions;
  const auto show = [&rt](const FrameInFlight& frame) {
    rt.ShowComposedFrame(frame.pixels, frame.report);
  };
  FrameInFlight& frame = flight_->frames.Next(show);
  frame.viewer = viewer;
  frame.columns = columnBuffers;
  frame.rows = rowDistanceTable;
  frame.report = rt.WithPortByte(report);
  flight_->frames.Submit(show);
}

void Renderer::ShowFramesInFlight(runtime::RunTime& rt) {
  if (!flight_) return;
  flight_->frames.Drain(
      [&rt](const FrameInFlight& frame) { rt.ShowComposedFrame(frame.pixels, frame.report); });
}

// Columns split among the threads; the columns whose guard fired are cast again by the
// reference afterwards, on this thread, in column order (a fault then ends the run here).
void Renderer::Cast(const motion::Viewer& viewer, const world::WorldMap& worldMap,
                    ColumnBuffers& columnBuffers) {
  if (!fast_ || !FastCastApplies(viewer)) {
    ++counts_.referenceCasts;
    CastColumns(viewer, worldMap, columnBuffers);
    return;
  }
  ++counts_.fastCasts;
  const CastStart start = StartCast(viewer);
  FastPath& fast = *fast_;
  auto castPiece = [&](unsigned thread, int firstColumn, int endColumn) {
    std::array<bool, kColumns>& flags = fast.scratch[thread].needsExact;
    CastColumnsFast(viewer, start, worldMap, columnBuffers, firstColumn, endColumn, flags,
                    fast.kernels);
    std::copy(flags.begin() + firstColumn, flags.begin() + endColumn,
              fast.needsExact.begin() + firstColumn);
    // Read back while still in this core's cache: the composition then need not read every
    // column from the cores that cast them before it starts.
    if (!ColumnsFitFastComposition(columnBuffers, firstColumn, endColumn)) {
      fast.castMisfit.store(true, std::memory_order_relaxed);
    }
  };
  fast.castMisfit.store(false, std::memory_order_relaxed);
  fast.workers.Run(kColumns, kColumnGrain, castPiece);
  bool fit = !fast.castMisfit.load(std::memory_order_relaxed);
  for (int col = 0; col < kColumns; ++col) {
    if (fast.needsExact[static_cast<std::size_t>(col)]) {
      ++counts_.columnsCastAgain;
      CastColumnRange(viewer, worldMap, columnBuffers, col, col + 1);
      fit = fit && ColumnsFitFastComposition(columnBuffers, col, col + 1);
    }
  }
  columnBuffers.fitFastComposition = fit;
}

// Rows split among the threads, each thread the same bands on every pass.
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
  FastPath& fast = *fast_;
  // Selected on every call, as the reference does: the keyboard poll selects another segment.
  rt.SetByteSegment(pc::kDisplaySegment);
  const std::uint64_t composition = ++fast.compositions;
  auto composePiece = [&](unsigned thread, int firstItem, int endItem) {
    ThreadScratch& scratch = fast.scratch[thread];
    if (scratch.preparedFor != composition) {
      scratch.preparedFor = composition;
      scratch.preparedBlocks = 0;
    }
    for (int item = firstItem; item < endItem;) {
      const int block = item / kRows;
      const int endOfBlock = std::min(endItem, (block + 1) * kRows);
      const int firstColumn = block * kBlockColumns;
      if ((scratch.preparedBlocks & (1u << block)) == 0) {
        PrepareColumns(viewer, columnBuffers, rowDistanceTable, fast.texels, scratch.columns,
                       firstColumn, firstColumn + kBlockColumns);
        scratch.preparedBlocks |= 1u << block;
      }
      fast.kernels.composeBlock(FrameTarget::Display(rt), scratch.columns,
                                {.firstRow = item - block * kRows,
                                 .endRow = endOfBlock - block * kRows,
                                 .firstColumn = firstColumn,
                                 .endColumn = firstColumn + kBlockColumns});
      item = endOfBlock;
    }
  };
  fast.workers.Run(kBlocks * kRows, kRowGrain, composePiece);
}

}  // namespace render
