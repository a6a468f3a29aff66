#include "host/picture/scaling.h"

#include <algorithm>
#include <array>
#include <utility>

#include "pc/facts.h"

namespace host {
namespace {

// A source pixel of the 4:3 screen is 5 units wide and 6 tall.
constexpr int kPixelShapeAcross = 5;
constexpr int kPixelShapeDown = 6;
constexpr int kAspectAcross = 4;
constexpr int kAspectDown = 3;
constexpr int kLogicalHeight = pc::kScreenWidth * kAspectDown / kAspectAcross;  // 240
// Integer scaling gives up a factor rather than show pixels more than 5:4 off their shape.
constexpr int kWorstShapeNumerator = 5;
constexpr int kWorstShapeDenominator = 4;

constexpr std::array<std::pair<Scaling, std::string_view>, 3> kNames{{
    {Scaling::Sharp, "sharp"},
    {Scaling::Nearest, "nearest"},
    {Scaling::Integer, "integer"},
}};

int CeilingDivide(int numerator, int denominator) {
  return (numerator + denominator - 1) / denominator;
}

PixelRectangle Centred(PixelSize output, PixelSize picture) {
  return {(output.width - picture.width) / 2, (output.height - picture.height) / 2, picture.width,
          picture.height};
}

// How far a block of `across` x `down` device pixels is from the 5:6 shape, as the larger of
// the two ratios between them, kept as a fraction: numerator / denominator >= 1.
struct ShapeError {
  long numerator;
  long denominator;
  bool operator<(const ShapeError& other) const {
    return numerator * other.denominator < other.numerator * denominator;
  }
};

ShapeError ShapeErrorOf(int across, int down) {
  const long wide = static_cast<long>(across) * kPixelShapeDown;
  const long tall = static_cast<long>(down) * kPixelShapeAcross;
  return wide > tall ? ShapeError{wide, tall} : ShapeError{tall, wide};
}

// The tallest whole factor down whose best whole factor across fits and keeps the shape within
// 5:4; one by one at least.
PixelSize IntegerFactors(PixelSize output) {
  const int mostAcross = std::max(1, output.width / pc::kScreenWidth);
  for (int down = output.height / pc::kScreenHeight; down > 1; --down) {
    const int shaped = down * kPixelShapeAcross / kPixelShapeDown;
    std::optional<int> best;
    for (const int across : {shaped, shaped + 1}) {
      if (across < 1 || across > mostAcross) continue;
      if (!best || ShapeErrorOf(across, down) < ShapeErrorOf(*best, down)) best = across;
    }
    if (best &&
        !(ShapeError{kWorstShapeNumerator, kWorstShapeDenominator} < ShapeErrorOf(*best, down))) {
      return {*best, down};
    }
  }
  return {1, 1};
}

}  // namespace

std::optional<Scaling> ScalingNamed(std::string_view name) {
  for (const auto& [scaling, text] : kNames) {
    if (text == name) return scaling;
  }
  return std::nullopt;
}

std::string_view NameOf(Scaling scaling) {
  for (const auto& [each, text] : kNames) {
    if (each == scaling) return text;
  }
  return {};
}

PixelRectangle FourByThreeInside(PixelSize output) {
  // Rounded to the nearest whole pixel on the shorter side.
  const bool heightLimits = static_cast<long>(output.width) * kAspectDown >
                            static_cast<long>(output.height) * kAspectAcross;
  const PixelSize picture =
      heightLimits
          ? PixelSize{(output.height * kAspectAcross * 2 + kAspectDown) / (kAspectDown * 2),
                      output.height}
          : PixelSize{output.width,
                      (output.width * kAspectDown * 2 + kAspectAcross) / (kAspectAcross * 2)};
  return Centred(output,
                 {std::min(picture.width, output.width), std::min(picture.height, output.height)});
}

ScreenLayout LayOutScreen(Scaling scaling, PixelSize output, int largestTexture) {
  const PixelSize screen{pc::kScreenWidth, pc::kScreenHeight};
  if (scaling == Scaling::Integer) {
    const PixelSize factors = IntegerFactors(output);
    return {Centred(output, {pc::kScreenWidth * factors.width, pc::kScreenHeight * factors.height}),
            screen};
  }
  const PixelRectangle picture = FourByThreeInside(output);
  if (scaling == Scaling::Nearest) return {picture, screen};
  // Enlarged at least to the picture's size, so that the linear step only shrinks; a driver's
  // texture limit may leave a smaller whole factor.
  const int mostAcross = std::max(1, largestTexture / pc::kScreenWidth);
  const int mostDown = std::max(1, largestTexture / pc::kScreenHeight);
  const int across = std::clamp(CeilingDivide(picture.width, pc::kScreenWidth), 1, mostAcross);
  const int down = std::clamp(CeilingDivide(picture.height, pc::kScreenHeight), 1, mostDown);
  return {picture, {pc::kScreenWidth * across, pc::kScreenHeight * down}};
}

PixelSize WindowForScale(int scale) {
  return {pc::kScreenWidth * scale, kLogicalHeight * scale};
}

PixelSize DefaultWindow(std::optional<PixelSize> usable) {
  constexpr int kLargest = 5;
  constexpr int kSmallest = 2;
  if (!usable) return WindowForScale(kSmallest);
  for (int scale = kLargest; scale > kSmallest; --scale) {
    const PixelSize window = WindowForScale(scale);
    if (window.width <= usable->width && window.height <= usable->height) return window;
  }
  return WindowForScale(kSmallest);
}

// Output pixel i's centre lies at (i + 1/2) E / O - 1/2 in the enlarged picture of E = k S
// pixels, k the whole factor that reaches O; times 2 O that is (2 i + 1) E - O, never negative.
// Linear filtering takes the two enlarged pixels around it; each is one of k copies of a source
// pixel.
LinearSample SharpSample(int index, int sourceLength, int outputLength) {
  const long factor = CeilingDivide(outputLength, sourceLength);
  const long enlarged = factor * sourceLength;
  const long numerator = (2L * index + 1) * enlarged - outputLength;
  const long denominator = 2L * outputLength;
  const long before = numerator / denominator;
  const long after = std::min(before + 1, enlarged - 1);
  LinearSample sample{static_cast<int>(before / factor), static_cast<int>(after / factor),
                      numerator % denominator, denominator};
  if (sample.first == sample.second) sample.weight = 0;
  return sample;
}

}  // namespace host
