// The maze the program builds at start, written out here cell by cell so that the motion and
// casting tests do not depend on the map reader.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "world/lookup_tables.h"
#include "world/world_map.h"

namespace maze_fixture {

inline world::WorldMap BuiltInMaze() {
  static constexpr std::array<std::int16_t, 100> kCells = {
      7, 8, 7,  8,  7, 8,  7,  8,  7, 8,  //
      7, 0, 0,  0,  0, 0,  0,  0,  0, 8,  //
      8, 0, 9,  1,  0, 2,  10, 2,  0, 7,  //
      7, 0, 1,  9,  0, 0,  0,  10, 0, 8,  //
      8, 0, 0,  0,  0, 0,  0,  0,  0, 7,  //
      7, 0, 3,  11, 3, 11, 0,  0,  0, 8,  //
      8, 0, 11, 0,  0, 3,  0,  0,  0, 7,  //
      7, 0, 3,  0,  0, 11, 0,  0,  0, 8,  //
      8, 0, 0,  0,  0, 0,  0,  0,  0, 7,  //
      8, 7, 8,  7,  8, 7,  8,  7,  8, 8,
  };
  world::WorldMap map;
  for (std::size_t i = 0; i < kCells.size(); ++i) map.cells[i] = kCells[i];
  return map;
}

inline world::BobTable BuiltInBobTable() {
  world::BobTable table;
  table.entries = {64, 59, 45, 24, 0, 24, 45, 59, 64, 59, 45, 24, 0, 24, 45, 59};
  return table;
}

}  // namespace maze_fixture
