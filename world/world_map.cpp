#include "world/world_map.h"

#include <array>

#include "runtime/run_time.h"

namespace world {

namespace {

// The blanks are irregular on purpose: each first item has one on both sides, and rows 6 and 7
// carry items whose blank stands before the comma. The reader takes them all.
// clang-format off
constexpr std::array<std::string_view, kMapSize> kMapRows = {
    " 7 , 8, 7, 8, 7, 8, 7, 8, 7, 8",
    " 7 , 0, 0, 0, 0, 0, 0, 0, 0, 8",
    " 8 , 0, 9, 1, 0, 2,10, 2, 0, 7",
    " 7 , 0, 1, 9, 0, 0, 0,10, 0, 8",
    " 8 , 0, 0, 0, 0, 0, 0, 0, 0, 7",
    " 7 , 0, 3,11, 3,11, 0, 0, 0, 8",
    " 8 , 0,11, 0, 0 ,3, 0 ,0, 0, 7",
    " 7 , 0, 3, 0, 0,11, 0, 0 ,0, 8",
    " 8 , 0, 0, 0, 0, 0, 0, 0, 0, 7",
    " 8 , 7, 8, 7, 8, 7, 8, 7, 8, 8",
};
// clang-format on

}  // namespace

std::span<const std::string_view> MapRows() {
  return kMapRows;
}

void LoadWorldMapItem(runtime::RunTime& rt, WorldMap& map, std::int16_t i) {
  map.At(i % kMapSize, i / kMapSize) = rt.ReadMapItem();
}

}  // namespace world
