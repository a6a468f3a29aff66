// Per-column results of the ray cast, reused by every composition until the next cast.
#pragma once

#include <array>
#include <cstdint>

#include "render/render_constants.h"

namespace render {

struct ColumnBuffers {
  std::array<std::int16_t, kColumns> wallTop{};
  std::array<std::int16_t, kColumns> wallBottom{};
  std::array<std::int16_t, kColumns> texU{};
  std::array<std::int16_t, kColumns> wallTexture{};
  std::array<float, kColumns> rayX{};
  std::array<float, kColumns> rayY{};
  // Set by the fast cast when every column it wrote lies where the fast composition is exact
  // (FastCompositionApplies), so that the composition need not read them all again first.
  // Any other writer leaves it false (the reference cast clears it).
  bool fitFastComposition = false;
};

}  // namespace render
