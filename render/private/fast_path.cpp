#include "render/private/fast_path.h"

#include <algorithm>
#include <cstddef>

#include "render/private/fast_caster.h"
#include "render/private/frame_target.h"
#include "render/private/ray_caster.h"
#include "runtime/run_time.h"
#include "world/lookup_tables.h"

namespace render {

namespace {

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

FastPath::FastPath(const world::TextureAtlas& atlas, unsigned threads, WorkerPool::Idle idle)
    : texels_(BuildTexelBytes(atlas)),
      kernels_(KernelsFor(DetectVectorUnit())),
      scratch_(std::make_unique<ThreadScratch[]>(threads)),
      workers_(threads, idle) {}

FastPath::~FastPath() = default;

void FastPath::Cast(const motion::Viewer& viewer, const world::WorldMap& worldMap,
                    ColumnBuffers& columnBuffers, std::uint64_t& columnsCastAgain) {
  const CastStart start = StartCast(viewer);
  auto castPiece = [&](unsigned thread, int firstColumn, int endColumn) {
    std::array<bool, kColumns>& flags = scratch_[thread].needsExact;
    CastColumnsFast(viewer, start, worldMap, columnBuffers, firstColumn, endColumn, flags,
                    kernels_);
    std::copy(flags.begin() + firstColumn, flags.begin() + endColumn,
              needsExact_.begin() + firstColumn);
    // Read back while still in this core's cache: the composition then need not read every
    // column from the cores that cast them before it starts.
    if (!ColumnsFitFastComposition(columnBuffers, firstColumn, endColumn)) {
      castMisfit_.store(true, std::memory_order_relaxed);
    }
  };
  castMisfit_.store(false, std::memory_order_relaxed);
  workers_.Run(kColumns, kColumnGrain, castPiece);
  bool fit = !castMisfit_.load(std::memory_order_relaxed);
  for (int col = 0; col < kColumns; ++col) {
    if (needsExact_[static_cast<std::size_t>(col)]) {
      ++columnsCastAgain;
      CastColumnRange(viewer, worldMap, columnBuffers, col, col + 1);
      fit = fit && ColumnsFitFastComposition(columnBuffers, col, col + 1);
    }
  }
  columnBuffers.fitFastComposition = fit;
}

void FastPath::Compose(runtime::RunTime& rt, const motion::Viewer& viewer,
                       const ColumnBuffers& columnBuffers,
                       const world::RowDistanceTable& rowDistanceTable) {
  // Selected on every call, as the reference does: the keyboard poll selects another segment.
  rt.SetByteSegment(pc::kDisplaySegment);
  const std::uint64_t composition = ++compositions_;
  auto composePiece = [&](unsigned thread, int firstItem, int endItem) {
    ThreadScratch& scratch = scratch_[thread];
    if (scratch.preparedFor != composition) {
      scratch.preparedFor = composition;
      scratch.preparedBlocks = 0;
    }
    for (int item = firstItem; item < endItem;) {
      const int block = item / kRows;
      const int endOfBlock = std::min(endItem, (block + 1) * kRows);
      const int firstColumn = block * kBlockColumns;
      if ((scratch.preparedBlocks & (1u << block)) == 0) {
        PrepareColumns(viewer, columnBuffers, rowDistanceTable, texels_, scratch.columns,
                       firstColumn, firstColumn + kBlockColumns);
        scratch.preparedBlocks |= 1u << block;
      }
      kernels_.composeBlock(FrameTarget::Display(rt), scratch.columns,
                            {.firstRow = item - block * kRows,
                             .endRow = endOfBlock - block * kRows,
                             .firstColumn = firstColumn,
                             .endColumn = firstColumn + kBlockColumns});
      item = endOfBlock;
    }
  };
  workers_.Run(kBlocks * kRows, kRowGrain, composePiece);
}

}  // namespace render
