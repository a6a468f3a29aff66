#include "render/private/ray_caster.h"

#include <cstddef>

#include "render/render_constants.h"
#include "world/texture_atlas.h"
#include "world/world_map.h"

namespace render {

namespace {

using runtime::Real;

constexpr std::int16_t kTextureCount = world::kTextureCount;

// The boundary steps belong to the whole cast, not to one ray: a component too small to step
// keeps the previous column's value, which the walk then never uses (its distance is the
// no-crossing distance, beyond every real one).
struct CastState {
  float boundaryStepX = 0.0f;
  float boundaryStepY = 0.0f;
};

// Distance to the first cell boundary on one axis, and the step between boundaries, both in
// 1/2048 of the ray parameter. Strict comparisons: a component of exactly +-0.0001 is not
// stepped.
float FirstBoundaryDistance(float component, float fraction, float& boundaryStep) {
  if (component < kNearZeroNegative) {
    const float distance = runtime::StoreFloat32(runtime::Divide(-Real(fraction), component));
    boundaryStep = runtime::StoreFloat32(runtime::Divide(-Real(kUnitsPerCell), component));
    return distance;
  }
  if (component > kNearZeroPositive) {
    const float distance =
        runtime::StoreFloat32(runtime::Divide(Real(kUnitsPerCell) - Real(fraction), component));
    boundaryStep = runtime::StoreFloat32(runtime::Divide(Real(kUnitsPerCell), component));
    return distance;
  }
  return kNoCrossingDistance;  // boundaryStep keeps its stale value
}

struct RayWalk {
  std::int16_t cellX;
  std::int16_t cellY;
  std::int16_t cellStepX;
  std::int16_t cellStepY;
  float boundaryDistX;
  float boundaryDistY;
};

struct Hit {
  world::CellCode code;
  float invDepth;
};

float InverseDepthAt(float boundaryDistance) {
  return runtime::StoreFloat32(runtime::Divide(Real(kUnitsPerCell), boundaryDistance));
}

// Boundary to boundary until a solid cell; the viewer's own cell is never tested. A tie of the
// two distances steps along y (the test is strict), which decides the face a corner ray hits.
Hit WalkToWall(RayWalk walk, const CastState& state, const world::WorldMap& map) {
  for (;;) {
    if (walk.boundaryDistX < walk.boundaryDistY) {
      walk.cellX = runtime::Wrap16(walk.cellX + walk.cellStepX);
      const world::CellCode code = map.At(walk.cellX, walk.cellY);
      if (code != 0) return {code, InverseDepthAt(walk.boundaryDistX)};
      walk.boundaryDistX =
          runtime::StoreFloat32(Real(walk.boundaryDistX) + Real(state.boundaryStepX));
    } else {
      walk.cellY = runtime::Wrap16(walk.cellY + walk.cellStepY);
      const world::CellCode code = map.At(walk.cellX, walk.cellY);
      if (code != 0) return {code, InverseDepthAt(walk.boundaryDistY)};
      walk.boundaryDistY =
          runtime::StoreFloat32(Real(walk.boundaryDistY) + Real(state.boundaryStepY));
    }
  }
}

// The hit point's x + y, in 32nds of a cell: on either kind of face one coordinate is whole,
// so the texture column follows the other one.
std::int16_t TextureColumn(const motion::Viewer& viewer, float rx, float ry, float invDepth) {
  const Real alongRay = runtime::Divide(Real(rx) + Real(ry), Real(invDepth));
  const Real sum = (Real(viewer.x) + Real(viewer.y)) + alongRay;
  return static_cast<std::int16_t>(runtime::RoundToInt32(sum * Real(kTexelsPerCell)) & kTexelMask);
}

void StoreWall(const motion::Viewer& viewer, const Hit& hit, float rx, float ry,
               ColumnBuffers& buffers, std::size_t col) {
  const Real aboveEye = Real(runtime::Wrap16(viewer.bobHeight + kEyeScale));
  const Real belowEye = Real(runtime::Wrap16(kEyeScale - viewer.bobHeight));
  buffers.wallTexture[col] = runtime::RemainderInt16(hit.code, kTextureCount);
  buffers.wallTop[col] = runtime::RoundToInt16(Real(kAboveWallTop) -
                                               runtime::FloorReal(aboveEye * Real(hit.invDepth)));
  buffers.wallBottom[col] = runtime::RoundToInt16(
      runtime::FloorReal(belowEye * Real(hit.invDepth)) + Real(kBelowWallBottom));
  buffers.texU[col] = TextureColumn(viewer, rx, ry, hit.invDepth);
}

void CastColumn(const motion::Viewer& viewer, const CameraTerms& camera, std::int16_t col,
                CastState& state, const world::WorldMap& map, ColumnBuffers& buffers) {
  const auto index = static_cast<std::size_t>(col);
  const std::int16_t c = runtime::Wrap16(col - kCentreColumn);
  const float rx = runtime::StoreFloat32(Real(camera.rayBaseX) - Real(c) * Real(camera.raySpreadX));
  const float ry = runtime::StoreFloat32(Real(c) * Real(camera.raySpreadY) + Real(camera.rayBaseY));
  buffers.rayX[index] = rx;
  buffers.rayY[index] = ry;
  RayWalk walk{};
  walk.boundaryDistX = FirstBoundaryDistance(rx, viewer.fracX, state.boundaryStepX);
  walk.boundaryDistY = FirstBoundaryDistance(ry, viewer.fracY, state.boundaryStepY);
  walk.cellStepX = runtime::RoundToInt16(runtime::SignOf(rx));
  walk.cellStepY = runtime::RoundToInt16(runtime::SignOf(ry));
  walk.cellX = runtime::RoundToInt16(runtime::FloorReal(viewer.x));
  walk.cellY = runtime::RoundToInt16(runtime::FloorReal(viewer.y));
  StoreWall(viewer, WalkToWall(walk, state, map), rx, ry, buffers, index);
}

}  // namespace

CameraTerms CameraFor(float angle) {
  const Real cosine = runtime::Cosine(angle);
  const Real sine = runtime::Sine(angle);
  CameraTerms terms{};
  terms.rayBaseX = runtime::StoreFloat32(cosine * Real(kRayScale));
  terms.raySpreadX =
      runtime::StoreFloat32(runtime::Divide(sine * Real(kRayScale), Real(kCentreColumn)));
  terms.raySpreadY =
      runtime::StoreFloat32(runtime::Divide(cosine * Real(kRayScale), Real(kCentreColumn)));
  terms.rayBaseY = runtime::StoreFloat32(sine * Real(kRayScale));
  return terms;
}

void CastColumns(const motion::Viewer& viewer, const world::WorldMap& worldMap,
                 ColumnBuffers& columnBuffers) {
  CastColumnRange(viewer, worldMap, columnBuffers, 0, kColumns);
}

void CastColumnRange(const motion::Viewer& viewer, const world::WorldMap& worldMap,
                     ColumnBuffers& columnBuffers, int firstColumn, int endColumn) {
  columnBuffers.fitFastComposition = false;
  const CameraTerms camera = CameraFor(viewer.angle);
  CastState state;
  for (int col = firstColumn; col < endColumn; ++col) {
    CastColumn(viewer, camera, static_cast<std::int16_t>(col), state, worldMap, columnBuffers);
  }
}

}  // namespace render
