/*
 * Checks, by exact float comparison, the distance held for each screen row, and the table of bob
 * heights. A fixture fills the sky rows before each distance test; the tests then rebuild the
 * floor rows for chosen bob heights and read the table back. The bob table is built and compared
 * whole, without the fixture.
 */
#include "world/lookup_tables.h"

#include <gtest/gtest.h>

#include <array>

namespace {

struct RowCase {
  int row;
  float expected;
};

class RowDistanceTableTest : public testing::Test {
 protected:
  RowDistanceTableTest() {
    // Fills rows 0 to 99 only. The tests expect zero in rows 100 and 200 after this, so the table
    // has to start zeroed.
    for (std::int16_t r = 0; r < world::kHorizonRow; ++r) world::FillSkyRow(table_, r);
  }

  void ExpectRows(std::initializer_list<RowCase> cases) {
    for (const RowCase& c : cases)
      EXPECT_EQ(table_.rows[static_cast<std::size_t>(c.row)], c.expected) << "row " << c.row;
  }

  world::RowDistanceTable table_;
};

TEST_F(RowDistanceTableTest, SkyRowsAreTheNearestFloat32QuotientsAndAllNegative) {
  ExpectRows({{0, -255.9f}, {50, -511.8f}, {98, -12795.0f}, {99, -25590.0f}});
  for (int r = 0; r < world::kHorizonRow; ++r) {
    // Double precision rounds these quotients to the same float32 as the direct rounding.
    EXPECT_EQ(table_.rows[static_cast<std::size_t>(r)], static_cast<float>(25590.0 / (r - 100)))
        << "row " << r;
  }
  EXPECT_EQ(table_.rows[100], 0.0f);  // the floor rows wait for the first motion pass
}

TEST_F(RowDistanceTableTest, FloorRowsFollowTheBobHeight) {
  world::RebuildFloorRows(table_, 0);
  ExpectRows({{100, 25600.0f}, {101, 12800.0f}, {102, 8533.333f}, {199, 256.0f}});
  for (int r = 100; r < 200; ++r) {
    EXPECT_EQ(table_.rows[static_cast<std::size_t>(r)], static_cast<float>(25600.0 / (r - 99)))
        << "row " << r;
  }
  // The numerator falls by 32 for each unit of bob: 25600 - 32 * 64 = 23552, and row 199 divides
  // it by 100.
  world::RebuildFloorRows(table_, 64);
  ExpectRows({{100, 23552.0f}, {150, static_cast<float>(23552.0 / 51)}, {199, 235.52f}});
  // Going back to 0 must restore the first values, so a rebuild may not build on the rows it
  // replaces.
  world::RebuildFloorRows(table_, 0);
  ExpectRows({{100, 25600.0f}, {199, 256.0f}});
}

TEST_F(RowDistanceTableTest, RebuildingTheFloorLeavesTheSkyAndTheLastEntryAlone) {
  const world::RowDistanceTable skyOnly = table_;
  world::RebuildFloorRows(table_, 45);
  for (std::size_t r = 0; r < world::kHorizonRow; ++r) EXPECT_EQ(table_.rows[r], skyOnly.rows[r]);
  EXPECT_EQ(table_.rows[200], 0.0f);
  EXPECT_EQ(table_.rows[100], 24160.0f);
}

TEST(BobTableTest, HoldsTwoDipsOfTheEye) {
  world::BobTable table;
  world::BuildBobTable(table);
  // These match 64 * |cos(i * pi / 8)| as whole numbers: entry 3 is 24.49, hence 24.
  const std::array<std::int16_t, world::kBobEntries> expected = {64, 59, 45, 24, 0, 24, 45, 59,
                                                                 64, 59, 45, 24, 0, 24, 45, 59};
  EXPECT_EQ(table.entries, expected);
}

}  // namespace
