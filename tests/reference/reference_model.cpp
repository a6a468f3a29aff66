/*
 * Turns keyboard port bytes into finished 320 x 200 frames, one byte a pass. A byte updates the
 * key requests; if a move or turn is wanted, the pose advances, the floor rows are refilled for
 * the new bob height and the columns are cast again, in that order, because the cast reads the new
 * pose. The frame is then composed from the stored columns, rows and atlas, so a pass without a
 * request redraws the last view. Real expressions are narrowed by StoreFloat32 only where a
 * float32 is kept, and those points are part of the result.
 */
#include "tests/reference/reference_model.h"

#include <stdexcept>

namespace reference {
namespace {

using runtime::Real;
using runtime::StoreFloat32;

// float32 constants, by bit pattern where the walk-through gives one.
const float kTenth = runtime::Float32FromBits(0x3DCCCCCDu);           // 0.1
const float kTwentieth = runtime::Float32FromBits(0x3D4CCCCDu);       // 0.05
const float kMinusTwentieth = runtime::Float32FromBits(0xBD4CCCCDu);  // -0.05
const float kTiny = runtime::Float32FromBits(0x38D1B717u);            // 0.0001
const float kMinusTiny = runtime::Float32FromBits(0xB8D1B717u);       // -0.0001
const float kNoCrossing = runtime::Float32FromBits(0x4A371B00u);      // 3000000
const float kBobAngle = runtime::Float32FromBits(0x3EC90FD8u);        // 0.392699
constexpr float kSkyNumerator = 25590.0f;
constexpr float kSpreadDivisor = 160.0f;
constexpr float kUnitsPerCell = 2048.0f;
constexpr float kMinusUnitsPerCell = -2048.0f;
constexpr float kTexelsPerCell = 32.0f;
constexpr float kAboveHorizon = 99.0f;
constexpr float kBelowHorizon = 102.0f;
constexpr std::int16_t kEyeDistance = 800;

constexpr int kEscapeEntry = 1;
constexpr int kUpEntry = 72;
constexpr int kLeftEntry = 75;
constexpr int kRightEntry = 77;
constexpr int kDownEntry = 80;

std::int16_t Int16(int value) {
  return runtime::Wrap16(value);
}
// An integer enters real arithmetic exactly.
Real Exact(int value) {
  return static_cast<Real>(value);
}
std::size_t TexelIndex(int i, int j, int t) {
  return static_cast<std::size_t>(i + kTexels * j + kTexels * kTexels * t);
}

// Without the check a bad x would silently read another row: x = 10, y = 2 gives index 30, which
// is cell (0, 3).
std::int16_t CellAt(const Maze& maze, int x, int y) {
  if (x < 0 || x >= kMazeSide || y < 0 || y >= kMazeSide) {
    throw std::out_of_range("the model walked off the maze");
  }
  return maze[static_cast<std::size_t>(y * kMazeSide + x)];
}

// Flooring first leaves the conversion nothing to round, so 1.95 lies in cell 1 and not in cell 2.
bool OpenAt(const Maze& maze, Real px, Real py) {
  const int cellX = runtime::RoundToInt16(runtime::FloorReal(px));
  const int cellY = runtime::RoundToInt16(runtime::FloorReal(py));
  return CellAt(maze, cellX, cellY) == 0;
}

// The displaced midpoint of two texels: one draw, centred on the mean.
std::int16_t Displace(std::int16_t first, std::int16_t second, std::int16_t amp,
                      runtime::RandomSequence& random) {
  const std::int16_t sum = Int16(first + second);
  const Real draw = random.NextRandom();
  // With amp 64, both texels 32 and a draw of 0.75, the offset is 16 and the result (16 + 64) / 2
  // = 40; a draw of 0.5 gives the plain mean.
  const Real offset = (draw - Real{0.5f}) * Exact(amp);
  return runtime::RoundToInt16(runtime::Divide(offset + Exact(sum), Exact(2)));
}

// Midpoint displacement from one seed texel. Sizes 32, 16, 8, 4 and 2 visit 341 squares with three
// draws each, and those 1023 texels plus the seed fill the texture. A square reads only texels set
// at coarser sizes, but the loop and statement order decides which draw each texel gets, so it
// must not change.
void Plasma(Atlas& atlas, int t, runtime::RandomSequence& random) {
  auto texel = [&](int i, int j) -> std::int16_t& { return atlas[TexelIndex(i, j, t)]; };
  std::int16_t amp = 64;
  texel(0, 0) = 32;
  for (int size = 32; size > 1; size /= 2) {
    const int half = size / 2;
    for (int i = 0; i <= 31; i += size) {
      for (int j = 0; j <= 31; j += size) {
        // Wrapping makes the texture tile without a seam. At size 32 the far corner is the near
        // one, so the first midpoints are displaced from the seed alone.
        const int farI = (i + size) & 31;
        const int farJ = (j + size) & 31;
        const int midI = (i + half) & 31;
        const int midJ = (j + half) & 31;
        texel(midI, j) = Displace(texel(i, j), texel(farI, j), amp, random);
        texel(i, midJ) = Displace(texel(i, farJ), texel(i, j), amp, random);
        texel(midI, midJ) = Displace(texel(farI, farJ), texel(i, j), amp, random);
      }
    }
    amp = runtime::RoundToInt16(runtime::Divide(Exact(amp), Exact(2)));
  }
}

}  // namespace

Maze BuiltInMaze() {
  return {7, 8, 7,  8,  7, 8,  7,  8,  7, 8,  //
          7, 0, 0,  0,  0, 0,  0,  0,  0, 8,  //
          8, 0, 9,  1,  0, 2,  10, 2,  0, 7,  //
          7, 0, 1,  9,  0, 0,  0,  10, 0, 8,  //
          8, 0, 0,  0,  0, 0,  0,  0,  0, 7,  //
          7, 0, 3,  11, 3, 11, 0,  0,  0, 8,  //
          8, 0, 11, 0,  0, 3,  0,  0,  0, 7,  //
          7, 0, 3,  0,  0, 11, 0,  0,  0, 8,  //
          8, 0, 0,  0,  0, 0,  0,  0,  0, 7,  //
          8, 7, 8,  7,  8, 7,  8,  7,  8, 8};
}

Atlas MakeAtlas() {
  Atlas atlas{};
  for (int i = 0; i < kTexels; ++i) {
    for (int j = 0; j < kTexels; ++j) {
      atlas[TexelIndex(i, j, 0)] = Int16(i ^ j);
      const std::int16_t a = Int16(i - 16);
      const std::int16_t b = Int16(j - 16);
      const std::int16_t q = Int16(a * a + b * b);
      const Real root = runtime::SquareRoot(Exact(q));
      atlas[TexelIndex(i, j, 1)] = runtime::RoundToInt16(root);
      // Uses the unrounded root. Beyond 16 texels from the centre the value is negative: the
      // corner (0, 0) gives 16 - 22.63, stored as -7.
      atlas[TexelIndex(i, j, 2)] = runtime::RoundToInt16(Exact(16) - root);
    }
  }
  // One sequence serves both plasmas: texture 4 continues with the draws after those of texture 3,
  // so the two calls cannot be swapped.
  runtime::RandomSequence random;
  Plasma(atlas, 3, random);
  Plasma(atlas, 4, random);
  return atlas;
}

// Only rows 0 to 99 are set, from -255.9 down to -25590; the rest stay 0 until RefillFloorRows
// writes rows 100 to 199.
RowTable SkyRowsOnly() {
  RowTable rows{};
  for (int r = 0; r < 100; ++r) {
    rows[static_cast<std::size_t>(r)] =
        StoreFloat32(runtime::Divide(Real{kSkyNumerator}, Exact(Int16(r - 100))));
  }
  return rows;
}

// Must run whenever bobHeight changes, before the frame is composed. Heights from MakeBobHeights
// are 0 to 64, so the numerator runs from 25600 down to 23552 and fits 16 bits; the divisor runs
// from 1 to 100.
void RefillFloorRows(RowTable& rows, std::int16_t bobHeight) {
  const std::int16_t numerator = Int16(25600 - 32 * bobHeight);
  const float numeratorReal = static_cast<float>(numerator);  // exact: |numerator| < 2^24
  for (int r = 100; r < 200; ++r) {
    rows[static_cast<std::size_t>(r)] =
        StoreFloat32(runtime::Divide(Real{numeratorReal}, Exact(Int16(r - 99))));
  }
}

BobHeights MakeBobHeights() {
  BobHeights heights{};
  for (int i = 0; i < kBobSteps; ++i) {
    // Sixteen steps make a full turn, and the absolute value makes that two bobs: step 0 gives 64,
    // step 2 gives 45, step 4 gives 0 and step 8 gives 64 again.
    const Real cosine = runtime::Cosine(Exact(Int16(i)) * Real{kBobAngle});
    heights[static_cast<std::size_t>(i)] =
        runtime::RoundToInt16(runtime::AbsoluteValue(cosine * Exact(64)));
  }
  return heights;
}

WalkModel::WalkModel()
    : maze_(BuiltInMaze()),
      atlas_(MakeAtlas()),
      rows_(SkyRowsOnly()),
      bobHeights_(MakeBobHeights()) {}

bool WalkModel::Pass(std::uint8_t portByte) {
  if (ReadKeys(portByte)) return false;
  // The requests outlive the pass, so a held walk key keeps moving the viewer on passes that read
  // a zero byte.
  if ((move_ | turn_) != 0) {
    MoveOnce();
    firstPass_ = 0;
    CastAll();
  }
  Compose();
  return true;
}

// True when Escape is down. A zero byte is no news: the requests stand.
bool WalkModel::ReadKeys(std::uint8_t portByte) {
  if (portByte == 0) return false;
  // The low seven bits pick the entry and a clear top bit means pressed: 0x48 sets entry 72, 0xC8
  // clears it.
  keysDown_[portByte & 127u] = (portByte & 0x80u) == 0 ? 1 : 0;
  if (keysDown_[kEscapeEntry] != 0) return true;
  turn_ = Int16(keysDown_[kRightEntry] - keysDown_[kLeftEntry]);
  // Turn entries are cleared once read, so a turn ends at the next nonzero byte unless that byte
  // presses the key again. The walk entries stay set until their release byte.
  keysDown_[kRightEntry] = 0;
  keysDown_[kLeftEntry] = 0;
  // firstPass_ adds 1 until a pass has moved or turned, so the first cast needs no walk key. A
  // first press of entry 72 gives 0 - 1 + 1 = 0 and leaves it set.
  move_ = Int16(keysDown_[kDownEntry] - keysDown_[kUpEntry] + firstPass_);
  return false;
}

// The order matters: the steps follow the new angle, and y is tested from the x just accepted.
void WalkModel::MoveOnce() {
  Pose& p = pose_;
  p.angle = StoreFloat32(Exact(turn_) * Real{kTenth} + Real{p.angle});
  const float stepX = StoreFloat32((Exact(move_) * runtime::Cosine(p.angle)) * Real{kTwentieth});
  const float stepY = StoreFloat32((Exact(move_) * runtime::Sine(p.angle)) * Real{kTwentieth});
  p.bobPhase = Int16(p.bobPhase + move_);
  // The mask also brings a negative phase into the table: -1 becomes 15.
  p.bobHeight = bobHeights_[static_cast<std::size_t>(p.bobPhase & 15)];
  RefillFloorRows(rows_, p.bobHeight);

  const Real near = kMinusTwentieth;
  const Real far = kTwentieth;
  // Tests a box of 0.05 around the point two steps ahead but advances one step, which keeps the
  // viewer off the walls. With stepX -0.05 and a wall at x = 9, a viewer at 8.82 probes up to 8.97
  // and moves to 8.87; the next probe reaches 9.02 and is refused.
  const Real aheadX = (Real{p.x} - stepX) - stepX;
  const bool freeX =
      OpenAt(maze_, aheadX + near, p.y + near) && OpenAt(maze_, aheadX + far, p.y + near) &&
      OpenAt(maze_, aheadX + near, p.y + far) && OpenAt(maze_, aheadX + far, p.y + far);
  if (freeX) {
    // Position, floor offset and cell fraction change together or not at all, so the cast and the
    // floor agree on where the viewer is.
    p.x = StoreFloat32(Real{p.x} - stepX);
    p.floorOffsetX = StoreFloat32(Real{p.x} * Real{kTexelsPerCell});
    p.fracX = StoreFloat32((Real{p.x} - runtime::FloorReal(p.x)) * Real{kUnitsPerCell});
  }
  const Real aheadY = (Real{p.y} - stepY) - stepY;
  const bool freeY =
      OpenAt(maze_, p.x + near, aheadY + near) && OpenAt(maze_, p.x + near, aheadY + far) &&
      OpenAt(maze_, p.x + far, aheadY + near) && OpenAt(maze_, p.x + far, aheadY + far);
  if (freeY) {
    p.y = StoreFloat32(Real{p.y} - stepY);
    p.floorOffsetY = StoreFloat32(Real{p.y} * Real{kTexelsPerCell});
    p.fracY = StoreFloat32((Real{p.y} - runtime::FloorReal(p.y)) * Real{kUnitsPerCell});
  }
  coverage_.blockedX += freeX ? 0 : 1;
  coverage_.blockedY += freeY ? 0 : 1;
  coverage_.slides += freeX != freeY ? 1 : 0;
}

namespace {

// The first boundary distance and the distance between boundaries along one axis of a ray.
// A component too small to cross a boundary gets a distance no real crossing can beat and
// leaves the step as an earlier column set it.
void SetUpAxis(float component, float frac, float& distance, float& step, Coverage& coverage) {
  // Distances come out positive either way. With frac 512, a component of -0.05 reaches the
  // boundary behind at 10240 and one of 0.05 the boundary ahead at 1536 / 0.05 = 30720; the step
  // is 40960 for both.
  if (component < kMinusTiny) {
    distance = StoreFloat32(runtime::Divide(-Real{frac}, Real{component}));
    step = StoreFloat32(runtime::Divide(Real{kMinusUnitsPerCell}, Real{component}));
  } else if (component > kTiny) {
    distance = StoreFloat32(runtime::Divide(Real{kUnitsPerCell} - Real{frac}, Real{component}));
    step = StoreFloat32(runtime::Divide(Real{kUnitsPerCell}, Real{component}));
  } else {
    distance = kNoCrossing;
    ++coverage.nearZeroComponents;
    if (component == 0.0f) ++coverage.exactZeroComponents;
  }
  if (distance == 0.0f) ++coverage.zeroFirstDistances;
}

}  // namespace

void WalkModel::CastAll() {
  const Pose& p = pose_;
  const Real cosine = runtime::Cosine(p.angle);
  const Real sine = runtime::Sine(p.angle);
  // The spread is the view direction turned a quarter circle, a 160th per column. Column 160 looks
  // straight ahead and column 0 lies 45 degrees to one side: at angle 0 its ray is (0.05, -0.05).
  const float baseX = StoreFloat32(cosine * Real{kTwentieth});
  const float spreadX =
      StoreFloat32(runtime::Divide(sine * Real{kTwentieth}, Real{kSpreadDivisor}));
  const float spreadY =
      StoreFloat32(runtime::Divide(cosine * Real{kTwentieth}, Real{kSpreadDivisor}));
  const float baseY = StoreFloat32(sine * Real{kTwentieth});

  // Declared outside the loop because SetUpAxis may leave a step untouched; the columns must
  // therefore be cast in ascending order.
  float stepX = 0.0f;
  float stepY = 0.0f;
  for (int col = 0; col < kWidth; ++col) {
    Column& out = columns_[static_cast<std::size_t>(col)];
    const Real offset = Exact(Int16(col - 160));
    const float rx = StoreFloat32(Real{baseX} - offset * Real{spreadX});
    const float ry = StoreFloat32(offset * Real{spreadY} + Real{baseY});
    out.rayX = rx;
    out.rayY = ry;

    float distX = 0.0f;
    float distY = 0.0f;
    SetUpAxis(rx, p.fracX, distX, stepX, coverage_);
    SetUpAxis(ry, p.fracY, distY, stepY, coverage_);
    const int directionX = runtime::RoundToInt16(runtime::SignOf(rx));
    const int directionY = runtime::RoundToInt16(runtime::SignOf(ry));
    int cellX = runtime::RoundToInt16(runtime::FloorReal(p.x));
    int cellY = runtime::RoundToInt16(runtime::FloorReal(p.y));

    float hitDistance = 0.0f;
    std::int16_t code = 0;
    // Steps to the nearer boundary until a cell is solid. A distance grows only after an open
    // cell, so the one kept belongs to the face that was hit. The maze's solid border ends the
    // walk.
    while (code == 0) {
      if (distX < distY) {
        cellX += directionX;
        code = CellAt(maze_, cellX, cellY);
        if (code != 0)
          hitDistance = distX;
        else
          distX = StoreFloat32(Real{distX} + Real{stepX});
      } else {
        // The strict comparison sends ties here, which decides the cell entered when a ray meets a
        // corner.
        if (distX == distY) ++coverage_.tiedSteps;
        cellY += directionY;
        code = CellAt(maze_, cellX, cellY);
        if (code != 0)
          hitDistance = distY;
        else
          distY = StoreFloat32(Real{distY} + Real{stepY});
      }
    }
    // From (1.5, 1.5) at angle 0 the centre ray meets x = 9 at distance 307200, so this is 1/150.
    // With bobHeight 0 the wall then runs from 99 - 5 = 94 to 5 + 102 = 107.
    const float invDepth = StoreFloat32(runtime::Divide(Real{kUnitsPerCell}, Real{hitDistance}));

    out.wallTexture = runtime::RemainderInt16(code, 5);
    const std::int16_t above = Int16(p.bobHeight + kEyeDistance);
    const std::int16_t below = Int16(kEyeDistance - p.bobHeight);
    out.wallTop = runtime::RoundToInt16(Real{kAboveHorizon} -
                                        runtime::FloorReal(Exact(above) * Real{invDepth}));
    out.wallBottom = runtime::RoundToInt16(runtime::FloorReal(Exact(below) * Real{invDepth}) +
                                           Real{kBelowHorizon});
    // This is the hit point's x plus its y. One of them is a whole number on a wall face, so the
    // fraction is the place along the face whichever axis was hit: 3 + 0.05 x 150 = 10.5 gives
    // texel 336 & 31 = 16.
    const Real alongFace =
        (Real{p.x} + Real{p.y}) + runtime::Divide(Real{rx} + Real{ry}, Real{invDepth});
    out.texU = Int16(runtime::RoundToInt32(alongFace * Real{kTexelsPerCell}) & 31);
    if (out.wallTop < 0) ++coverage_.steepWalls;
  }
}

void WalkModel::Compose() {
  const int plasma = 4;
  for (int col = 0; col < kWidth; ++col) {
    const Column& c = columns_[static_cast<std::size_t>(col)];
    const std::int32_t span = Int16(c.wallBottom - c.wallTop);
    for (int r = 0; r < kHeight; ++r) {
      const Real d = rows_[static_cast<std::size_t>(r)];
      int value = 0;
      if (r < c.wallTop) {
        // No floor offset is added, so the sky shifts as the viewer turns but not as he walks.
        const int i = runtime::RoundToInt32(Real{c.rayX} * d) & 31;
        const int j = runtime::RoundToInt32(Real{c.rayY} * d) & 31;
        value = atlas_[TexelIndex(i, j, plasma)] + 128;
      } else if (r < c.wallBottom) {
        // Multiplying first keeps the precision of the integer division, and counting from wallTop
        // handles walls that start above the screen: with wallTop -50 and span 300, screen row 0
        // shows texel row 1600 / 300 = 5. Here wallTop <= r < wallBottom, so span is not 0, even
        // for columns not yet cast.
        const std::int32_t row = (static_cast<std::int32_t>(r) - c.wallTop) * 32 / span;
        value = atlas_[TexelIndex(row, c.texU, c.wallTexture)];
      } else {
        const int i = runtime::RoundToInt32(Real{c.rayX} * d + Real{pose_.floorOffsetX}) & 31;
        const int j = runtime::RoundToInt32(Real{c.rayY} * d + Real{pose_.floorOffsetY}) & 31;
        value = atlas_[TexelIndex(i, j, plasma)] + 48;
      }
      // Keeps the low byte, so a texel of -7 is drawn as 249.
      frame_[static_cast<std::size_t>(r * kWidth + col)] = static_cast<std::uint8_t>(value & 0xFF);
    }
  }
}

}  // namespace reference
