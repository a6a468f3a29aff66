// The per-block kernels of the fast composition, one per vector unit, and what they share.
// Internal to render/.
#pragma once

#include <cstdint>

#include "render/fast_composer.h"
#include "render/render_constants.h"

namespace runtime {
class RunTime;
}

namespace render::compose_detail {

inline constexpr int kLanes = 8;  // pixels of one row per 8-byte store

// The texture row and its remainder of (r - wallTop) x 32 / span at row r, rounded down
// (the numerator is negative above the wall), so that stepping row by row stays exact.
struct WallStep {
  std::int32_t texV;
  std::int32_t remainder;
};
WallStep WallStepAt(const ComposeColumns& columns, int col, int r);

// The floor byte in extended precision, exactly as the reference forms it: the fallback of a
// fast floor coordinate that came out exactly half-way between two integers.
std::uint8_t ExactFloorByte(const ComposeColumns& columns, int col, float d);

void ComposeBlockPortable(runtime::RunTime& rt, const ComposeColumns& columns, FrameBlock block);
void ComposeBlockAvx2(runtime::RunTime& rt, const ComposeColumns& columns, FrameBlock block);

}  // namespace render::compose_detail
