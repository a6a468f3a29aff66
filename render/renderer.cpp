#include "render/renderer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cfenv>
#include <cstddef>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "base/fnv1a.h"
#include "base/ordered_work.h"
#include "render/fast_caster.h"
#include "render/fast_composer.h"
#include "render/frame_composer.h"
#include "render/frame_hash.h"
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

struct alignas(64) FramePixels {
  std::array<std::uint8_t, pc::kDisplayBytes> bytes;
};

// A frame in flight: the pass's inputs copied, cast and composed by a worker into its own
// pixels, and shown in pass order by the program's thread.
struct FrameInFlight {
  motion::Viewer viewer;
  // Cast on the worker from `viewer`; otherwise `columns` holds the columns the program's
  // thread had (before the first cast). A pass that does not move keeps the last cast, and
  // the cast of an unchanged viewer gives the same columns, so every pass after the first
  // motion step casts its own.
  bool cast = false;
  const world::WorldMap* worldMap = nullptr;  // what a cast casts in
  ColumnBuffers columns;
  world::RowDistanceTable rows;
  runtime::PassReport report;  // with its port byte
  // What the worker did: the cast's path and its columns cast again, whether the fast
  // composition drew the frame (if not, the reference composes it at its showing), and the
  // fault that ended its cast.
  bool fastCast = false;
  std::uint32_t columnsCastAgain = 0;
  bool composed = false;
  std::exception_ptr fault;
  // Its own pixels, one of the frames' buffers (Renderer::FramesInFlight::buffers).
  FramePixels* pixels = nullptr;
};

// A worker's job: one frame, or a few passes in a row where the frames are hashed, so that
// their hashes are worked out together (HashFramesInLanes, or base::Fnv1a64Together four at a
// time) while the pixels are in the worker's cache.
struct FrameBatch {
  std::array<FrameInFlight, kFramesHashedInLanes> frames;
  std::size_t count = 0;
};

// The frames cast and composed on other threads. Each worker does whole frames (no thread
// waits for another within a frame) and takes the program's thread's floating-point
// environment first, as the worker pool's threads do.
struct Renderer::FramesInFlight {
  FramesInFlight(const FastPath& fast, const world::TextureAtlas& textureAtlas, unsigned workers,
                 bool digest)
      : environment(CurrentEnvironment()),
        atlas(textureAtlas),
        digests(digest),
        inLanes(HashesFramesInLanes()),
        framesPerBatch(!digest   ? 1
                       : inLanes ? kFramesHashedInLanes
                                 : base::kFramesHashedTogether),
        frames(
            workers,
            [this, &fast](FrameBatch& batch) {
              for (std::size_t i = 0; i < batch.count; ++i) Make(fast, batch.frames[i]);
              if (digests) Digest(batch);
            },
            [this] { std::fesetenv(&environment); }) {
    // One buffer for each frame of each slot, and one more: the frame shown last may wait for
    // its pixels to go into display memory while its slot holds the next frames. They are not
    // cleared: a frame's pixels are read only once composed whole, and clearing some 200 frames
    // on the program's thread made a short traced run's start milliseconds late.
    buffers.resize(frames.Slots() * framesPerBatch + 1);
    for (std::unique_ptr<FramePixels>& buffer : buffers) {
      buffer.reset(new FramePixels);  // default-initialised: left as they are
      unused.push_back(buffer.get());
    }
  }

  // The pixels a slot's next frame is composed into: its own, unless they are the frame shown
  // last's, which stay as they are until the next frame is shown.
  void GivePixels(FrameInFlight& frame) {
    if (frame.pixels != nullptr && frame.pixels != lastShown) return;
    if (frame.pixels != nullptr) unused.push_back(frame.pixels);
    const auto other =
        std::find_if(unused.begin(), unused.end(),
                     [this](const FramePixels* pixels) { return pixels != lastShown; });
    frame.pixels = *other;
    unused.erase(other);
  }

