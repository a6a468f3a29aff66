// The ray cast in float32 and double arithmetic instead of extended, column by column, with a
// guard at every step whose result could differ from the extended one; a column where a guard
// fires is cast again by the reference (ray_caster.h). Any range of columns can be cast on its
// own, so several threads can share one cast.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "motion/viewer.h"
#include "render/column_buffers.h"
#include "render/private/kernels.h"
#include "render/private/ray_caster.h"

namespace world {
struct WorldMap;
}

namespace render {

// What every column of one cast shares, worked out once on the calling thread with the
// reference steps (so a fault there is raised where the reference raises it).
struct CastStart {
  CameraTerms camera;
  std::int16_t cellX;
  std::int16_t cellY;
};

// Whether the viewer lies where the fast steps cannot fault: a position inside the map and
// cell fractions within a cell. When not, the reference casts every column.
bool FastCastApplies(const motion::Viewer& viewer);
CastStart StartCast(const motion::Viewer& viewer);

// Columns firstColumn ... endColumn - 1, by `kernels`. A column whose guard
// fired is left for the reference: its flag in `needsExact` is set (and cleared for every
// other column of the range); its fields may hold anything until the reference casts it.
void CastColumnsFast(const motion::Viewer& viewer, const CastStart& start,
                     const world::WorldMap& worldMap, ColumnBuffers& columnBuffers, int firstColumn,
                     int endColumn, std::array<bool, kColumns>& needsExact, const Kernels& kernels);

// The steps of CastColumnsFast around its kernels, for a caller of the kernels themselves (their
// benchmark), and the inputs they take.
namespace cast_detail {

struct Finishing;
struct Rays;
struct Starting;

// What every column's set-up uses.
Starting StartingFor(const motion::Viewer& viewer, const CastStart& start);
// What every column's last steps use. False: x + y is not exact, and the reference casts
// every column.
bool FinishingFor(const motion::Viewer& viewer, Finishing& finishing);
// Columns first ... end - 1 set up by `kernels` and walked to their walls, as CastColumnsFast
// does before its last steps; a column whose guard fired has its flag in `needsExact` set.
void SetUpAndWalk(const motion::Viewer& viewer, const CastStart& start,
                  const world::WorldMap& worldMap, std::size_t first, std::size_t end,
                  const Kernels& kernels, Rays& rays, std::array<bool, kColumns>& needsExact);

}  // namespace cast_detail

}  // namespace render
