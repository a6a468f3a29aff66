/*
 * Loads the maze item by item from its rows through a session, then checks the finished map cell
 * by cell against a written-out copy, by how often each code occurs, and by flooding the open
 * cells from the start. The fixture loads a fresh map for each test, and no test changes it.
 */
#include "world/world_map.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <utility>
#include <vector>

#include "pc/machine.h"
#include "runtime/run_time.h"
#include "tests/support/fake_host.h"

namespace {

using world::kMapSize;

// The maze as the rows spell it, row y by row y.
constexpr std::array<std::array<int, kMapSize>, kMapSize> kExpectedMap = {{
    {7, 8, 7, 8, 7, 8, 7, 8, 7, 8},
    {7, 0, 0, 0, 0, 0, 0, 0, 0, 8},
    {8, 0, 9, 1, 0, 2, 10, 2, 0, 7},
    {7, 0, 1, 9, 0, 0, 0, 10, 0, 8},
    {8, 0, 0, 0, 0, 0, 0, 0, 0, 7},
    {7, 0, 3, 11, 3, 11, 0, 0, 0, 8},
    {8, 0, 11, 0, 0, 3, 0, 0, 0, 7},
    {7, 0, 3, 0, 0, 11, 0, 0, 0, 8},
    {8, 0, 0, 0, 0, 0, 0, 0, 0, 7},
    {8, 7, 8, 7, 8, 7, 8, 7, 8, 8},
}};

class WorldMapTest : public testing::Test {
 protected:
  WorldMapTest() : session_(machine_, host_, world::MapRows()) {
    for (std::int16_t i = 0; i < kMapSize * kMapSize; ++i) world::LoadWorldMapItem(rt_, map_, i);
  }

  pc::Machine machine_;
  testing_support::FakeHost host_{machine_};
  runtime::Session session_;
  runtime::RunTime& rt_ = session_.Services();
  world::WorldMap map_;
};

TEST_F(WorldMapTest, ItemIGoesToCellIRemTenIDivTen) {
  for (int y = 0; y < kMapSize; ++y) {
    for (int x = 0; x < kMapSize; ++x) {
      // The expected rows are indexed y first. Item 52 goes to (2, 5), which holds 3, while (5, 2)
      // holds 2, so swapped coordinates fail here.
      EXPECT_EQ(map_.At(x, y),
                kExpectedMap[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)])
          << "cell (" << x << ", " << y << ")";
    }
  }
}

TEST_F(WorldMapTest, CodesOccurAsOftenAsTheMazeNeeds) {
  std::map<int, int> counts;
  for (const world::CellCode code : map_.cells) ++counts[code];
  const std::map<int, int> expected = {{0, 48}, {1, 2}, {2, 2},  {3, 4}, {7, 17},
                                       {8, 19}, {9, 2}, {10, 2}, {11, 4}};
  // Comparing whole maps also fails on a code that is not listed. The counts add up to the 100
  // cells.
  EXPECT_EQ(counts, expected);
}

TEST_F(WorldMapTest, BorderIsSolidAndEveryOpenCellIsReachableFromTheStart) {
  for (int k = 0; k < kMapSize; ++k) {
    EXPECT_NE(map_.At(k, 0), 0);
    EXPECT_NE(map_.At(k, kMapSize - 1), 0);
    EXPECT_NE(map_.At(0, k), 0);
    EXPECT_NE(map_.At(kMapSize - 1, k), 0);
  }
  // Flood the open cells through shared sides from the start cell (1, 1).
  std::array<bool, kMapSize * kMapSize> reached{};
  std::vector<std::pair<int, int>> pending = {{1, 1}};
  int reachedCount = 0;
  while (!pending.empty()) {
    // This has to be a copy, since pop_back destroys the pair it is read from.
    const auto [x, y] = pending.back();
    pending.pop_back();
    // The bounds come first because the next line indexes the map and the flags with x and y.
    if (x < 0 || y < 0 || x >= kMapSize || y >= kMapSize) continue;
    if (map_.At(x, y) != 0 || reached[static_cast<std::size_t>(y * kMapSize + x)]) continue;
    reached[static_cast<std::size_t>(y * kMapSize + x)] = true;
    ++reachedCount;
    // Neighbours are pushed unchecked, perhaps more than once, and dropped when popped. Only a
    // newly reached cell pushes any, so the loop ends.
    pending.insert(pending.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
  }
  // The map holds 48 zeros, so reaching 48 cells means that no open cell is cut off.
  EXPECT_EQ(reachedCount, 48);
}

}  // namespace
