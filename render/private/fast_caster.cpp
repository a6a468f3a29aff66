#include "render/private/fast_caster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "render/private/cast_kernels.h"
#include "render/private/fast_cast_steps.h"
#include "render/private/kernels.h"
#include "runtime/numeric.h"
#include "world/texture_atlas.h"
#include "world/world_map.h"

namespace render {

namespace {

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

// The set-up of a range: four columns at a time by the kernel, the rest one at a time.
void SetUpRays(const motion::Viewer& viewer, const CastStart& start, std::size_t first,
               std::size_t end, const Kernels& kernels, Rays& rays,
               std::array<bool, kColumns>& needsExact) {
  const Starting starting = StartingFor(viewer, start);
  std::size_t col = first;
  for (; col + kCastLanes <= end; col += kCastLanes) {
    const int fits = kernels.setUpRays(starting, col, rays);
    for (std::size_t lane = 0; lane < kCastLanes; ++lane) {
      needsExact[col + lane] = (fits & (1 << lane)) == 0;
    }
  }
  for (; col < end; ++col) needsExact[col] = !SetUpRay(starting, col, rays);
}

// The last steps of a range: four columns at a time by the kernel, the rest one at a time.
// x + y must be exact, as it is for every position inside the map; where it is not, the
// reference casts the whole range.
void FinishColumns(const motion::Viewer& viewer, const Rays& rays, std::size_t first,
                   std::size_t end, const Kernels& kernels, ColumnBuffers& buffers,
                   std::array<bool, kColumns>& needsExact) {
  Finishing finishing;
  if (!FinishingFor(viewer, finishing)) {
    std::fill(needsExact.begin() + static_cast<std::ptrdiff_t>(first),
              needsExact.begin() + static_cast<std::ptrdiff_t>(end), true);
    return;
  }
  std::size_t col = first;
  for (; col + kCastLanes <= end; col += kCastLanes) {
    const int exact = kernels.finishColumns(finishing, rays, col, buffers);
    for (std::size_t lane = 0; lane < kCastLanes; ++lane) {
      needsExact[col + lane] = needsExact[col + lane] || (exact & (1 << lane)) == 0;
    }
  }
  for (; col < end; ++col) {
    if (!needsExact[col]) needsExact[col] = !FinishColumn(finishing, rays, col, buffers);
  }
}

bool WithinMap(float coordinate) {
  return std::isfinite(coordinate) && coordinate >= 0 && coordinate < float(world::kMapSize);
}

bool WithinCell(float fraction) {
  return std::isfinite(fraction) && fraction >= 0 && fraction <= kUnitsPerCell;
}

}  // namespace

namespace cast_detail {

Starting StartingFor(const motion::Viewer& viewer, const CastStart& start) {
  Starting starting{.rayBaseX = start.camera.rayBaseX,
                    .raySpreadX = start.camera.raySpreadX,
                    .raySpreadY = start.camera.raySpreadY,
                    .rayBaseY = start.camera.rayBaseY,
                    .fracX = viewer.fracX,
                    .fracY = viewer.fracY,
                    .numeratorX = 0,
                    .numeratorY = 0,
                    .numeratorXExact = false,
                    .numeratorYExact = false};
  starting.numeratorXExact =
      ExactSum(double(kUnitsPerCell), -double(viewer.fracX), starting.numeratorX);
  starting.numeratorYExact =
      ExactSum(double(kUnitsPerCell), -double(viewer.fracY), starting.numeratorY);
  return starting;
}

bool FinishingFor(const motion::Viewer& viewer, Finishing& finishing) {
  finishing = {};
  if (!ExactSum(double(viewer.x), double(viewer.y), finishing.position)) return false;
  finishing.aboveEye = runtime::Wrap16(viewer.bobHeight + kEyeScale);
  finishing.belowEye = runtime::Wrap16(kEyeScale - viewer.bobHeight);
  return true;
}

void SetUpAndWalk(const motion::Viewer& viewer, const CastStart& start,
                  const world::WorldMap& worldMap, std::size_t first, std::size_t end,
                  const Kernels& kernels, Rays& rays, std::array<bool, kColumns>& needsExact) {
  SetUpRays(viewer, start, first, end, kernels, rays, needsExact);
  for (std::size_t col = first; col < end; ++col) {
    if (!needsExact[col]) needsExact[col] = !WalkToWall(start, rays, col, worldMap);
  }
}

}  // namespace cast_detail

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
                     int endColumn, std::array<bool, kColumns>& needsExact,
                     const Kernels& kernels) {
  const auto first = static_cast<std::size_t>(firstColumn);
  const auto end = static_cast<std::size_t>(endColumn);
  Rays rays;
  SetUpAndWalk(viewer, start, worldMap, first, end, kernels, rays, needsExact);
  FinishColumns(viewer, rays, first, end, kernels, columnBuffers, needsExact);
}

}  // namespace render
