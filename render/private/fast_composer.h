// The composition of a frame eight pixels at a time, on vector units where the processor has
// them, by blocks of rows and columns that several threads can draw at once. Every byte is the
// one the reference composition (frame_composer.h) writes; the argument for each step sits
// beside it.
#pragma once

#include <array>
#include <cstdint>

#include "motion/viewer.h"
#include "pc/facts.h"
#include "render/column_buffers.h"
#include "world/lookup_tables.h"
#include "world/texture_atlas.h"

namespace render {

// Every texel as the byte it puts on the screen: the five wall textures as they are, then the
// sky's and the floor's texture with their palette bases added. Built once from the atlas,
// which never changes after the start.
struct TexelBytes {
  static constexpr int kTexelsPerTexture = world::kTextureSize * world::kTextureSize;
  static constexpr int kSkySection = world::kTextureCount * kTexelsPerTexture;
  static constexpr int kFloorSection = kSkySection + kTexelsPerTexture;
  std::array<std::uint8_t, kFloorSection + kTexelsPerTexture> bytes{};
};
TexelBytes BuildTexelBytes(const world::TextureAtlas& atlas);

// One frame's column values, laid out for vector loads and shared read-only by the threads.
struct ComposeColumns {
  alignas(32) std::array<float, kColumns> rayX;
  alignas(32) std::array<float, kColumns> rayY;
  alignas(32) std::array<std::int32_t, kColumns> wallTop;
  alignas(32) std::array<std::int32_t, kColumns> wallBottom;
  // texU x 32 + wallTexture x 1024: the wall texel of texture row texV is at wallBase + texV.
  alignas(32) std::array<std::int32_t, kColumns> wallBase;
  // The span and the texture rows gained per screen row, as quotient and remainder of
  // 32 / span; a column without wall rows has span 1 (its wall values are never used).
  alignas(32) std::array<std::int32_t, kColumns> span;
  alignas(32) std::array<std::int32_t, kColumns> stepQuotient;
  alignas(32) std::array<std::int32_t, kColumns> stepRemainder;
  float floorOffsetX = 0.0f;
  float floorOffsetY = 0.0f;
  const float* rowDistance = nullptr;
  const std::uint8_t* texels = nullptr;
};

// Whether every input of this frame lies inside the ranges where the fast steps are exact:
// finite rays, row distances and offsets small enough that every texel coordinate stays below
// 2^22, and wall spans without int16 wrap-around and with in-range texture columns and
// textures. When it does not, the reference composes the frame (and raises any fault). The
// renderer asks this before every fast composition; for the columns it takes the fast cast's
// word where the cast gave it (ColumnBuffers::fitFastComposition).
bool FastCompositionApplies(const motion::Viewer& viewer, const ColumnBuffers& columnBuffers,
                            const world::RowDistanceTable& rowDistanceTable);
// Its half for the columns: the values of columns firstColumn ... endColumn - 1 (the fast
// cast asks it of each range it casts).
bool ColumnsFitFastComposition(const ColumnBuffers& columnBuffers, int firstColumn, int endColumn);

// The column values of columns firstColumn ... endColumn - 1 (multiples of 8), and the frame's
// shared values.
void PrepareColumns(const motion::Viewer& viewer, const ColumnBuffers& columnBuffers,
                    const world::RowDistanceTable& rowDistanceTable, const TexelBytes& texels,
                    ComposeColumns& columns, int firstColumn = 0, int endColumn = kColumns);

// A block of the frame: rows firstRow ... endRow - 1 of columns firstColumn ... endColumn - 1,
// the columns multiples of 8. A composition kernel (render/private/kernels.h) draws one into
// display memory, which the caller has selected; several threads may draw disjoint blocks of one
// frame at once.
struct FrameBlock {
  int firstRow;
  int endRow;
  int firstColumn = 0;
  int endColumn = kColumns;
};

}  // namespace render
