// The fast path's state, built once (Renderer::Prepare): the texel bytes, the kernels of the
// processor's vector unit, and the worker threads with each one's working copies; and one
// pass's cast and composition shared out among those threads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "motion/viewer.h"
#include "render/column_buffers.h"
#include "render/private/fast_composer.h"
#include "render/private/kernels.h"
#include "render/private/worker_pool.h"

namespace runtime {
class RunTime;
}
namespace world {
struct RowDistanceTable;
struct TextureAtlas;
struct WorldMap;
}  // namespace world

namespace render {

struct ThreadScratch;

class FastPath {
 public:
  // `threads` threads, the calling one included, which wait for a pass as `idle` says.
  FastPath(const world::TextureAtlas& atlas, unsigned threads, WorkerPool::Idle idle);
  ~FastPath();

  const TexelBytes& Texels() const { return texels_; }
  const Kernels& KernelTable() const { return kernels_; }
  const WorkerPool& Workers() const { return workers_; }

  // Every column by the fast cast (FastCastApplies), the columns split among the threads. The
  // columns whose guard fired are cast again by the reference afterwards, on this thread, in
  // column order (a fault then ends the run here), each counted in `columnsCastAgain` first.
  void Cast(const motion::Viewer& viewer, const world::WorldMap& worldMap,
            ColumnBuffers& columnBuffers, std::uint64_t& columnsCastAgain);
  // The frame by the fast composition (FastCompositionApplies) into display memory, the rows
  // split among the threads, each thread the same bands on every pass.
  void Compose(runtime::RunTime& rt, const motion::Viewer& viewer,
               const ColumnBuffers& columnBuffers, const world::RowDistanceTable& rowDistanceTable);

 private:
  TexelBytes texels_;
  Kernels kernels_;
  std::unique_ptr<ThreadScratch[]> scratch_;
  std::uint64_t compositions_ = 0;
  std::array<bool, kColumns> needsExact_{};
  // Set by a cast piece whose columns do not all fit the fast composition.
  alignas(64) std::atomic<bool> castMisfit_{false};
  WorkerPool workers_;
};

}  // namespace render
