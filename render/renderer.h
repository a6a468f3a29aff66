// The renderer of the program's passes: the cast and the composition, on the reference path
// or on the fast one with its worker threads, as the settings say.
#pragma once

#include <memory>

#include "input/viewer.h"
#include "render/column_buffers.h"
#include "render/render_settings.h"

namespace runtime {
class RunTime;
}
namespace world {
struct RowDistanceTable;
struct TextureAtlas;
struct WorldMap;
}  // namespace world

namespace render {

class Renderer {
 public:
  explicit Renderer(RenderSettings settings = {});
  ~Renderer();
  Renderer(Renderer&&) noexcept;
  Renderer& operator=(Renderer&&) noexcept;

  const RenderSettings& Settings() const { return settings_; }

  // Once the atlas is built (it never changes afterwards), and on the thread whose arithmetic
  // mode the workers take: the texel bytes and the worker threads of the fast path. Until
  // then every pass runs on the reference path. Throws std::system_error when the system
  // starts fewer threads than the settings ask for and ThreadCount::Exact.
  void Prepare(const world::TextureAtlas& textureAtlas);

  // CastColumns: every field of every column, the same values on either path.
  void Cast(const input::Viewer& viewer, const world::WorldMap& worldMap,
            ColumnBuffers& columnBuffers);
  // ComposeFrame: every pixel of the frame, the same bytes on either path.
  void Compose(runtime::RunTime& rt, const input::Viewer& viewer,
               const ColumnBuffers& columnBuffers, const world::RowDistanceTable& rowDistanceTable,
               const world::TextureAtlas& textureAtlas);

 private:
  struct FastPath;

  RenderSettings settings_;
  std::unique_ptr<FastPath> fast_;
};

}  // namespace render
