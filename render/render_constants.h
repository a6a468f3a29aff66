// The cast's and the composition's constants, written once: the reference path, the fast path
// and its vector kernels must agree on every one of them, value for value.
#pragma once

#include <cstdint>

#include "pc/facts.h"
#include "runtime/numeric.h"
#include "world/texture_atlas.h"

namespace render {

// The frame: one ray per column, and display memory row after row.
inline constexpr int kColumns = pc::kScreenWidth;
inline constexpr int kRows = pc::kScreenHeight;
inline constexpr int kRowStride = pc::kScreenWidth;

// Column c's ray is the view's ray, 0.05 long, plus (c - 160) / 160 of it turned a quarter: the
// screen spans a quarter turn.
inline constexpr std::int16_t kCentreColumn = kColumns / 2;
inline constexpr float kRayScale = runtime::Float32FromBits(0x3D4CCCCD);  // 0.05
// A ray component within +-0.0001 never steps along its axis (the tests are strict).
inline constexpr float kNearZeroNegative = runtime::Float32FromBits(0xB8D1B717);  // -0.0001
inline constexpr float kNearZeroPositive = runtime::Float32FromBits(0x38D1B717);  // 0.0001
// Boundary distances and steps are in 1/2048 of the ray parameter, as the cell fractions are.
inline constexpr float kUnitsPerCell = 2048.0f;
// The distance along an axis that the ray does not step along: beyond every real one.
inline constexpr float kNoCrossingDistance = runtime::Float32FromBits(0x4A371B00);  // 3000000
// The wall's span around the horizon: 99 - floor(above x invDepth) to
// floor(below x invDepth) + 102, the eye 800 units from floor and ceiling give or take the bob.
inline constexpr std::int16_t kAboveWallTop = 99;
inline constexpr std::int16_t kBelowWallBottom = 102;
inline constexpr std::int16_t kEyeScale = 800;
// The texture column is the hit point's x + y in 32nds of a cell: one texel per 32nd.
inline constexpr std::int32_t kTexelsPerCell = world::kTextureSize;

// Texel (i, j) of a texture lies at i + 32 j; coordinates wrap by an AND on their two's
// complement, so a texture repeats in both directions.
inline constexpr std::int32_t kTexelMask = world::kTextureSize - 1;
inline constexpr int kTexelRowShift = 5;
static_assert(1 << kTexelRowShift == world::kTextureSize);
// A wall's span shows the texture's 32 rows once, top to bottom.
inline constexpr std::int32_t kTexelRowsPerWall = world::kTextureSize;

// The sky and the floor share one plasma; the palette base added to its texels (1 ... 63) puts
// the sky on the pale-blue ramp and the floor on the grey ramp's end and the green ramp.
inline constexpr int kSkyAndFloorTexture = static_cast<int>(world::TextureIndex::PlasmaTextureB);
inline constexpr std::int16_t kSkyBase = 128;
inline constexpr std::int16_t kFloorBase = 48;

}  // namespace render
