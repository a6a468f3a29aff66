#include "render/fast_caster.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "render/cast_kernels.h"
#include "render/fast_cast_steps.h"
#include "runtime/numeric.h"
#include "world/texture_atlas.h"
#include "world/world_map.h"

namespace render {

namespace {

using runtime::Real;

// Every walk inside the map's solid ring ends within 9 steps on each axis.
constexpr int kLongestWalk = 4 * world::kMapSize;

using namespace cast_detail;

// Float32 additions and strict comparisons, exactly as the reference's. Written without a
// branch on the axis (which of the two comes next is a coin toss the processor would often
// guess wrong): both sums are formed and the comparison picks one. A walk that leaves the map
// or goes on past any real one is left to the reference.
bool WalkToWall(const CastStart& start, Rays& rays, std::size_t col, const world::WorldMap& map) {
  float distX = rays.distX[col];
  float distY = rays.distY[col];
  const float stepX = rays.stepX[col];
  const float stepY = rays.stepY[col];
  const float rx = rays.rx[col];
  const float ry = rays.ry[col];
  int cellX = start.cellX;
  int cellY = start.cellY;
  const int cellStepX = (rx > 0) - (rx < 0);
  const int cellStepY = (ry > 0) - (ry < 0);
  for (int step = 0; step < kLongestWalk; ++step) {
    const bool alongX = distX < distY;
    cellX += alongX ? cellStepX : 0;
    cellY += alongX ? 0 : cellStepY;
    if (static_cast<unsigned>(cellX) >= unsigned{world::kMapSize} ||
        static_cast<unsigned>(cellY) >= unsigned{world::kMapSize}) {
      return false;
    }
    const world::CellCode code = map.At(cellX, cellY);
    if (code != 0) {
      rays.hitCode[col] = code;
      rays.hitDistance[col] = alongX ? distX : distY;
      return rays.hitDistance[col] > 0;
    }
    const float nextX = distX + stepX;
    const float nextY = distY + stepY;
    distX = alongX ? nextX : distX;
    distY = alongX ? distY : nextY;
  }
  return false;
}

bool SetUpRay(const motion::Viewer& viewer, const CastStart& start, std::size_t col, Rays& rays) {
  const auto c = static_cast<std::int16_t>(static_cast<int>(col) - kCentreColumn);
  rays.stepX[col] = 0;
  rays.stepY[col] = 0;
  rays.hitDistance[col] = 1;
  rays.hitCode[col] = 0;
  return RayComponent(start.camera.rayBaseX, c, start.camera.raySpreadX, true, rays.rx[col]) &&
         RayComponent(start.camera.rayBaseY, c, start.camera.raySpreadY, false, rays.ry[col]) &&
         FirstBoundaryDistance(rays.rx[col], viewer.fracX, rays.distX[col], rays.stepX[col]) &&
         FirstBoundaryDistance(rays.ry[col], viewer.fracY, rays.distY[col], rays.stepY[col]);
}

// The set-up of a range: four columns at a time on the vector unit when there is one, the
// rest one at a time.
void SetUpRays(const motion::Viewer& viewer, const CastStart& start, std::size_t first,
               std::size_t end, VectorUnit unit, Rays& rays,
               std::array<bool, kColumns>& needsExact) {
  constexpr std::size_t kFour = 4;
  std::size_t col = first;
  if (unit == VectorUnit::Avx2Fma) {
    Starting starting{start.camera.rayBaseX,
                      start.camera.raySpreadX,
                      start.camera.raySpreadY,
                      start.camera.rayBaseY,
                      viewer.fracX,
                      viewer.fracY,
                      0,
                      0,
                      false,
                      false};
    starting.numeratorXExact =
        ExactSum(double(kUnitsPerCell), -double(viewer.fracX), starting.numeratorX);
    starting.numeratorYExact =
        ExactSum(double(kUnitsPerCell), -double(viewer.fracY), starting.numeratorY);
    for (; col + kFour <= end; col += kFour) {
      const int fits = SetUpFourAvx2(starting, col, rays);
      for (std::size_t lane = 0; lane < kFour; ++lane) {
        needsExact[col + lane] = (fits & (1 << lane)) == 0;
      }
    }
  }
  for (; col < end; ++col) needsExact[col] = !SetUpRay(viewer, start, col, rays);
}

bool FinishColumn(const motion::Viewer& viewer, const Rays& rays, std::size_t col,
                  ColumnBuffers& buffers) {
  const float invDepth = kUnitsPerCell / rays.hitDistance[col];
  const auto aboveEye = static_cast<std::int16_t>(viewer.bobHeight + kEyeScale);
  const auto belowEye = static_cast<std::int16_t>(kEyeScale - viewer.bobHeight);
  std::int16_t wallTop = 0;
  std::int16_t wallBottom = 0;
  std::int16_t texU = 0;
  if (!WallEdge(aboveEye, invDepth, -1, kAboveWallTop, wallTop) ||
      !WallEdge(belowEye, invDepth, 1, kBelowWallBottom, wallBottom) ||
      !TextureColumn(viewer.x, viewer.y, rays.rx[col], rays.ry[col], invDepth, texU)) {
    return false;
  }
  buffers.rayX[col] = rays.rx[col];
  buffers.rayY[col] = rays.ry[col];
  buffers.wallTop[col] = wallTop;
  buffers.wallBottom[col] = wallBottom;
  buffers.texU[col] = texU;
  // code rem 5, the sign following the code, as C++ gives it; 5 is never a faulting divisor.
  buffers.wallTexture[col] = static_cast<std::int16_t>(rays.hitCode[col] % world::kTextureCount);
  return true;
}

// The last steps of a range: four columns at a time on the vector unit when there is one (and
// x + y is exact, as it is for every position inside the map), the rest one at a time.
void FinishColumns(const motion::Viewer& viewer, const Rays& rays, std::size_t first,
                   std::size_t end, VectorUnit unit, ColumnBuffers& buffers,
                   std::array<bool, kColumns>& needsExact) {
  constexpr std::size_t kFour = 4;
  Finishing finishing{};
  const bool positionExact = ExactSum(double(viewer.x), double(viewer.y), finishing.position);
  finishing.aboveEye = static_cast<std::int16_t>(viewer.bobHeight + kEyeScale);
  finishing.belowEye = static_cast<std::int16_t>(kEyeScale - viewer.bobHeight);
  std::size_t col = first;
  if (unit == VectorUnit::Avx2Fma && positionExact) {
    for (; col + kFour <= end; col += kFour) {
      const int exact = FinishFourAvx2(finishing, rays, col, buffers);
      for (std::size_t lane = 0; lane < kFour; ++lane) {
        needsExact[col + lane] = needsExact[col + lane] || (exact & (1 << lane)) == 0;
      }
    }
  }
  for (; col < end; ++col) {
    if (!needsExact[col]) needsExact[col] = !FinishColumn(viewer, rays, col, buffers);
  }
}

bool WithinMap(float coordinate) {
  return std::isfinite(coordinate) && coordinate >= 0 && coordinate < float(world::kMapSize);
}

bool WithinCell(float fraction) {
  return std::isfinite(fraction) && fraction >= 0 && fraction <= kUnitsPerCell;
}

}  // namespace

bool FastCastApplies(const motion::Viewer& viewer) {
  return WithinMap(viewer.x) && WithinMap(viewer.y) && WithinCell(viewer.fracX) &&
         WithinCell(viewer.fracY);
}

CastStart StartCast(const motion::Viewer& viewer) {
  CastStart start{};
  start.camera = CameraFor(viewer.angle);
  start.cellX = runtime::RoundToInt16(runtime::FloorReal(viewer.x));
  start.cellY = runtime::RoundToInt16(runtime::FloorReal(viewer.y));
  return start;
}

void CastColumnsFast(const motion::Viewer& viewer, const CastStart& start,
                     const world::WorldMap& worldMap, ColumnBuffers& columnBuffers, int firstColumn,
                     int endColumn, std::array<bool, kColumns>& needsExact, VectorUnit unit) {
  const auto first = static_cast<std::size_t>(firstColumn);
  const auto end = static_cast<std::size_t>(endColumn);
  Rays rays;
  SetUpRays(viewer, start, first, end, unit, rays, needsExact);
  for (std::size_t col = first; col < end; ++col) {
    if (!needsExact[col]) needsExact[col] = !WalkToWall(start, rays, col, worldMap);
  }
  FinishColumns(viewer, rays, first, end, unit, columnBuffers, needsExact);
}

}  // namespace render
