// The renderer of the program's passes: the cast and the composition, on the reference path
// or on the fast one with its worker threads, as the settings say. This is render/'s face: what
// it does each pass (which path, on which thread) is here; the fast path's state
// (private/fast_path.h) and the frames in flight (private/frames_in_flight.h) are its own.
#pragma once

#include <memory>

#include "motion/viewer.h"
#include "render/column_buffers.h"
#include "render/render_counts.h"
#include "render/render_settings.h"
#include "render/vector_unit.h"
#include "runtime/pass_report.h"

namespace runtime {
class RunTime;
}
namespace world {
struct RowDistanceTable;
struct TextureAtlas;
struct WorldMap;
}  // namespace world

namespace render {

class FastPath;
class FramesInFlight;
struct LastComposition;

class Renderer {
 public:
  explicit Renderer(RenderSettings settings = {});
  ~Renderer();
  Renderer(Renderer&&) noexcept;
  Renderer& operator=(Renderer&&) noexcept;

  const RenderSettings& Settings() const { return settings_; }
  const RenderCounts& Counts() const { return counts_; }
  // The vector unit whose kernels the fast path runs (Portable until Prepare, and on the
  // reference path, which runs none).
  VectorUnit FastVectorUnit() const;

  // Once the atlas is built (it never changes afterwards), and on the thread whose arithmetic
  // mode the workers take: the texel bytes and the worker threads of the fast path. Until
  // then every pass runs on the reference path. Throws std::system_error when the system
  // starts fewer threads than the settings ask for and ThreadCount::Exact.
  void Prepare(const world::TextureAtlas& textureAtlas);

  // CastColumns: every field of every column, the same values on either path. With frames in
  // flight, the cast is left to the frames that Show hands on (columnBuffers keeps what it
  // held), and a fault of it is raised at that frame's showing.
  void Cast(const motion::Viewer& viewer, const world::WorldMap& worldMap,
            ColumnBuffers& columnBuffers);
  // ComposeFrame: every pixel of the frame, the same bytes on either path.
  void Compose(runtime::RunTime& rt, const motion::Viewer& viewer,
               const ColumnBuffers& columnBuffers, const world::RowDistanceTable& rowDistanceTable,
               const world::TextureAtlas& textureAtlas);
  // The pass's frame composed and the pass reported (ReportPass). On the fast path, a pass whose
  // inputs are the last composition's, bit for bit, onto a display nothing wrote since, is
  // reported with the frame display memory still holds (RenderCounts::reusedFrames); frames in
  // flight reuse the frame shown before in the same way. With frames in flight, the
  // pass's cast and frame are made on another thread into columns and pixels of their own, and
  // shown (put into display memory, then reported) by a later call, in pass order; a frame the
  // fast composition cannot draw is composed by the reference at its showing, into display
  // memory, and a fault of its cast or composition is raised there: the frames after it are
  // never shown.
  void Show(runtime::RunTime& rt, const motion::Viewer& viewer, const ColumnBuffers& columnBuffers,
            const world::RowDistanceTable& rowDistanceTable,
            const world::TextureAtlas& textureAtlas, const runtime::PassReport& report);
  // Shows every frame still in flight, in pass order: before the program shows or reads
  // anything else (the end of the frame loop, a fault on its way out).
  void ShowFramesInFlight(runtime::RunTime& rt);

 private:
  bool HoldsFrameOf(const runtime::RunTime& rt, const motion::Viewer& viewer,
                    const ColumnBuffers& columnBuffers,
                    const world::RowDistanceTable& rowDistanceTable) const;

  RenderSettings settings_;
  RenderCounts counts_;
  std::unique_ptr<FastPath> fast_;
  std::unique_ptr<FramesInFlight> flight_;
  std::unique_ptr<LastComposition> last_;  // the fast path's, without frames in flight
};

}  // namespace render
