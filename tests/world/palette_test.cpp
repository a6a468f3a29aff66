/*
 * Programs the palette over a table of known colours and reads the result back through the
 * machine. One test holds literal colours around the ramp edges, one recomputes all 192 ramp
 * entries by formula, and one compares the remaining entries with the colours loaded beforehand.
 * The fixture loads first and programs second, anew for each test.
 */
#include "world/palette.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "pc/machine.h"
#include "runtime/run_time.h"
#include "tests/support/fake_host.h"

namespace {

using pc::DacColour;

class PaletteTest : public testing::Test {
 protected:
  PaletteTest() : session_(machine_, host_, {}) {
    // A recognisable colour table beforehand shows which entries the ramps leave alone.
    for (std::uint32_t index = 0; index < pc::kDacEntries; ++index) {
      // Green 1 with blue 2 occurs in no ramp, so an entry that a ramp overwrote cannot pass for
      // an untouched one.
      before_[index] = {static_cast<std::uint8_t>(index & 63), 1, 2};
    }
    machine_.LoadColours(before_);
    world::ProgramPalette(rt_);
  }

  DacColour Entry(std::uint32_t index) const { return machine_.Colour(index); }

  // Members are built in the order declared here: the host and the session need the machine, and
  // rt_ is taken from the session.
  pc::Machine machine_;
  testing_support::FakeHost host_{machine_};
  runtime::Session session_;
  runtime::RunTime& rt_ = session_.Services();
  std::array<DacColour, pc::kDacEntries> before_{};
};

TEST_F(PaletteTest, RampEdgesShowTheWrappedBytes) {
  const struct {
    std::uint32_t index;
    DacColour colour;
  } cases[] = {
      {0, {16, 16, 16}},   {47, {63, 63, 63}},  {48, {0, 0, 0}},     {63, {15, 15, 15}},
      {64, {0, 12, 0}},    {89, {0, 62, 0}},    {90, {0, 0, 0}},     {121, {0, 62, 0}},
      {122, {0, 0, 0}},    {127, {0, 10, 0}},   {128, {63, 63, 63}}, {129, {62, 62, 63}},
      {131, {62, 62, 63}}, {132, {61, 61, 63}}, {133, {60, 60, 63}}, {188, {33, 33, 63}},
      {191, {32, 32, 63}},
  };
  for (const auto& c : cases) {
    const DacColour entry = Entry(c.index);
    EXPECT_EQ(entry, c.colour) << "entry " << c.index << ": " << int{entry.red} << ", "
                               << int{entry.green} << ", " << int{entry.blue};
  }
}

TEST_F(PaletteTest, ThreeRampsOfSixtyFourEntries) {
  for (std::uint8_t i = 0; i < 64; ++i) {
    const auto grey = static_cast<std::uint8_t>((i + 16) % 64);
    EXPECT_EQ(Entry(i), (DacColour{grey, grey, grey})) << "grey " << int{i};
    // Steps of two wrap after 62: i = 26 gives 64, hence 0.
    const auto green = static_cast<std::uint8_t>((2 * i + 12) % 64);
    EXPECT_EQ(Entry(64u + i), (DacColour{0, green, 0})) << "green " << int{i};
    // 63 - i / 2 with its halves taken to the even neighbour.
    const auto pale = static_cast<std::uint8_t>(i % 4 == 0 ? 63 - i / 2 : 62 - 2 * (i / 4));
    // For i = 5 the exact value 60.5 becomes 60, and for i = 7 so does 59.5.
    EXPECT_EQ(Entry(128u + i), (DacColour{pale, pale, 63})) << "pale " << int{i};
  }
}

TEST_F(PaletteTest, EntriesAbove191KeepTheirColours) {
  for (std::uint32_t index = 192; index < pc::kDacEntries; ++index) {
    EXPECT_EQ(Entry(index), before_[index]) << "entry " << index;
  }
}

}  // namespace
