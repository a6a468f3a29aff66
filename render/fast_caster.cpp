#include "render/fast_caster.h"

#include <cmath>
#include <cstddef>

#include "render/fast_cast_steps.h"
#include "runtime/numeric.h"
#include "world/texture_atlas.h"
#include "world/world_map.h"

namespace render {

namespace {

using runtime::Real;

constexpr std::int16_t kCentreColumn = 160;
constexpr std::int32_t kAboveWallTop = 99;
constexpr std::int32_t kBelowWallBottom = 102;
constexpr std::int16_t kEyeScale = 800;
constexpr std::int16_t kTextureCount = world::kTextureCount;
// Every walk inside the map's solid ring ends within 9 steps on each axis.
constexpr int kLongestWalk = 4 * world::kMapSize;

using namespace cast_detail;

struct Hit {
  world::CellCode code;
  float distance;
};

// Float32 additions and strict comparisons, exactly as the reference's. Written without a
// branch on the axis (which of the two comes next is a coin toss the processor would often
// guess wrong): both sums are formed and the comparison picks one. A walk that leaves the map
// or goes on past any real one is left to the reference.
bool WalkToWall(const CastStart& start, float rx, float ry, float distX, float distY, float stepX,
                float stepY, const world::WorldMap& map, Hit& hit) {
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
      hit = {code, alongX ? distX : distY};
      return hit.distance > 0;
    }
    const float nextX = distX + stepX;
    const float nextY = distY + stepY;
    distX = alongX ? nextX : distX;
    distY = alongX ? distY : nextY;
  }
  return false;
}

// The boundary steps belong to the cast (see the reference): a near-zero component keeps the
// previous column's value, which the walk never uses.
struct Steps {
  float x = 0.0f;
  float y = 0.0f;
};

bool CastColumn(const input::Viewer& viewer, const CastStart& start, int col, Steps& steps,
                const world::WorldMap& map, ColumnBuffers& buffers) {
  const auto index = static_cast<std::size_t>(col);
  const auto c = static_cast<std::int16_t>(col - kCentreColumn);
  float rx = 0;
  float ry = 0;
  float distX = 0;
  float distY = 0;
  Hit hit{};
  if (!RayComponent(start.camera.rayBaseX, c, start.camera.raySpreadX, true, rx) ||
      !RayComponent(start.camera.rayBaseY, c, start.camera.raySpreadY, false, ry) ||
      !FirstBoundaryDistance(rx, viewer.fracX, distX, steps.x) ||
      !FirstBoundaryDistance(ry, viewer.fracY, distY, steps.y) ||
      !WalkToWall(start, rx, ry, distX, distY, steps.x, steps.y, map, hit)) {
    return false;
  }
  const float invDepth = kUnitsPerCell / hit.distance;
  const auto aboveEye = static_cast<std::int16_t>(viewer.bobHeight + kEyeScale);
  const auto belowEye = static_cast<std::int16_t>(kEyeScale - viewer.bobHeight);
  std::int16_t wallTop = 0;
  std::int16_t wallBottom = 0;
  std::int16_t texU = 0;
  if (!WallEdge(aboveEye, invDepth, -1, kAboveWallTop, wallTop) ||
      !WallEdge(belowEye, invDepth, 1, kBelowWallBottom, wallBottom) ||
      !TextureColumn(viewer.x, viewer.y, rx, ry, invDepth, texU)) {
    return false;
  }
  buffers.rayX[index] = rx;
  buffers.rayY[index] = ry;
  buffers.wallTop[index] = wallTop;
  buffers.wallBottom[index] = wallBottom;
  buffers.texU[index] = texU;
  buffers.wallTexture[index] = runtime::RemainderInt16(hit.code, kTextureCount);
  return true;
}

bool WithinMap(float coordinate) {
  return std::isfinite(coordinate) && coordinate >= 0 && coordinate < float(world::kMapSize);
}

bool WithinCell(float fraction) {
  return std::isfinite(fraction) && fraction >= 0 && fraction <= kUnitsPerCell;
}

}  // namespace

bool FastCastApplies(const input::Viewer& viewer) {
  return WithinMap(viewer.x) && WithinMap(viewer.y) && WithinCell(viewer.fracX) &&
         WithinCell(viewer.fracY);
}

CastStart StartCast(const input::Viewer& viewer) {
  CastStart start{};
  start.camera = CameraFor(viewer.angle);
  start.cellX = runtime::RoundToInt16(runtime::FloorReal(viewer.x));
  start.cellY = runtime::RoundToInt16(runtime::FloorReal(viewer.y));
  return start;
}

void CastColumnsFast(const input::Viewer& viewer, const CastStart& start,
                     const world::WorldMap& worldMap, ColumnBuffers& columnBuffers, int firstColumn,
                     int endColumn, std::array<bool, kColumns>& needsExact) {
  Steps steps;
  for (int col = firstColumn; col < endColumn; ++col) {
    needsExact[static_cast<std::size_t>(col)] =
        !CastColumn(viewer, start, col, steps, worldMap, columnBuffers);
  }
}

}  // namespace render
