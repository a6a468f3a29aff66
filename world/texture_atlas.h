// Five generated 32 x 32 textures: exclusive-or, rings, inverted rings and two plasmas.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace runtime {
class RandomSequence;
}

namespace world {

enum class TextureIndex : std::int16_t {
  XorTexture = 0,
  RingTexture = 1,
  InvertedRingTexture = 2,
  PlasmaTextureA = 3,
  PlasmaTextureB = 4,
};

inline constexpr int kTextureSize = 32;
inline constexpr int kTextureCount = 5;
inline constexpr std::size_t kPlasmaDraws = 1023;  // one per texel but the seed (0, 0)

struct TextureAtlas {
  // texel (i, j, t) at i + 32 j + 1024 t
  std::array<std::int16_t, kTextureSize * kTextureSize * kTextureCount> texels{};

  std::int16_t Texel(int i, int j, int t) const {
    return texels[static_cast<std::size_t>(i + kTextureSize * j + kTextureSize * kTextureSize * t)];
  }
  std::int16_t& Texel(int i, int j, int t) {
    return texels[static_cast<std::size_t>(i + kTextureSize * j + kTextureSize * kTextureSize * t)];
  }
};

// Textures 0, 1 and 2 in one pass, then PlasmaTextureA, then PlasmaTextureB (2046 draws).
void BuildTextureAtlas(TextureAtlas& atlas, runtime::RandomSequence& random);
// Midpoint-displacement plasma into texture t (3 or 4); 1023 draws.
void BuildPlasma(TextureAtlas& atlas, std::int16_t t, runtime::RandomSequence& random);
// The same from given draws, taken in order, one per displaced texel.
void BuildPlasma(TextureAtlas& atlas, std::int16_t t, std::span<const float, kPlasmaDraws> draws);

}  // namespace world
