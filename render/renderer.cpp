#include "render/renderer.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "render/fast_caster.h"
#include "render/fast_composer.h"
#include "render/frame_composer.h"
#include "render/ray_caster.h"
#include "render/worker_pool.h"
#include "runtime/run_time.h"

namespace render {

namespace {

constexpr int kRows = pc::kScreenHeight;

// Where chunk `chunk` of `chunks` of 0 ... count - 1 starts: the same rows or columns on
// every pass.
int ChunkStart(int count, unsigned chunk, unsigned chunks) {
  return static_cast<int>(static_cast<unsigned>(count) * chunk / chunks);
}

}  // namespace

struct Renderer::FastPath {
  explicit FastPath(const world::TextureAtlas& atlas, unsigned threads)
      : texels(BuildTexelBytes(atlas)), unit(DetectVectorUnit()), workers(threads) {}

  TexelBytes texels;
  VectorUnit unit;
  ComposeColumns columns{};
  std::array<bool, kColumns> needsExact{};
  WorkerPool workers;
};

Renderer::Renderer(RenderSettings settings) : settings_(settings) {}
Renderer::~Renderer() = default;
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;

void Renderer::Prepare(const world::TextureAtlas& textureAtlas) {
  if (settings_.path != RenderPath::Fast) return;
  fast_ = std::make_unique<FastPath>(textureAtlas, std::max(settings_.threads, 1u));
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
  const unsigned chunks = fast.workers.Chunks();
  auto castChunk = [&](unsigned chunk) {
    CastColumnsFast(viewer, start, worldMap, columnBuffers, ChunkStart(kColumns, chunk, chunks),
                    ChunkStart(kColumns, chunk + 1, chunks), fast.needsExact, fast.unit);
  };
  fast.workers.Run(castChunk);
  for (int col = 0; col < kColumns; ++col) {
    if (fast.needsExact[static_cast<std::size_t>(col)]) {
      CastColumnRange(viewer, worldMap, columnBuffers, col, col + 1);
    }
  }
}

// Rows split among the threads, each thread the same bands on every pass.
void Renderer::Compose(runtime::RunTime& rt, const input::Viewer& viewer,
                       const ColumnBuffers& columnBuffers,
                       const world::RowDistanceTable& rowDistanceTable,
                       const world::TextureAtlas& textureAtlas) {
  if (!fast_ || !FastCompositionApplies(viewer, columnBuffers, rowDistanceTable)) {
    ComposeFrame(rt, viewer, columnBuffers, rowDistanceTable, textureAtlas);
    return;
  }
  FastPath& fast = *fast_;
  // Selected on every call, as the reference does: the keyboard poll selects another segment.
  rt.SetByteSegment(pc::kDisplaySegment);
  PrepareColumns(viewer, columnBuffers, rowDistanceTable, fast.texels, fast.columns);
  const unsigned chunks = fast.workers.Chunks();
  auto composeChunk = [&](unsigned chunk) {
    ComposeBand(rt, fast.columns, ChunkStart(kRows, chunk, chunks),
                ChunkStart(kRows, chunk + 1, chunks), fast.unit);
  };
  fast.workers.Run(composeChunk);
}

}  // namespace render
