// The random inputs of the fast path's tests, one generator for all of them: viewers where the
// cast's guards are likeliest to fire, frames where the composition's are, and key walks for
// whole runs. Each sequence follows from its seed alone, so a failure is reproduced by its
// seed and case number.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

#include "motion/viewer.h"
#include "render/column_buffers.h"
#include "runtime/numeric.h"
#include "world/lookup_tables.h"
#include "world/texture_atlas.h"
#include "world/world_map.h"

namespace random_inputs {

using runtime::Real;

class Source {
 public:
  explicit Source(std::uint32_t seed) : random_(seed) {}

  int Below(int bound) { return static_cast<int>(random_() % static_cast<std::uint32_t>(bound)); }
  int Between(int low, int high) { return low + Below(high - low + 1); }
  float Uniform(float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random_);
  }

 private:
  std::mt19937 random_;
};

// --- Viewers, for the cast -------------------------------------------------------------------

inline constexpr float kClearance = 0.05f;

// On a cell boundary, a clearance away from one, a step or two of float32 beside either, or
// anywhere in the open part of the map.
inline float CoordinateNearABoundary(Source& source) {
  const float boundary = static_cast<float>(source.Between(1, 9));
  switch (source.Below(5)) {
    case 0:
      return boundary;
    case 1:
      return source.Below(2) == 0 ? boundary + kClearance : boundary - kClearance;
    case 2: {
      float value = boundary;
      for (int step = source.Between(1, 3); step > 0; --step) {
        value = std::nextafter(value, source.Below(2) == 0 ? 0.0f : 10.0f);
      }
      return value;
    }
    case 3:
      return std::nextafter(boundary + (source.Below(2) == 0 ? kClearance : -kClearance),
                            source.Below(2) == 0 ? 0.0f : 10.0f);
    default:
      return source.Uniform(1.0f, 9.0f);
  }
}

// Along an axis give or take a few float32 steps (components of zero or tiny), the angles
// that turning by 0.1 reaches, or any angle.
inline float AngleNearAnAxis(Source& source) {
  constexpr float kQuarterTurn = 1.57079632679f;
  switch (source.Below(3)) {
    case 0: {
      float angle = kQuarterTurn * static_cast<float>(source.Between(-8, 8));
      for (int step = source.Between(0, 3); step > 0; --step) angle = std::nextafter(angle, 100.0f);
      return angle;
    }
    case 1: {
      float angle = 0.0f;
      for (int turn = source.Between(0, 200); turn > 0; --turn) {
        angle = runtime::StoreFloat32(Real(runtime::Float32FromBits(0x3DCCCCCD)) + Real(angle));
      }
      return angle;
    }
    default:
      return source.Uniform(-30.0f, 30.0f);
  }
}

inline float FractionOf(float coordinate) {
  return runtime::StoreFloat32((Real(coordinate) - runtime::FloorReal(coordinate)) * 2048);
}

// The motion's own rule: every corner of the square of half-side 0.05 lies in an open cell.
inline bool Clear(const world::WorldMap& map, float x, float y) {
  for (const float dx : {-kClearance, kClearance}) {
    for (const float dy : {-kClearance, kClearance}) {
      if (!motion::CellOpenAt(map, Real(x) + Real(dx), Real(y) + Real(dy))) return false;
    }
  }
  return true;
}

// A viewer the motion could leave, as close to walls and cell boundaries and as nearly along
// the axes as it lets one come (ray components of zero, tiny or +-0.0001), with eye heights
// of every size; its derived fields as a motion step sets them.
inline motion::Viewer ViewerNearWalls(Source& source, const world::WorldMap& map) {
  for (;;) {
    const float x = CoordinateNearABoundary(source);
    const float y = CoordinateNearABoundary(source);
    if (!Clear(map, x, y)) continue;
    motion::Viewer viewer;
    viewer.x = x;
    viewer.y = y;
    viewer.angle = AngleNearAnAxis(source);
    viewer.floorOffsetX = runtime::StoreFloat32(Real(x) * 32);
    viewer.floorOffsetY = runtime::StoreFloat32(Real(y) * 32);
    viewer.fracX = FractionOf(x);
    viewer.fracY = FractionOf(y);
    viewer.bobHeight = static_cast<std::int16_t>(source.Below(4) == 0 ? source.Between(-900, 900)
                                                                      : source.Between(0, 64));
    return viewer;
  }
}

// --- Frames, for the composition -------------------------------------------------------------

// One frame's inputs.
struct FrameInputs {
  motion::Viewer viewer;
  render::ColumnBuffers columns;
  world::RowDistanceTable rows;
};

// An atlas of random texels, negative ones included, so that every byte value shows.
inline world::TextureAtlas AtlasOfEveryByte(Source& source) {
  world::TextureAtlas atlas;
  for (std::int16_t& texel : atlas.texels) {
    texel = static_cast<std::int16_t>(source.Between(-300, 300));
  }
  return atlas;
}

