// Per-row scale factors for sky and floor, and the head-bob eye heights.
#pragma once

#include <array>
#include <cstdint>

namespace world {

inline constexpr int kRowDistanceEntries = 201;  // rows 0 ... 199; entry 200 is never used
inline constexpr int kHorizonRow = 100;          // rows 0 ... 99 sky, 100 ... 199 floor
inline constexpr int kBobEntries = 16;

struct RowDistanceTable {
  std::array<float, kRowDistanceEntries> rows{};
};

struct BobTable {
  std::array<std::int16_t, kBobEntries> entries{};
};

// Step r (0 ... 99) of FillSkyRows: row r := 25590 / (r - 100).
void FillSkyRow(RowDistanceTable& table, std::int16_t r);
// Rows 100 ... 199 := (25600 - 32 bobHeight) / (r - 99).
void RebuildFloorRows(RowDistanceTable& table, std::int16_t bobHeight);
// Entry i := RoundToInt16(|cos(i x 0.392699) x 64|).
void BuildBobTable(BobTable& table);

}  // namespace world