  static std::fenv_t CurrentEnvironment() {
    std::fenv_t current{};
    std::fegetenv(&current);
    return current;
  }
  // The cast as Renderer::Cast does it, on one thread: a fault is kept for the frame's
  // showing, which raises it in pass order.
  void Make(const FastPath& fast, FrameInFlight& frame) const {
    frame.fastCast = false;
    frame.columnsCastAgain = 0;
    frame.composed = false;
    frame.fault = nullptr;
    frame.report.hasDigest = false;
    try {
      if (frame.cast) CastFrame(fast, frame);
      if (!FastCompositionApplies(frame.viewer, frame.columns, frame.rows)) return;
      // The worker's own, in its cache from one frame to the next (and off its stack, which
      // some platforms keep small).
      thread_local ComposeColumns prepared;
      PrepareColumns(frame.viewer, frame.columns, frame.rows, fast.texels, prepared, 0, kColumns);
      fast.kernels.composeBlock(FrameTarget::Frame(frame.pixels->bytes.data()), prepared,
                                {.firstRow = 0, .endRow = kRows});
      frame.composed = true;
    } catch (...) {
      frame.fault = std::current_exception();
    }
  }
  // The hashes of the batch's composed frames: eight in lanes where all eight are and the
  // processor can, else four together while four are left, and the rest one by one.
  void Digest(FrameBatch& batch) const {
    std::array<FrameInFlight*, kFramesHashedInLanes> composed{};
    std::array<const std::uint8_t*, kFramesHashedInLanes> pixels{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < batch.count; ++i) {
      if (!batch.frames[i].composed) continue;
      composed[count] = &batch.frames[i];
      pixels[count++] = batch.frames[i].pixels->bytes.data();
    }
    std::array<std::uint64_t, kFramesHashedInLanes> hashes{};
    if (inLanes && count == kFramesHashedInLanes) {
      hashes = HashFramesInLanes(pixels, pc::kDisplayBytes);
    } else {
      base::Fnv1a64Each(std::span(pixels).first(count), pc::kDisplayBytes, hashes);
    }
    for (std::size_t i = 0; i < count; ++i) {
      composed[i]->report.digest = hashes[i];
      composed[i]->report.hasDigest = true;
    }
  }
  void CastFrame(const FastPath& fast, FrameInFlight& frame) const {
    ColumnBuffers& columns = frame.columns;
    if (!FastCastApplies(frame.viewer)) {
      CastColumns(frame.viewer, *frame.worldMap, columns);
      return;
    }
    frame.fastCast = true;
    std::array<bool, kColumns> needsExact{};
    CastColumnsFast(frame.viewer, StartCast(frame.viewer), *frame.worldMap, columns, 0, kColumns,
                    needsExact, fast.kernels);
    for (int col = 0; col < kColumns; ++col) {
      if (needsExact[static_cast<std::size_t>(col)]) {
        ++frame.columnsCastAgain;
        CastColumnRange(frame.viewer, *frame.worldMap, columns, col, col + 1);
      }
    }
    columns.fitFastComposition = false;  // the composition's guard reads every column
  }

