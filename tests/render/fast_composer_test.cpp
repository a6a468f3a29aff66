// The fast composition against the reference on adversarial frames (random_inputs.h): walls of
// every sign and size, rays from zero to the largest the fast path takes, and floor sums that
// land exactly on or next to half-integers. Every byte of every frame must agree, for each
// vector unit's kernel and through the renderer on several threads.
#include "render/private/fast_composer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "pc/machine.h"
#include "render/private/frame_composer.h"
#include "render/private/frame_target.h"
#include "render/private/kernels.h"
#include "render/renderer.h"
#include "runtime/numeric.h"
#include "runtime/run_time.h"
#include "tests/render/random_inputs.h"
#include "tests/render/vector_units.h"
#include "tests/support/fake_host.h"
#include "tests/support/test_names.h"
#include "world/lookup_tables.h"
#include "world/texture_atlas.h"

namespace {

using Frame = std::vector<std::uint8_t>;
using random_inputs::FrameInputs;

class FastCompositionTest : public ::testing::Test {
 protected:
  FastCompositionTest() : session_(machine_, host_, {}) { session_.Start(); }

  Frame Display() {
    const std::uint8_t* display = machine_.SegmentBase(pc::kDisplaySegment);
    Frame frame(pc::kDisplayBytes);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = pc::Machine::LoadByte(display + i);
    return frame;
  }
  // Fills display memory with a byte no frame leaves everywhere, so a pixel left out shows.
  void Clear() {
    for (int i = 0; i < pc::kDisplayBytes; ++i) {
      machine_.Poke(pc::kDisplaySegment, static_cast<std::uint16_t>(i), 0xA5);
    }
  }
  Frame Reference(const FrameInputs& frame, const world::TextureAtlas& atlas) {
    Clear();
    render::ComposeFrame(rt_, frame.viewer, frame.columns, frame.rows, atlas);
    return Display();
  }
  // The composition kernel of `kernels`, the frame drawn in `bands` bands of rows times `blocks`
  // blocks of columns (whole groups of 8), block by block, each block's columns laid out on their
  // own.
  Frame Fast(const FrameInputs& frame, const render::TexelBytes& texels,
             const render::Kernels& kernels, int bands, int blocks = 1) {
    Clear();
    rt_.SetByteSegment(pc::kDisplaySegment);
    constexpr int kGroups = render::kColumns / 8;
    for (int block = 0; block < blocks; ++block) {
      const int firstColumn = 8 * (kGroups * block / blocks);
      const int endColumn = 8 * (kGroups * (block + 1) / blocks);
      render::PrepareColumns(frame.viewer, frame.columns, frame.rows, texels, columns_, firstColumn,
                             endColumn);
      for (int band = 0; band < bands; ++band) {
        kernels.composeBlock(render::FrameTarget::Display(rt_), columns_,
                             {.firstRow = band * pc::kScreenHeight / bands,
                              .endRow = (band + 1) * pc::kScreenHeight / bands,
                              .firstColumn = firstColumn,
                              .endColumn = endColumn});
      }
    }
    return Display();
  }