// Wall ends from a cast's range, around the screen's edges, reversed and equal, spans of one
// to three rows, and spans of many thousand rows.
inline void WallOfAnySpan(Source& source, render::ColumnBuffers& columns, std::size_t col) {
  static constexpr std::int16_t kEdges[] = {-1, 0, 1, 98, 99, 100, 101, 102, 103, 199, 200, 201};
  std::int32_t top = 0;
  std::int32_t bottom = 0;
  switch (source.Below(5)) {
    case 0:  // as a cast gives them
      top = source.Between(-1122, 99);
      bottom = source.Between(102, 1233);
      break;
    case 1:
      top = kEdges[source.Below(std::size(kEdges))];
      bottom = kEdges[source.Below(std::size(kEdges))];
      break;
    case 2:
      top = source.Between(-5, 205);
      bottom = top + source.Between(-3, 3);
      break;
    case 3:
      top = source.Between(-16000, 300);
      bottom = top + source.Between(1, 32767);
      bottom = std::min(bottom, 32767);
      break;
    default:
      top = source.Between(-400, 600);
      bottom = source.Between(-400, 600);
  }
  columns.wallTop[col] = static_cast<std::int16_t>(top);
  columns.wallBottom[col] = static_cast<std::int16_t>(bottom);
  columns.texU[col] = static_cast<std::int16_t>(source.Below(32));
  columns.wallTexture[col] = static_cast<std::int16_t>(source.Below(5));
}

inline float RayComponentOfAnySize(Source& source) {
  switch (source.Below(7)) {
    case 6: {  // a few units of 2^-50 in the product: beside a half-integer offset, a sum that
               // float32 and double round onto the half-integer while extended does not
      const float magnitude = std::ldexp(source.Uniform(1.0f, 2.0f), -source.Between(45, 70));
      return source.Below(2) == 0 ? magnitude : -magnitude;
    }
    case 0:
      return 0.0f;
    case 1:
      return -0.0f;
    case 2:
      return source.Uniform(-1e-30f, 1e-30f);  // tiny, subnormal products included
    case 3:  // binary fractions: exact products, so that sums can be made exact half-integers
      return static_cast<float>(source.Between(-300, 300)) / 4096.0f;
    case 4:
      return source.Uniform(-60.0f, 60.0f);
    default:
      return source.Uniform(-0.0708f, 0.0708f);
  }
}

// Sky rows as the program fills them (or random), floor rows for a random eye height (or
// integers, which make exact products with binary-fraction rays).
inline world::RowDistanceTable RowDistances(Source& source) {
  world::RowDistanceTable rows;
  for (std::int16_t r = 0; r < world::kHorizonRow; ++r) world::FillSkyRow(rows, r);
  world::RebuildFloorRows(rows, static_cast<std::int16_t>(source.Between(-100, 100)));
  if (source.Below(3) == 0) {
    for (float& d : rows.rows) d = static_cast<float>(source.Between(-25600, 25600));
  }
  return rows;
}

// A floor offset that puts the sum of one pixel exactly on a half-integer (when the product
// is a binary fraction), next to one (when it is not), or a half-integer itself (for the
// tiny products).
inline float HalfwayOffset(Source& source, float ray, float d) {
  const double halfway = source.Between(-200, 200) + 0.5;
  if (source.Below(3) == 0) return static_cast<float>(halfway);
  return static_cast<float>(halfway - double(ray) * double(d));
}

// Walls of every sign and size, rays from zero to beyond the largest the fast path takes, and
// floor sums that land exactly on or next to half-integers.
inline FrameInputs AdversarialFrame(Source& source) {
  FrameInputs frame;
  frame.rows = RowDistances(source);
  for (std::size_t col = 0; col < render::kColumns; ++col) {
    WallOfAnySpan(source, frame.columns, col);
    frame.columns.rayX[col] = RayComponentOfAnySize(source);
    frame.columns.rayY[col] = RayComponentOfAnySize(source);
  }
  const auto col = static_cast<std::size_t>(source.Below(render::kColumns));
  const float d = frame.rows.rows[static_cast<std::size_t>(source.Between(100, 199))];
  frame.viewer.floorOffsetX = HalfwayOffset(source, frame.columns.rayX[col], d);
  frame.viewer.floorOffsetY = source.Below(2) == 0
                                  ? HalfwayOffset(source, frame.columns.rayY[col], d)
                                  : source.Uniform(-320.0f, 320.0f);
  return frame;
}

// --- Walks, for whole runs -------------------------------------------------------------------

// The byte that reaches the keyboard port before each of `passes` passes (0: none): keys held
// for a while, released, turns, steps back and quiet stretches.
inline std::vector<std::uint8_t> KeyWalk(Source& source, std::size_t passes) {
  constexpr std::uint8_t kUp = 0x48;
  constexpr std::uint8_t kDown = 0x50;
  constexpr std::uint8_t kLeft = 0x4B;
  constexpr std::uint8_t kRight = 0x4D;
  constexpr std::uint8_t kBreak = 0x80;
  static constexpr std::uint8_t kKeys[] = {kUp, kUp, kUp, kDown, kLeft, kRight};
  std::vector<std::uint8_t> bytes;
  while (bytes.size() < passes) {
    const std::uint8_t key = kKeys[source.Below(std::size(kKeys))];
    bytes.push_back(key);
    bytes.resize(bytes.size() + static_cast<std::size_t>(source.Below(50)), 0);
    bytes.push_back(static_cast<std::uint8_t>(key | kBreak));
    bytes.resize(bytes.size() + static_cast<std::size_t>(source.Below(8)), 0);
  }
  bytes.resize(passes);
  return bytes;
}

}  // namespace random_inputs
