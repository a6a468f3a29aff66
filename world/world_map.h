// The maze: 10 x 10 cells read at start from the program's built-in rows.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <span>
#include <string_view>

namespace runtime {
class RunTime;
}

namespace world {

using CellCode = std::int16_t;  // 0 open; nonzero solid, walls show texture (code rem 5)

inline constexpr int kMapSize = 10;

struct WorldMap {
  std::array<CellCode, kMapSize * kMapSize> cells{};  // cell (x, y) at y * 10 + x

  // Unchecked, as the program reads its map: the outer ring is solid, so the cast and the
  // motion probes stop before they could leave the map. A debug build checks it.
  CellCode At(int x, int y) const {
    assert(Inside(x, y));
    return cells[static_cast<std::size_t>(y * kMapSize + x)];
  }
  CellCode& At(int x, int y) {
    assert(Inside(x, y));
    return cells[static_cast<std::size_t>(y * kMapSize + x)];
  }
  static constexpr bool Inside(int x, int y) {
    return x >= 0 && x < kMapSize && y >= 0 && y < kMapSize;
  }
};

// The ten built-in map rows, exactly as the program carries them.
std::span<const std::string_view> MapRows();

// Step i (0 ... 99) of LoadWorldMap: reads the next item into cell (i rem 10, i div 10).
void LoadWorldMapItem(runtime::RunTime& rt, WorldMap& map, std::int16_t i);

}  // namespace world
