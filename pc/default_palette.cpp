#include "pc/private/default_palette.h"

#include <cstddef>
#include <cstdint>

namespace pc {
namespace {

using Palette = std::array<DacColour, pc::kDacEntries>;

constexpr std::size_t kTextColours = 16;
constexpr std::size_t kGreyStart = 16;
constexpr std::size_t kWheelStart = 32;
constexpr std::size_t kWheelLength = 24;
constexpr std::uint8_t kTextDim = 21;    // the intensity bit of a text colour
constexpr std::uint8_t kTextFull = 42;   // a primary of a text colour
constexpr std::uint8_t kBrownIndex = 6;  // dark yellow shows as brown: half its green

constexpr std::uint8_t kBlueBit = 1;
constexpr std::uint8_t kGreenBit = 2;
constexpr std::uint8_t kRedBit = 4;
constexpr std::uint8_t kIntensityBit = 8;

constexpr std::array<std::uint8_t, 16> kGreyLevels = {0,  5,  8,  11, 14, 17, 20, 24,
                                                      28, 32, 36, 40, 45, 50, 56, 63};

// The five levels of one hue wheel, from its weakest primary to its strongest.
struct WheelLevels {
  std::uint8_t low;
  std::uint8_t a;
  std::uint8_t b;
  std::uint8_t c;
  std::uint8_t high;
};

// Bright, medium and dark wheels, each at high, moderate and low saturation.
constexpr std::array<WheelLevels, 9> kWheels = {{
    {0, 16, 31, 47, 63},
    {31, 39, 47, 55, 63},
    {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},
    {14, 17, 21, 24, 28},
    {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},
    {8, 10, 12, 14, 16},
    {11, 12, 13, 15, 16},
}};

std::uint8_t TextComponent(std::size_t index, std::uint8_t primaryBit) {
  const std::uint8_t intensity = (index & kIntensityBit) ? kTextDim : 0;
  const std::uint8_t primary = (index & primaryBit) ? kTextFull : 0;
  return static_cast<std::uint8_t>(intensity + primary);
}

void FillTextColours(Palette& palette) {
  for (std::size_t index = 0; index < kTextColours; ++index) {
    palette[index] = {TextComponent(index, kRedBit), TextComponent(index, kGreenBit),
                      TextComponent(index, kBlueBit)};
  }
  palette[kBrownIndex].green = kTextDim;
}

void FillGreys(Palette& palette) {
  for (std::size_t step = 0; step < kGreyLevels.size(); ++step) {
    const std::uint8_t level = kGreyLevels[step];
    palette[kGreyStart + step] = {level, level, level};
  }
}

// Round the wheel from blue: raise red, lower blue, raise green, lower red, raise blue, lower
// green; each of the six legs takes four steps through the levels.
void FillWheel(Palette& palette, std::size_t start, const WheelLevels& levels) {
  const std::array<std::uint8_t, 4> rising = {levels.low, levels.a, levels.b, levels.c};
  const std::array<std::uint8_t, 4> falling = {levels.high, levels.c, levels.b, levels.a};
  const std::uint8_t low = levels.low;
  const std::uint8_t high = levels.high;
  for (std::size_t step = 0; step < 4; ++step) {
    palette[start + step] = {rising[step], low, high};
    palette[start + 4 + step] = {high, low, falling[step]};
    palette[start + 8 + step] = {high, rising[step], low};
    palette[start + 12 + step] = {falling[step], high, low};
    palette[start + 16 + step] = {low, high, rising[step]};
    palette[start + 20 + step] = {low, falling[step], high};
  }
}

}  // namespace

std::array<DacColour, pc::kDacEntries> DefaultPalette() {
  Palette palette{};  // the last eight entries stay black
  FillTextColours(palette);
  FillGreys(palette);
  for (std::size_t wheel = 0; wheel < kWheels.size(); ++wheel) {
    FillWheel(palette, kWheelStart + wheel * kWheelLength, kWheels[wheel]);
  }
  return palette;
}

}  // namespace pc
