#include "render/renderer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <string>
#include <system_error>

#include "render/fast_caster.h"
#include "render/fast_composer.h"
#include "render/frame_composer.h"
#include "render/ray_caster.h"
#include "render/worker_pool.h"
#include "runtime/run_time.h"

namespace render {

namespace {

constexpr int kRows = pc::kScreenHeight;
// Pieces of whole cache lines of the column buffers' arrays (32 columns of int16), so that no
// two threads write one line, and of a few rows, so that a thread that takes another's rows
// pays little for the call.
constexpr int kColumnGrain = 16;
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
  explicit FastPath(const world::TextureAtlas& atlas, unsigned threads)
      : texels(BuildTexelBytes(atlas)),
        unit(DetectVectorUnit()),
        scratch(std::make_unique<ThreadScratch[]>(threads)),
        workers(threads) {}

  TexelBytes texels;
  VectorUnit unit;
  std::unique_ptr<ThreadScratch[]> scratch;
  std::uint64_t compositions = 0;
  std::array<bool, kColumns> needsExact{};
  // Set by a cast piece whose columns do not all fit the fast composition.
  alignas(64) std::atomic<bool> castMisfit{false};
  WorkerPool workers;
};

Renderer::Renderer(RenderSettings settings) : settings_(settings) {}
Renderer::~Renderer() = default;
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;

void Renderer::Prepare(const world::TextureAtlas& textureAtlas) {
  if (settings_.path != RenderPath::Fast) return;
  const unsigned wanted = std::max(settings_.threads, 1u);
  auto fast = std::make_unique<FastPath>(textureAtlas, wanted);
  const unsigned started = fast->workers.Threads();
  if (started < wanted && settings_.threadCount == ThreadCount::Exact) {
    throw std::system_error(fast->workers.StartFailure(), "only " + std::to_string(started) +
                                                              " of the " + std::to_string(wanted) +
                                                              " drawing threads could be started");
  }
  fast_ = std::move(fast);
}

// Columns split among the threads; the columns whose guard fired are cast again by the
// reference afterwards, on this thread, in column order (a fault then ends the run here).
void Renderer::Cast(const input::Viewer& viewer, const world::WorldMap& worldMap,
                    ColumnBuffers& columnBuffers) {
  if (!fast_ || !FastCastApplies(viewer)) {
    CastColumns(viewer, worldMap, columnBuffers);
    return;
  }
  const CastStart start = StartCast(viewer);
  FastPath& fast = *fast_;
  auto castPiece = [&](unsigned thread, int firstColumn, int endColumn) {
    std::array<bool, kColumns>& flags = fast.scratch[thread].needsExact;
    CastColumnsFast(viewer, start, worldMap, columnBuffers, firstColumn, endColumn, flags,
                    fast.unit);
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
      CastColumnRange(viewer, worldMap, columnBuffers, col, col + 1);
      fit = fit && ColumnsFitFastComposition(columnBuffers, col, col + 1);
    }
  }
  columnBuffers.fitFastComposition = fit;
}

// Rows split among the threads, each thread the same bands on every pass.
void Renderer::Compose(runtime::RunTime& rt, const input::Viewer& viewer,
                       const ColumnBuffers& columnBuffers,
                       const world::RowDistanceTable& rowDistanceTable,
                       const world::TextureAtlas& textureAtlas) {
  const bool fits =
      FrameFitsFastComposition(viewer, rowDistanceTable) &&
      (columnBuffers.fitFastComposition || ColumnsFitFastComposition(columnBuffers, 0, kColumns));
  if (!fast_ || !fits) {
    ComposeFrame(rt, viewer, columnBuffers, rowDistanceTable, textureAtlas);
    return;
  }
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
      ComposeBlock(rt, scratch.columns,
                   {item - block * kRows, endOfBlock - block * kRows, firstColumn,
                    firstColumn + kBlockColumns},
                   fast.unit);
      item = endOfBlock;
    }
  };
  fast.workers.Run(kBlocks * kRows, kRowGrain, composePiece);
}

}  // namespace render
