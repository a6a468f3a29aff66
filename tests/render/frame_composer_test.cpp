/*
 * Checks the pixels that render::ComposeFrame leaves in display memory against values worked out
 * by hand or by a plain formula. A test sets the fixture's column buffers, row distances and
 * viewer, calls Compose, then reads pixels back through Pixel. The atlas starts with values 0 to
 * 63, so a wall pixel is its texel unchanged, a floor pixel is a texel of texture 4 plus 48, and a
 * sky pixel is one plus 128.
 */
#include "render/private/frame_composer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>

#include "pc/machine.h"
#include "runtime/run_time.h"
#include "tests/support/fake_host.h"
#include "world/lookup_tables.h"
#include "world/texture_atlas.h"

namespace {

constexpr int kSkyTexture = 4;

// Every texel of the atlas tells where it came from: i + 32 j, plus a step per texture, taken
// modulo 64 so that texture 4's texel (0, 0) is the 32 of the built atlas.
world::TextureAtlas TellingAtlas() {
  world::TextureAtlas atlas;
  for (int t = 0; t < world::kTextureCount; ++t) {
    for (int j = 0; j < world::kTextureSize; ++j) {
      for (int i = 0; i < world::kTextureSize; ++i) {
        // A step in i changes the value by 1 and a step in j by 7, so a neighbouring texel shows
        // as a wrong pixel. The mask caps values at 63, which keeps the sky's sum within a byte
        // (at most 191). Texel (10, 9) of texture 1 is 10 + 63 + 32 - 39 = 66, stored as 2.
        atlas.Texel(i, j, t) = static_cast<std::int16_t>((i + 7 * j + 32 + 13 * (t - 4)) & 63);
      }
    }
  }
  return atlas;
}

class FrameComposerTest : public ::testing::Test {
 protected:
  FrameComposerTest() : session_(machine_, host_, {}) {}

  // Pixel reads the display segment, but the byte segment is pointed elsewhere first, so the tests
  // pass only if ComposeFrame does not rely on its caller to select the display.
  void Compose() {
    rt_.SetByteSegment(pc::kBiosDataSegment);  // as the keyboard poll leaves it
    render::ComposeFrame(rt_, viewer_, buffers_, rows_, atlas_);
  }
  std::uint8_t Pixel(int col, int row) {
    return machine_.Peek(pc::kDisplaySegment,
                         static_cast<std::uint16_t>(row * pc::kScreenWidth + col));
  }
  void SetColumn(std::size_t col, std::int16_t wallTop, std::int16_t wallBottom, std::int16_t texU,
                 std::int16_t wallTexture) {
    buffers_.wallTop[col] = wallTop;
    buffers_.wallBottom[col] = wallBottom;
    buffers_.texU[col] = texU;
    buffers_.wallTexture[col] = wallTexture;
  }

