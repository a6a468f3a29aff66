// The guarded steps of the fast cast, each giving what the extended reference gives or
// reporting that it cannot promise to (false: the column goes to the reference). Internal to
// render/; declared here so that their guards can be tested on values made to trip them.
#pragma once

#include <cstdint>

namespace render::cast_detail {

// `value`, the double rounding of an exact real (the exact value itself when `exact`), stored
// as the float32 that the reference's extended rounding of the same real would store.
bool StoresAsExtended(double value, bool exact, float& stored);
// a + b in double, and whether it is exact.
bool ExactSum(double a, double b, double& sum);
// float32(base - c x spread), or float32(c x spread + base) when not `subtract`.
bool RayComponent(float base, std::int16_t c, float spread, bool subtract, float& component);
// The first boundary distance and the boundary step of one axis.
bool FirstBoundaryDistance(float component, float fraction, float& distance, float& step);
// sign x floor(eye x invDepth) + offset, as an int16.
bool WallEdge(std::int16_t eye, float invDepth, std::int32_t sign, std::int32_t offset,
              std::int16_t& edge);
// RoundToInt32(((x + y) + (rx + ry) / invDepth) x 32) AND 31.
bool TextureColumn(float x, float y, float rx, float ry, float invDepth, std::int16_t& texU);

}  // namespace render::cast_detail