  pc::Machine machine_;
  testing_support::FakeHost host_{machine_};
  runtime::Session session_;
  runtime::RunTime& rt_ = session_.Services();
  render::ComposeColumns columns_{};
};

std::string FirstDifference(const Frame& fast, const Frame& reference) {
  const auto where = std::mismatch(fast.begin(), fast.end(), reference.begin());
  if (where.first == fast.end()) return "";
  const auto offset = where.first - fast.begin();
  return "column " + std::to_string(offset % pc::kScreenWidth) + ", row " +
         std::to_string(offset / pc::kScreenWidth) + ": fast " + std::to_string(*where.first) +
         ", reference " + std::to_string(*where.second);
}

// A composition kernel test runs once per vector unit, skipped where the unit is absent.
class FastCompositionKernelTest : public FastCompositionTest,
                                  public ::testing::WithParamInterface<render::VectorUnit> {
 protected:
  void SetUp() override { vector_units::SkipWithout(GetParam()); }
};

TEST_P(FastCompositionKernelTest, DrawsTheReferenceFrameOnAdversarialInputs) {
  const render::Kernels kernels = render::KernelsFor(GetParam());
  ASSERT_EQ(kernels.unit, GetParam());
  random_inputs::Source source(7);
  int framesChecked = 0;
  for (int frameNumber = 0; frameNumber < 150; ++frameNumber) {
    const world::TextureAtlas atlas = random_inputs::AtlasOfEveryByte(source);
    const render::TexelBytes texels = render::BuildTexelBytes(atlas);
    const FrameInputs frame = random_inputs::AdversarialFrame(source);
    if (!render::FastCompositionApplies(frame.viewer, frame.columns, frame.rows)) continue;
    ++framesChecked;
    const Frame reference = Reference(frame, atlas);
    const int bands = 1 + frameNumber % 7;
    const int blocks = 1 + frameNumber % 6;
    ASSERT_EQ(FirstDifference(Fast(frame, texels, kernels, bands, blocks), reference), "")
        << "frame " << frameNumber << ", " << bands << " bands, " << blocks << " blocks";
  }
  EXPECT_GT(framesChecked, 100) << "the generator should stay inside the fast path's range";
}

// Walls whose ends fall on, just before and just after the edges of eight-row tiles, with spans
// from one row to more than the screen, and the last texture column of the last texture in every
// other column: the texels at the ends of the wall tables (the last column of a group at texture
// row 31 is byte 255 of its group's strips) and rows where a whole group is wall.
random_inputs::FrameInputs WallsOnTileEdges(random_inputs::Source& source) {
  FrameInputs frame = random_inputs::AdversarialFrame(source);
  static constexpr int kSpans[] = {1, 7, 8, 9, 16, 31, 32, 33, 64, 150, 201, 4000};
  for (std::size_t col = 0; col < render::kColumns; ++col) {
    const int top = 8 * source.Between(-1, 25) + source.Between(-1, 1);
    const int span = kSpans[source.Below(std::size(kSpans))];
    frame.columns.wallTop[col] = static_cast<std::int16_t>(top);
    frame.columns.wallBottom[col] = static_cast<std::int16_t>(std::min(top + span, 32767));
    const bool last = col % 2 == 0;
    frame.columns.texU[col] = static_cast<std::int16_t>(last ? 31 : source.Below(32));
    frame.columns.wallTexture[col] = static_cast<std::int16_t>(last ? 4 : source.Below(5));
  }
  // Groups of one wall from top to bottom, so that every lane of their tiles is wall, but for
  // the first lane's few rows more, whose tiles are wall and floor.
  for (int group = 0; group < render::kColumns / 8; group += 3) {
    const int top = 8 * source.Between(0, 12) + source.Between(-1, 1);
    const int bottom = top + 8 * source.Between(1, 12) + source.Between(-1, 1);
    const int longer = source.Between(0, 9);
    for (int lane = 0; lane < 8; ++lane) {
      const auto col = static_cast<std::size_t>(8 * group + lane);
      frame.columns.wallTop[col] = static_cast<std::int16_t>(top);
      frame.columns.wallBottom[col] = static_cast<std::int16_t>(bottom + (lane == 0 ? longer : 0));
    }
  }
  return frame;
}

TEST_P(FastCompositionKernelTest, DrawsTheReferenceFrameWithWallsOnTileEdges) {
  const render::Kernels kernels = render::KernelsFor(GetParam());
  random_inputs::Source source(17);
  int framesChecked = 0;
  for (int frameNumber = 0; frameNumber < 60; ++frameNumber) {
    const world::TextureAtlas atlas = random_inputs::AtlasOfEveryByte(source);
    const render::TexelBytes texels = render::BuildTexelBytes(atlas);
    const FrameInputs frame = WallsOnTileEdges(source);
    if (!render::FastCompositionApplies(frame.viewer, frame.columns, frame.rows)) continue;
    ++framesChecked;
    const Frame reference = Reference(frame, atlas);
    const int bands = 1 + frameNumber % 9;
    ASSERT_EQ(FirstDifference(Fast(frame, texels, kernels, bands), reference), "")
        << "frame " << frameNumber << ", " << bands << " bands";
  }
  EXPECT_GT(framesChecked, 40);
}

// One block of a frame, of rows and columns that are not whole tiles: its pixels are the
// reference's and every pixel outside it is left as it was (a tile's rows past the block's end
// belong to another thread's block).
struct BlockCase {
  const char* name;
  render::FrameBlock block;
};

class FastCompositionBlockTest
    : public FastCompositionTest,
      public ::testing::WithParamInterface<std::tuple<render::VectorUnit, BlockCase>> {
 protected:
  void SetUp() override { vector_units::SkipWithout(std::get<0>(GetParam())); }
};

TEST_P(FastCompositionBlockTest, DrawsItsBlockAloneAsTheReferenceDoes) {
  const render::Kernels kernels = render::KernelsFor(std::get<0>(GetParam()));
  const render::FrameBlock block = std::get<1>(GetParam()).block;
  random_inputs::Source source(19);
  for (int frameNumber = 0; frameNumber < 12; ++frameNumber) {
    const world::TextureAtlas atlas = random_inputs::AtlasOfEveryByte(source);
    const render::TexelBytes texels = render::BuildTexelBytes(atlas);
    const FrameInputs frame =
        frameNumber % 2 == 0 ? random_inputs::AdversarialFrame(source) : WallsOnTileEdges(source);
    if (!render::FastCompositionApplies(frame.viewer, frame.columns, frame.rows)) continue;
    const Frame reference = Reference(frame, atlas);
    Clear();
    rt_.SetByteSegment(pc::kDisplaySegment);
    render::PrepareColumns(frame.viewer, frame.columns, frame.rows, texels, columns_,
                           block.firstColumn, block.endColumn);
    kernels.composeBlock(render::FrameTarget::Display(rt_), columns_, block);
    const Frame fast = Display();
    for (int offset = 0; offset < pc::kDisplayBytes; ++offset) {
      const int row = offset / pc::kScreenWidth;
      const int col = offset % pc::kScreenWidth;
      const bool inside = row >= block.firstRow && row < block.endRow && col >= block.firstColumn &&
                          col < block.endColumn;
      const auto at = static_cast<std::size_t>(offset);
      ASSERT_EQ(fast[at], inside ? reference[at] : 0xA5)
          << "frame " << frameNumber << ", column " << col << ", row " << row;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, FastCompositionBlockTest,
    ::testing::Combine(
        vector_units::kEveryUnit,
        ::testing::Values(
            BlockCase{"TopRowOfOneGroup",
                      {.firstRow = 0, .endRow = 1, .firstColumn = 0, .endColumn = 8}},
            BlockCase{"LastRowOfTheLastGroup",
                      {.firstRow = 199, .endRow = 200, .firstColumn = 312, .endColumn = 320}},
            BlockCase{"SevenRowsFromRowOne",
                      {.firstRow = 1, .endRow = 8, .firstColumn = 0, .endColumn = 320}},
            BlockCase{"ATileAndTwoRows",
                      {.firstRow = 3, .endRow = 13, .firstColumn = 8, .endColumn = 24}},
            BlockCase{"NineRowsToTheEnd",
                      {.firstRow = 191, .endRow = 200, .firstColumn = 40, .endColumn = 104}},
            BlockCase{"EveryRowOfFiveGroups",
                      {.firstRow = 0, .endRow = 200, .firstColumn = 272, .endColumn = 312}},
            BlockCase{"OddRowsAcrossTheHorizon",
                      {.firstRow = 95, .endRow = 106, .firstColumn = 104, .endColumn = 232}})),
    testing_support::NameEachCaseBy([](const std::tuple<render::VectorUnit, BlockCase>& c) {
      return vector_units::NameOf(std::get<0>(c)) + "_" + std::get<1>(c).name;
    }));

INSTANTIATE_TEST_SUITE_P(Units, FastCompositionKernelTest, vector_units::kEveryUnit,
                         testing_support::NameEachCaseBy(vector_units::NameOf));

// The program's own atlas, through the renderer on several threads: every frame is the
// reference's, and each frame the guard admits is drawn by the fast path (the others by the
// reference).
TEST_F(FastCompositionTest, RendererOnSeveralThreadsDrawsTheReferenceFrame) {
  world::TextureAtlas atlas;
  runtime::RandomSequence random;
  world::BuildTextureAtlas(atlas, random);
  random_inputs::Source source(11);
  for (const unsigned threads : {1u, 2u, 3u, 8u}) {
    render::Renderer renderer({.path = render::RenderPath::Fast, .threads = threads});
    renderer.Prepare(atlas);
    ASSERT_EQ(renderer.FastVectorUnit(), render::DetectVectorUnit());
    std::uint64_t admitted = 0;
    for (int frameNumber = 0; frameNumber < 20; ++frameNumber) {
      const FrameInputs frame = random_inputs::AdversarialFrame(source);
      if (render::FastCompositionApplies(frame.viewer, frame.columns, frame.rows)) ++admitted;
      const Frame reference = Reference(frame, atlas);
      Clear();
      renderer.Compose(rt_, frame.viewer, frame.columns, frame.rows, atlas);
      ASSERT_EQ(FirstDifference(Display(), reference), "")
          << threads << " threads, frame " << frameNumber;
    }
    EXPECT_GT(admitted, 10u) << threads << " threads";
    EXPECT_EQ(renderer.Counts().fastCompositions, admitted) << threads << " threads";
    EXPECT_EQ(renderer.Counts().referenceCompositions, 20 - admitted) << threads << " threads";
  }
}

// Inputs outside the fast steps' range go to the reference, which draws them (or faults).
TEST_F(FastCompositionTest, FramesOutsideTheFastRangeAreDrawnByTheReference) {
  world::TextureAtlas atlas;
  random_inputs::Source source(3);
  render::Renderer renderer({.path = render::RenderPath::Fast, .threads = 2});
  renderer.Prepare(atlas);
  FrameInputs frame = random_inputs::AdversarialFrame(source);
  frame.columns.rayX[17] = 1000.0f;  // 1000 x 25590: beyond 2^22, still an int32
  ASSERT_FALSE(render::FastCompositionApplies(frame.viewer, frame.columns, frame.rows));
  const Frame reference = Reference(frame, atlas);
  Clear();
  renderer.Compose(rt_, frame.viewer, frame.columns, frame.rows, atlas);
  EXPECT_EQ(FirstDifference(Display(), reference), "");
  EXPECT_EQ(renderer.Counts().referenceCompositions, 1u);
  EXPECT_EQ(renderer.Counts().fastCompositions, 0u);
}

TEST(TexelBytesTest, HoldEveryTexelAsTheByteItPutsOnTheScreen) {
  random_inputs::Source source(5);
  const world::TextureAtlas atlas = random_inputs::AtlasOfEveryByte(source);
  const render::TexelBytes texels = render::BuildTexelBytes(atlas);
  for (int t = 0; t < world::kTextureCount; ++t) {
    EXPECT_EQ(texels.bytes[static_cast<std::size_t>(t * 1024 + 37)],
              static_cast<std::uint8_t>(atlas.Texel(5, 1, t)));
  }
  EXPECT_EQ(texels.bytes[render::TexelBytes::kSkySection + 37],
            static_cast<std::uint8_t>(atlas.Texel(5, 1, 4) + 128));
  EXPECT_EQ(texels.bytes[render::TexelBytes::kFloorSection + 37],
            static_cast<std::uint8_t>(atlas.Texel(5, 1, 4) + 48));
}

// A host's window thread reads display memory while the threads of the fast path write it:
// every access is atomic, so this is well defined (and ThreadSanitizer finds no race).
TEST_F(FastCompositionTest, DisplayStaysReadableWhileThreadsCompose) {
  world::TextureAtlas atlas;
  random_inputs::Source source(13);
  render::Renderer renderer({.path = render::RenderPath::Fast, .threads = 3});
  renderer.Prepare(atlas);
  const FrameInputs frame = random_inputs::AdversarialFrame(source);
  ASSERT_TRUE(render::FastCompositionApplies(frame.viewer, frame.columns, frame.rows));
  std::atomic<bool> done{false};
  std::thread reader([&] {
    std::array<std::uint8_t, pc::kDisplayBytes> copy{};
    while (!done.load()) machine_.Display().CopyPixels(copy);
  });
  for (int pass = 0; pass < 20; ++pass) {
    renderer.Compose(rt_, frame.viewer, frame.columns, frame.rows, atlas);
  }
  done = true;
  reader.join();
  EXPECT_EQ(renderer.Counts().fastCompositions, 20u);
  EXPECT_EQ(FirstDifference(Display(), Reference(frame, atlas)), "");
}

}  // namespace
