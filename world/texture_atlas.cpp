/*
 * Generates three textures by formula from the texel indices and two by midpoint displacement from
 * random draws. BuildTextureAtlas writes the formula textures first, then takes both plasmas from
 * one random sequence, so swapping those two calls would change both pictures. Each plasma gets
 * its draws as a complete array before its first texel is written, and a short-lived Plasma object
 * consumes them in order.
 */
#include "world/texture_atlas.h"

#include "runtime/numeric.h"

namespace world {

namespace {

using runtime::Real;

constexpr std::int16_t kRingCentre = 16;
constexpr std::int16_t kIndexMask = kTextureSize - 1;  // wraps index 32 to 0: the plasma tiles
constexpr std::int16_t kPlasmaSeed = 32;
constexpr std::int16_t kStartAmplitude = 64;
constexpr float kHalf = 0.5f;

void BuildPatterns(TextureAtlas& atlas) {
  constexpr int xorTexture = static_cast<int>(TextureIndex::XorTexture);
  constexpr int ringTexture = static_cast<int>(TextureIndex::RingTexture);
  constexpr int invertedRingTexture = static_cast<int>(TextureIndex::InvertedRingTexture);
  for (std::int16_t i = 0; i < kTextureSize; ++i) {
    for (std::int16_t j = 0; j < kTextureSize; ++j) {
      atlas.Texel(i, j, xorTexture) = static_cast<std::int16_t>(i ^ j);
      const std::int16_t a = runtime::Wrap16(i - kRingCentre);
      const std::int16_t b = runtime::Wrap16(j - kRingCentre);
      const std::int16_t q = runtime::Wrap16(a * a + b * b);
      // Kept unrounded for both ring textures. At (0, 0) q is 512 and s about 22.63, so the ring
      // texel is 23 and the inverted one -7: texels can be negative.
      const Real s = runtime::SquareRoot(Real(q));
      atlas.Texel(i, j, ringTexture) = runtime::RoundToInt16(s);
      atlas.Texel(i, j, invertedRingTexture) = runtime::RoundToInt16(Real(kRingCentre) - s);
    }
  }
}

// Midpoint displacement over a grid that halves at each level; every call of Displace takes
// the next draw.
class Plasma {
 public:
  Plasma(TextureAtlas& atlas, std::int16_t t, std::span<const float, kPlasmaDraws> draws)
      : atlas_(atlas), t_(t), draws_(draws) {}

  // Levels of size 32, 16, 8, 4 and 2 visit 1, 4, 16, 64 and 256 cells. With three draws a cell
  // that makes 1023, exactly the length of the span.
  void Build() {
    std::int16_t amp = kStartAmplitude;
    std::int16_t size = kTextureSize;
    Texel(0, 0) = kPlasmaSeed;
    while (size > 1) {
      const std::int16_t half = runtime::DivideInt16(size, 2);
      for (std::int16_t i = 0; i < kTextureSize; i = runtime::Wrap16(i + size)) {
        for (std::int16_t j = 0; j < kTextureSize; j = runtime::Wrap16(j + size)) {
          DisplaceAround(i, j, size, half, amp);
        }
      }
      // Halved with the grid, 64, 32, 16, 8, 4, so finer levels add smaller bumps.
      amp = runtime::RoundToInt16(runtime::Divide(Real(amp), Real(2)));
      size = half;
    }
  }

 private:
  std::int16_t& Texel(std::int16_t i, std::int16_t j) { return atlas_.Texel(i, j, t_); }

  static std::int16_t Wrapped(std::int16_t index, std::int16_t step) {
    return static_cast<std::int16_t>((index + step) & kIndexMask);
  }

  // The midpoint along i, then along j, then the centre; the centre takes one diagonal only.
  void DisplaceAround(std::int16_t i, std::int16_t j, std::int16_t size, std::int16_t half,
                      std::int16_t amp) {
    // At size 32 the far corner wraps onto the near one, so the first level averages the seed with
    // itself.
    const std::int16_t i2 = Wrapped(i, size);
    const std::int16_t j2 = Wrapped(j, size);
    const std::int16_t ih = Wrapped(i, half);
    const std::int16_t jh = Wrapped(j, half);
    // All three sums read only cell corners, which coarser levels or the seed have already set.
    // The order of these statements therefore decides which draw each texel gets, not what it
    // averages.
    Texel(ih, j) = Displace(runtime::Wrap16(Texel(i, j) + Texel(i2, j)), amp);
    Texel(i, jh) = Displace(runtime::Wrap16(Texel(i, j2) + Texel(i, j)), amp);
    Texel(ih, jh) = Displace(runtime::Wrap16(Texel(i2, j2) + Texel(i, j)), amp);
  }

  // The mean of two texels moved by up to amp / 4 either way.
  std::int16_t Displace(std::int16_t sum, std::int16_t amp) {
    const Real r = draws_[next_++];
    // With sum 64, amp 64 and a draw of 0.75, this is 0.25 x 64 + 64 = 80, and the texel becomes
    // 40.
    const Real displaced = (r - Real(kHalf)) * Real(amp) + Real(sum);
    return runtime::RoundToInt16(runtime::Divide(displaced, Real(2)));
  }

  TextureAtlas& atlas_;
  std::int16_t t_;
  // A view only: the caller's draws must outlive this object.
  std::span<const float, kPlasmaDraws> draws_;
  std::size_t next_ = 0;
};

}  // namespace

void BuildTextureAtlas(TextureAtlas& atlas, runtime::RandomSequence& random) {
  BuildPatterns(atlas);
  BuildPlasma(atlas, static_cast<std::int16_t>(TextureIndex::PlasmaTextureA), random);
  BuildPlasma(atlas, static_cast<std::int16_t>(TextureIndex::PlasmaTextureB), random);
}

void BuildPlasma(TextureAtlas& atlas, std::int16_t t, runtime::RandomSequence& random) {
  std::array<float, kPlasmaDraws> draws{};
  for (float& draw : draws) draw = random.NextRandom();
  BuildPlasma(atlas, t, draws);
}

void BuildPlasma(TextureAtlas& atlas, std::int16_t t, std::span<const float, kPlasmaDraws> draws) {
  Plasma(atlas, t, draws).Build();
}

}  // namespace world
