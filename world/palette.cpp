#include "world/palette.h"

#include <cstdint>

#include "runtime/numeric.h"
#include "runtime/run_time.h"

namespace world {

namespace {

using runtime::Real;

constexpr std::uint16_t kDacWriteIndex = static_cast<std::uint16_t>(pc::Port::DacWriteIndex);
constexpr std::uint16_t kDacData = static_cast<std::uint16_t>(pc::Port::DacData);
constexpr std::int16_t kRampLength = 64;
constexpr std::int16_t kGreyBase = 16;
constexpr std::int16_t kGreenBase = 140;
constexpr std::int16_t kFullIntensity = 63;

void WriteColour(runtime::RunTime& rt, std::int32_t red, std::int32_t green, std::int32_t blue) {
  rt.WritePort(kDacData, red);
  rt.WritePort(kDacData, green);
  rt.WritePort(kDacData, blue);
}

// Entries 48 ... 63 are written as 64 ... 79, of which the adapter keeps 0 ... 15: the grey
// ramp restarts from black for its last sixteen entries.
void WriteGreyRamp(runtime::RunTime& rt) {
  for (std::int16_t i = 0; i < kRampLength; ++i) {
    const std::int16_t grey = runtime::Wrap16(i + kGreyBase);
    WriteColour(rt, grey, grey, grey);
  }
}

// The green bytes run past 63 and past 255; the adapter's 6 bits of their low byte make the
// ramp a sawtooth.
void WriteGreenRamp(runtime::RunTime& rt) {
  for (std::int16_t i = 0; i < kRampLength; ++i) {
    WriteColour(rt, 0, runtime::Wrap16(2 * i + kGreenBase), 0);
  }
}

// 63 - i / 2 ends in .5 for odd i, and the tie goes to the even neighbour.
std::int16_t PaleLevel(std::int16_t i) {
  return runtime::RoundToInt16(Real(kFullIntensity) - runtime::Divide(Real(i), Real(2)));
}

void WritePaleBlueRamp(runtime::RunTime& rt) {
  for (std::int16_t i = 0; i < kRampLength; ++i) {
    const std::int16_t red = PaleLevel(i);
    const std::int16_t green = PaleLevel(i);
    WriteColour(rt, red, green, kFullIntensity);
  }
}

}  // namespace

void ProgramPalette(runtime::RunTime& rt) {
  rt.WritePort(kDacWriteIndex, 0);
  WriteGreyRamp(rt);
  WriteGreenRamp(rt);
  WritePaleBlueRamp(rt);
}

}  // namespace world
