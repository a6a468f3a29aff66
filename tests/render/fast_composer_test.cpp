// The fast composition against the reference on adversarial frames: walls of every sign and
// size, rays from zero to the largest the fast path takes, and floor sums that land exactly on
// or next to half-integers. Every byte of every frame must agree, on each vector unit and on
// several threads.
#include "render/fast_composer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pc/machine.h"
#include "render/frame_composer.h"
#include "render/kernels.h"
#include "render/renderer.h"
#include "runtime/numeric.h"
#include "runtime/run_time.h"
#include "tests/support/fake_host.h"
#include "world/lookup_tables.h"
#include "world/texture_atlas.h"

namespace {

using Frame = std::vector<std::uint8_t>;

// One frame's inputs.
struct FrameInputs {
  motion::Viewer viewer;
  render::ColumnBuffers columns;
  world::RowDistanceTable rows;
};

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : random_(seed) {}

  int Below(int bound) { return static_cast<int>(random_() % static_cast<std::uint32_t>(bound)); }
  int Between(int low, int high) { return low + Below(high - low + 1); }
  float Uniform(float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random_);
  }

 private:
  std::mt19937 random_;
};

// An atlas of random texels, negative ones included, so that every byte value shows.
world::TextureAtlas RandomAtlas(Generator& generator) {
  world::TextureAtlas atlas;
  for (std::int16_t& texel : atlas.texels)
    texel = static_cast<std::int16_t>(generator.Between(-300, 300));
  return atlas;
}

// Wall ends from a cast's range, around the screen's edges, reversed and equal, spans of one
// to three rows, and spans of many thousand rows.
void RandomWall(Generator& generator, render::ColumnBuffers& columns, std::size_t col) {
  static constexpr std::int16_t kEdges[] = {-1, 0, 1, 98, 99, 100, 101, 102, 103, 199, 200, 201};
  std::int32_t top = 0;
  std::int32_t bottom = 0;
  switch (generator.Below(5)) {
    case 0:  // as a cast gives them
      top = generator.Between(-1122, 99);
      bottom = generator.Between(102, 1233);
      break;
    case 1:
      top = kEdges[generator.Below(std::size(kEdges))];
      bottom = kEdges[generator.Below(std::size(kEdges))];
      break;
    case 2:
      top = generator.Between(-5, 205);
      bottom = top + generator.Between(-3, 3);
      break;
    case 3:
      top = generator.Between(-16000, 300);
      bottom = top + generator.Between(1, 32767);
      bottom = std::min(bottom, 32767);
      break;
    default:
      top = generator.Between(-400, 600);
      bottom = generator.Between(-400, 600);
  }
  columns.wallTop[col] = static_cast<std::int16_t>(top);
  columns.wallBottom[col] = static_cast<std::int16_t>(bottom);
  columns.texU[col] = static_cast<std::int16_t>(generator.Below(32));
  columns.wallTexture[col] = static_cast<std::int16_t>(generator.Below(5));
}

float RandomComponent(Generator& generator) {
  switch (generator.Below(7)) {
    case 6: {  // a few units of 2^-50 in the product: beside a half-integer offset, a sum that
               // float32 and double round onto the half-integer while extended does not
      const float magnitude = std::ldexp(generator.Uniform(1.0f, 2.0f), -generator.Between(45, 70));
      return generator.Below(2) == 0 ? magnitude : -magnitude;
    }
    case 0:
      return 0.0f;
    case 1:
      return -0.0f;
    case 2:
      return generator.Uniform(-1e-30f, 1e-30f);  // tiny, subnormal products included
    case 3:  // binary fractions: exact products, so that sums can be made exact half-integers
      return static_cast<float>(generator.Between(-300, 300)) / 4096.0f;
    case 4:
      return generator.Uniform(-60.0f, 60.0f);
    default:
      return generator.Uniform(-0.0708f, 0.0708f);
  }
}

// Sky rows as the program fills them (or random), floor rows for a random eye height (or
// integers, which make exact products with binary-fraction rays).
world::RowDistanceTable RandomRows(Generator& generator) {
  world::RowDistanceTable rows;
  for (std::int16_t r = 0; r < world::kHorizonRow; ++r) world::FillSkyRow(rows, r);
  world::RebuildFloorRows(rows, static_cast<std::int16_t>(generator.Between(-100, 100)));
  if (generator.Below(3) == 0) {
    for (float& d : rows.rows) d = static_cast<float>(generator.Between(-25600, 25600));
  }
  return rows;
}

// A floor offset that puts the sum of one pixel exactly on a half-integer (when the product
// is a binary fraction), next to one (when it is not), or a half-integer itself (for the
// tiny products).
float HalfwayOffset(Generator& generator, float ray, float d) {
  const double halfway = generator.Between(-200, 200) + 0.5;
  if (generator.Below(3) == 0) return static_cast<float>(halfway);
  return static_cast<float>(halfway - double(ray) * double(d));
}

