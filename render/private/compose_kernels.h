// What the fast composition's kernels (render/private/kernels.h) share. Internal to render/.
#pragma once

#include <cstdint>

#include "render/private/fast_composer.h"
#include "render/render_constants.h"

namespace render::compose_detail {

inline constexpr int kLanes = 8;  // pixels of one row per 8-byte store

// The floor byte in extended precision, exactly as the reference forms it: the fallback of a
// fast floor coordinate that came out exactly half-way between two integers.
std::uint8_t ExactFloorByte(const ComposeColumns& columns, int col, float d);

}  // namespace render::compose_detail