  std::fenv_t environment;
  const world::TextureAtlas& atlas;
  // Set by the first Cast: the map never changes during a run.
  const world::WorldMap* worldMap = nullptr;
  // Whether the passes from now on cast their own columns (after the first Cast).
  bool casting = false;
  // Once a frame's fault is raised, the frames after it are not shown.
  bool dropping = false;
  // Whether each composed frame's report carries its hash; the frames a job makes.
  bool digests;
  bool inLanes;  // HashesFramesInLanes()
  std::size_t framesPerBatch;
  base::OrderedWork<FrameBatch> frames;
  FrameBatch* filling = nullptr;  // the job the next passes go into, not yet submitted
  std::vector<std::unique_ptr<FramePixels>> buffers;
  std::vector<FramePixels*> unused;  // the buffers no slot holds
  const FramePixels* lastShown = nullptr;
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
    // The program's thread does keys, motion and the hand-off; the others cast and compose
    // whole frames. Where the frames' memory cannot be had, the threads share each frame.
    try {
      fast = std::make_unique<FastPath>(textureAtlas, 1, WorkerPool::Idle::Spin);
      flight =
          std::make_unique<FramesInFlight>(*fast, textureAtlas, wanted - 1, settings_.digestFrames);
      flight->frames.StartWorkers();
      started = 1 + flight->frames.Workers();
      failure = flight->frames.StartFailure();
    } catch (const std::bad_alloc&) {
      flight.reset();
      fast.reset();
    }
  }
  if (!fast) {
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
  if (!flight_) {
    Compose(rt, viewer, columnBuffers, rowDistanceTable, textureAtlas);
    rt.ReportPass(report);
    return;
  }
  const auto show = [this, &rt](const FrameBatch& batch) { ShowBatch(rt, batch); };
  FramesInFlight& flight = *flight_;
  if (flight.filling == nullptr) {
    flight.filling = &flight.frames.Next(show);
    flight.filling->count = 0;
  }
  FrameBatch& batch = *flight.filling;
  FrameInFlight& frame = batch.frames[batch.count++];
  flight.GivePixels(frame);
  frame.viewer = viewer;
  frame.cast = flight.casting;
  frame.worldMap = flight.worldMap;
  if (!frame.cast) frame.columns = columnBuffers;
  frame.rows = rowDistanceTable;
  frame.report = rt.WithPortByte(report);
  if (batch.count == flight.framesPerBatch) {
    flight.filling = nullptr;
    flight.frames.Submit(show);
  }
}

void Renderer::ShowBatch(runtime::RunTime& rt, const FrameBatch& batch) {
  for (std::size_t i = 0; i < batch.count; ++i) ShowFrame(rt, batch.frames[i]);
}

void Renderer::ShowFrame(runtime::RunTime& rt, const FrameInFlight& frame) {
  if (flight_->dropping) return;
  if (frame.cast) {
    ++(frame.fastCast ? counts_.fastCasts : counts_.referenceCasts);
    counts_.columnsCastAgain += frame.columnsCastAgain;
  }
  if (frame.fault) {
    flight_->dropping = true;
    std::rethrow_exception(frame.fault);
  }
  if (frame.composed) {
    ++counts_.fastCompositions;
    flight_->lastShown = frame.pixels;
    rt.ShowComposedFrame(frame.pixels->bytes, frame.report);
    return;
  }
  // Every earlier frame is in display memory; a fault of this composition ends the run here.
  ++counts_.referenceCompositions;
  flight_->dropping = true;
  ComposeFrame(rt, frame.viewer, frame.columns, frame.rows, flight_->atlas);
  flight_->dropping = false;
  rt.ReportComposedPass(frame.report);
}

void Renderer::ShowFramesInFlight(runtime::RunTime& rt) {
  if (!flight_) return;
  const auto show = [this, &rt](const FrameBatch& batch) { ShowBatch(rt, batch); };
  try {
    if (flight_->filling != nullptr) {
      flight_->filling = nullptr;
      flight_->frames.Submit(show);
    }
    flight_->frames.Drain(show);
  } catch (...) {
    flight_->frames.Drain(show);  // the frames after a fault are dropped
    rt.PutShownFrame();
    throw;
  }
  // Display memory holds the last frame before the frames' buffers can go.
  rt.PutShownFrame();
}

// Columns split among the threads; the columns whose guard fired are cast again by the
// reference afterwards, on this thread, in column order (a fault then ends the run here).
void Renderer::Cast(const motion::Viewer& viewer, const world::WorldMap& worldMap,
                    ColumnBuffers& columnBuffers) {
  if (flight_) {
    // Each frame in flight casts its own, from the viewer Show hands it.
    flight_->worldMap = &worldMap;
    flight_->casting = true;
    return;
  }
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
