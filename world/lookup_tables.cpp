/*
 * Fills row tables by dividing a numerator by the row's signed distance from the horizon, and a
 * small table of eye heights from a cosine. Sky rows are set one per call and ignore the eye
 * height; floor rows are recomputed together whenever a new bob height is given.
 */
#include "world/lookup_tables.h"

#include <cstddef>

#include "runtime/numeric.h"

namespace world {

namespace {

using runtime::Real;

constexpr float kSkyScale = 25590.0f;
constexpr std::int16_t kFloorScale = 25600;
constexpr std::int16_t kFloorScalePerBob = 32;
constexpr std::int16_t kLastRow = 199;
// 0.392699, just below pi / 8: sixteen steps make two full dips of the eye.
constexpr float kBobStep = runtime::Float32FromBits(0x3EC90FD8);
constexpr std::int16_t kBobAmplitude = 64;

float& Row(RowDistanceTable& table, std::int16_t r) {
  return table.rows[static_cast<std::size_t>(r)];
}

}  // namespace

void FillSkyRow(RowDistanceTable& table, std::int16_t r) {
  // Runs from -100 at row 0 to -1 at row 99, so sky entries are negative; row 100 would divide by
  // zero.
  const std::int16_t rowsAboveHorizon = runtime::Wrap16(r - kHorizonRow);
  Row(table, r) = runtime::StoreFloat32(runtime::Divide(Real(kSkyScale), Real(rowsAboveHorizon)));
}

void RebuildFloorRows(RowDistanceTable& table, std::int16_t bobHeight) {
  const std::int16_t scale = runtime::Wrap16(kFloorScale - kFloorScalePerBob * bobHeight);
  const float numerator = static_cast<float>(scale);  // exact: an int16 fits a float32
  for (std::int16_t r = kHorizonRow; r <= kLastRow; ++r) {
    // Counting from row 99 keeps the divisor at 1 or more. With bobHeight 64, row 100 gets 23552 /
    // 1 and row 199 gets 23552 / 100.
    const std::int16_t rowsBelowHorizon = runtime::Wrap16(r - (kHorizonRow - 1));
    Row(table, r) = runtime::StoreFloat32(runtime::Divide(Real(numerator), Real(rowsBelowHorizon)));
  }
}

void BuildBobTable(BobTable& table) {
  for (std::int16_t i = 0; i < kBobEntries; ++i) {
    // Entry 0 gives 64, entry 2 gives 45, entry 4 gives 0, and entry 8 is back at 64.
    const Real cosine = runtime::Cosine(Real(i) * Real(kBobStep));
    table.entries[static_cast<std::size_t>(i)] =
        runtime::RoundToInt16(runtime::AbsoluteValue(cosine * Real(kBobAmplitude)));
  }
}

}  // namespace world