  // Declaration order matters: host_ takes machine_, session_ takes both, and rt_ refers to what
  // session_ provides.
  pc::Machine machine_;
  testing_support::FakeHost host_{machine_};
  runtime::Session session_;
  runtime::RunTime& rt_ = session_.Services();
  motion::Viewer viewer_;
  render::ColumnBuffers buffers_;
  world::RowDistanceTable rows_;
  world::TextureAtlas atlas_ = TellingAtlas();
};

// With wallTop and wallBottom both 0, no row is sky or wall, so even the rows above the horizon
// are floor. Zero rays cancel the -300 distances and leave texel (0, 0): 32 + 48 = 80.
TEST_F(FrameComposerTest, ZeroBuffersGiveOneFloorColourEverywhere) {
  for (int r = 0; r < world::kHorizonRow; ++r) rows_.rows[static_cast<std::size_t>(r)] = -300.0f;
  ASSERT_EQ(atlas_.Texel(0, 0, kSkyTexture), 32);
  Compose();
  for (int row = 0; row < pc::kScreenHeight; ++row) {
    for (int col = 0; col < pc::kScreenWidth; ++col) {
      ASSERT_EQ(Pixel(col, row), 80) << "pixel (" << col << ", " << row << ")";
    }
  }
}

struct WallCase {
  const char* name;
  std::int16_t wallTop;
  std::int16_t wallBottom;
  int row;
  int texV;
};

// GoogleTest finds this overload by argument type and prints the case's name in place of its raw
// bytes.
void PrintTo(const WallCase& wall, std::ostream* out) {
  *out << wall.name;
}

class WallRowTest : public FrameComposerTest, public ::testing::WithParamInterface<WallCase> {};

TEST_P(WallRowTest, TexelRowIsProportionalToThePlaceInTheSpan) {
  const WallCase& wall = GetParam();
  SetColumn(5, wall.wallTop, wall.wallBottom, 9, 1);
  Compose();
  EXPECT_EQ(Pixel(5, wall.row), atlas_.Texel(wall.texV, 9, 1));
}

// The expected texel row is (row - wallTop) x 32 / span, truncated. The close wall spans 2355
// rows, so row 199 gives 1321 x 32 / 2355 = 17.95, which must become 17, not 18.
INSTANTIATE_TEST_SUITE_P(
    Table, WallRowTest,
    ::testing::Values(WallCase{"SpanThreeFirstRow", 99, 102, 99, 0},
                      WallCase{"SpanThreeMiddleRow", 99, 102, 100, 10},
                      WallCase{"SpanThreeLastRow", 99, 102, 101, 21},
                      // (199 + 1000) x 32 = 38368 needs more than 16 bits
                      WallCase{"FarAboveTheScreenLastRow", -1000, 1201, 199, 17},
                      WallCase{"FarAboveTheScreenFirstRow", -1000, 1201, 0, 14},
                      WallCase{"CloseWallNearTheTop", -1122, 1233, 199, 17}),
    [](const ::testing::TestParamInfo<WallCase>& testInfo) {
      return std::string(testInfo.param.name);
    });

// The texel row of every wall pixel, for spans from 1 row to far beyond the screen, against the
// formula taken row by row.
TEST_F(FrameComposerTest, EveryWallRowTakesItsProportionalTexelRow) {
  for (int batch = 0; batch < 4; ++batch) {
    for (int col = 0; col < pc::kScreenWidth; ++col) {
      // The index runs on across batches, to 1279, so each batch gets different spans. wallTop
      // stays within -1122 to 99 and wallBottom within 100 to 1233, so the span is at least 1 and
      // the division below never meets zero.
      const int index = batch * pc::kScreenWidth + col;
      // Every third column starts at row 99 and every fifth ends by row 102: spans of 1 to 3.
      const int wallTop = index % 3 == 0 ? 99 : 99 - (index * 7) % 1222;
      const int wallBottom = index % 5 == 0 ? 100 + index % 3 : 102 + (index * 13) % 1132;
      SetColumn(static_cast<std::size_t>(col), static_cast<std::int16_t>(wallTop),
                static_cast<std::int16_t>(wallBottom), static_cast<std::int16_t>(col % 32),
                static_cast<std::int16_t>(col % 5));
    }
    Compose();
    for (int col = 0; col < pc::kScreenWidth; ++col) {
      const auto c = static_cast<std::size_t>(col);
      const std::int32_t span = buffers_.wallBottom[c] - buffers_.wallTop[c];
      // Only the visible part of the wall is checked, but texV still counts from the unclipped
      // wallTop.
      for (int row = std::max<int>(0, buffers_.wallTop[c]);
           row < std::min<int>(pc::kScreenHeight, buffers_.wallBottom[c]); ++row) {
        const std::int32_t texV = ((row - buffers_.wallTop[c]) * 32) / span;
        ASSERT_EQ(Pixel(col, row), static_cast<std::uint8_t>(atlas_.Texel(texV, buffers_.texU[c],
                                                                          buffers_.wallTexture[c])))
            << "column " << col << " row " << row << " wallTop " << buffers_.wallTop[c]
            << " wallBottom " << buffers_.wallBottom[c];
      }
    }
  }
}

// The wall covers wallTop up to but not including wallBottom. Column 2 spans 12 rows from -5, so
// row 0 is already 5 rows in and shows texel row 160 / 12 = 13.
TEST_F(FrameComposerTest, SpanBoundsDecideSkyWallAndFloor) {
  for (int r = 0; r < world::kHorizonRow; ++r) rows_.rows[static_cast<std::size_t>(r)] = -64.0f;
  buffers_.rayX[0] = buffers_.rayX[1] = buffers_.rayX[2] = 0.0f;
  SetColumn(0, 0, 150, 3, 2);   // wallTop 0: no sky
  SetColumn(1, 50, 200, 3, 2);  // wallBottom 200: no floor
  SetColumn(2, -5, 7, 3, 2);    // a wall above row 0 down to row 6, then floor
  Compose();
  const std::uint8_t floor = static_cast<std::uint8_t>(atlas_.Texel(0, 0, kSkyTexture) + 48);
  const std::uint8_t sky = static_cast<std::uint8_t>(atlas_.Texel(0, 0, kSkyTexture) + 128);
  EXPECT_EQ(Pixel(0, 0), atlas_.Texel(0, 3, 2));
  EXPECT_EQ(Pixel(0, 149), atlas_.Texel(31, 3, 2));
  EXPECT_EQ(Pixel(0, 150), floor);
  EXPECT_EQ(Pixel(1, 49), sky);
  EXPECT_EQ(Pixel(1, 50), atlas_.Texel(0, 3, 2));
  EXPECT_EQ(Pixel(1, 199), atlas_.Texel(31, 3, 2));
  EXPECT_EQ(Pixel(2, 0), atlas_.Texel((5 * 32) / 12, 3, 2));
  EXPECT_EQ(Pixel(2, 7), floor);
}

// The low byte of -7 is 256 - 7 = 249.
TEST_F(FrameComposerTest, NegativeTexelIsWrittenAsItsLowByte) {
  atlas_.Texel(0, 4, 2) = -7;
  SetColumn(0, 0, 200, 4, 2);
  Compose();
  EXPECT_EQ(Pixel(0, 0), 249);
}

struct SampleCase {
  const char* name;
  bool sky;
  float rx;
  float ry;
  float d;
  float floorOffsetX;
  float floorOffsetY;
  int i;
  int j;
};

void PrintTo(const SampleCase& sample, std::ostream* out) {
  *out << sample.name;
}

class SkyAndFloorSampleTest : public FrameComposerTest,
                              public ::testing::WithParamInterface<SampleCase> {};

// Column 3 is all sky or all floor, with the sample's d in every row.
TEST_P(SkyAndFloorSampleTest, TexelComesFromTheRoundedScaledRay) {
  const SampleCase& sample = GetParam();
  rows_.rows.fill(sample.d);
  buffers_.rayX[3] = sample.rx;
  buffers_.rayY[3] = sample.ry;
  // For sky, wallTop 200 lies below the last row while wallBottom is 0, so every row is both above
  // the wall's top and past its bottom, and sky must win. For floor, both bounds are 0.
  SetColumn(3, sample.sky ? 200 : 0, 0, 0, 0);
  viewer_.floorOffsetX = sample.floorOffsetX;
  viewer_.floorOffsetY = sample.floorOffsetY;
  Compose();
  const int expected = atlas_.Texel(sample.i, sample.j, kSkyTexture) + (sample.sky ? 128 : 48);
  EXPECT_EQ(Pixel(3, 0), expected);
  EXPECT_EQ(Pixel(3, 199), expected);
}

// Their product is 0.5 - 2^-47. Added to 257 it falls just short of a tie, by less than a double
// can hold at that size.
constexpr float kJustAboveOne = 0x1.000002p+0f;   // 1 + 2^-23
constexpr float kJustBelowHalf = 0x1.fffffcp-2f;  // 0.5 - 2^-24

// An index is ray x d, plus the offset for floor, rounded to nearest with ties to even, then
// wrapped to 0 to 31. 0.25 x 10 + 1 = 3.5 gives 4, whereas rounding the product first would give 2
// + 1 = 3. -0.5 x 5 = -2.5 rounds to -2 and wraps to 30.
INSTANTIATE_TEST_SUITE_P(
    Table, SkyAndFloorSampleTest,
    ::testing::Values(
        SampleCase{"SkyMinusOneWrapsTo31", true, 0.00390625f, 0.0f, -256.0f, 0, 0, 31, 0},
        SampleCase{"SkyFirstIndexFromRayX", true, -0.0078125f, 0.03125f, -256.0f, 0, 0, 2, 24},
        SampleCase{"FloorOffsetMinusOneWrapsTo31", false, 0.0f, 0.0f, 100.0f, -1.0f, 33.0f, 31, 1},
        SampleCase{"FloorAddsOffsetsAfterTheProducts", false, 0.25f, -0.5f, 10.0f, 1.0f, 2.0f, 4,
                   29},
        SampleCase{"HalfRoundsToEvenDown", false, 0.5f, 0.0f, 5.0f, 0, 0, 2, 0},
        SampleCase{"HalfRoundsToEvenUp", false, 0.5f, 0.0f, 7.0f, 0, 0, 4, 0},
        SampleCase{"NegativeHalfRoundsToEven", false, -0.5f, 0.0f, 5.0f, 0, 0, 30, 0},
        // 2.5 + 2^-24 exactly: a float32 sum would round it to 2.5 and then to 2
        SampleCase{"SumKeptBeyondFloat32", false, kJustAboveOne, 0.0f, 0.5f, 2.0f, 0, 3, 0},
        // 257.5 - 2^-47 exactly: a double sum would round it to 257.5 and then to 258
        SampleCase{"SumKeptBeyondDouble", false, kJustAboveOne, 0.0f, kJustBelowHalf, 257.0f, 0,
                   257 & 31, 0}),
    [](const ::testing::TestParamInfo<SampleCase>& testInfo) {
      return std::string(testInfo.param.name);
    });

}  // namespace