FrameInputs RandomFrame(Generator& generator) {
  FrameInputs frame;
  frame.rows = RandomRows(generator);
  for (std::size_t col = 0; col < render::kColumns; ++col) {
    RandomWall(generator, frame.columns, col);
    frame.columns.rayX[col] = RandomComponent(generator);
    frame.columns.rayY[col] = RandomComponent(generator);
  }
  const auto col = static_cast<std::size_t>(generator.Below(render::kColumns));
  const float d = frame.rows.rows[static_cast<std::size_t>(generator.Between(100, 199))];
  frame.viewer.floorOffsetX = HalfwayOffset(generator, frame.columns.rayX[col], d);
  frame.viewer.floorOffsetY = generator.Below(2) == 0
                                  ? HalfwayOffset(generator, frame.columns.rayY[col], d)
                                  : generator.Uniform(-320.0f, 320.0f);
  return frame;
}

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
  // The fast kernel of `unit`, the frame drawn in `bands` bands of rows times `blocks` blocks
  // of columns (whole groups of 8), block by block, each block's columns laid out on their own.
  Frame Fast(const FrameInputs& frame, const render::TexelBytes& texels, render::VectorUnit unit,
             int bands, int blocks = 1) {
    Clear();
    rt_.SetByteSegment(pc::kDisplaySegment);
    constexpr int kGroups = render::kColumns / 8;
    for (int block = 0; block < blocks; ++block) {
      const int firstColumn = 8 * (kGroups * block / blocks);
      const int endColumn = 8 * (kGroups * (block + 1) / blocks);
      render::PrepareColumns(frame.viewer, frame.columns, frame.rows, texels, columns_, firstColumn,
                             endColumn);
      for (int band = 0; band < bands; ++band) {
        render::KernelsFor(unit).composeBlock(rt_, columns_,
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

std::vector<render::VectorUnit> UnitsOfThisProcessor() {
  std::vector<render::VectorUnit> units = {render::VectorUnit::Portable};
  if (render::DetectVectorUnit() == render::VectorUnit::Avx2Fma) {
    units.push_back(render::VectorUnit::Avx2Fma);
  }
  return units;
}

TEST_F(FastCompositionTest, EveryKernelDrawsTheReferenceFrameOnAdversarialInputs) {
  Generator generator(7);
  int framesChecked = 0;
  for (int frameNumber = 0; frameNumber < 150; ++frameNumber) {
    const world::TextureAtlas atlas = RandomAtlas(generator);
    const render::TexelBytes texels = render::BuildTexelBytes(atlas);
    const FrameInputs frame = RandomFrame(generator);
    if (!render::FastCompositionApplies(frame.viewer, frame.columns, frame.rows)) continue;
    ++framesChecked;
    const Frame reference = Reference(frame, atlas);
    for (const render::VectorUnit unit : UnitsOfThisProcessor()) {
      const int bands = 1 + frameNumber % 7;
      const int blocks = 1 + frameNumber % 6;
      ASSERT_EQ(FirstDifference(Fast(frame, texels, unit, bands, blocks), reference), "")
          << "frame " << frameNumber << ", unit " << static_cast<int>(unit) << ", " << bands
          << " bands, " << blocks << " blocks";
    }
  }
  EXPECT_GT(framesChecked, 100) << "the generator should stay inside the fast path's range";
}

// The program's own content: the built atlas and the rows and rays of real casts.
TEST_F(FastCompositionTest, RendererOnSeveralThreadsDrawsTheReferenceFrame) {
  world::TextureAtlas atlas;
  runtime::RandomSequence random;
  world::BuildTextureAtlas(atlas, random);
  Generator generator(11);
  for (const unsigned threads : {1u, 2u, 3u, 8u}) {
    render::Renderer renderer({.path = render::RenderPath::Fast, .threads = threads});
    renderer.Prepare(atlas);
    for (int frameNumber = 0; frameNumber < 20; ++frameNumber) {
      const FrameInputs frame = RandomFrame(generator);
      const Frame reference = Reference(frame, atlas);
      Clear();
      renderer.Compose(rt_, frame.viewer, frame.columns, frame.rows, atlas);
      ASSERT_EQ(FirstDifference(Display(), reference), "")
          << threads << " threads, frame " << frameNumber;
    }
  }
}

// Inputs outside the fast steps' range go to the reference, which draws them (or faults).
TEST_F(FastCompositionTest, FramesOutsideTheFastRangeAreDrawnByTheReference) {
  world::TextureAtlas atlas;
  Generator generator(3);
  render::Renderer renderer({.path = render::RenderPath::Fast, .threads = 2});
  renderer.Prepare(atlas);
  FrameInputs frame = RandomFrame(generator);
  frame.columns.rayX[17] = 1000.0f;  // 1000 x 25590: beyond 2^22, still an int32
  ASSERT_FALSE(render::FastCompositionApplies(frame.viewer, frame.columns, frame.rows));
  const Frame reference = Reference(frame, atlas);
  Clear();
  renderer.Compose(rt_, frame.viewer, frame.columns, frame.rows, atlas);
  EXPECT_EQ(FirstDifference(Display(), reference), "");
}

TEST(TexelBytesTest, HoldEveryTexelAsTheByteItPutsOnTheScreen) {
  Generator generator(5);
  const world::TextureAtlas atlas = RandomAtlas(generator);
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
  Generator generator(13);
  render::Renderer renderer({.path = render::RenderPath::Fast, .threads = 3});
  renderer.Prepare(atlas);
  const FrameInputs frame = RandomFrame(generator);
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
  EXPECT_EQ(FirstDifference(Display(), Reference(frame, atlas)), "");
}

}  // namespace
