/*
 * Works out the next scaling in a fixed ring and the next window size up, wrapping from the
 * largest that fits to the smallest, and words the notice for each.
 */
#include "host/window/private/display_toggles.h"

#include <array>

namespace host {
namespace {

constexpr std::array kScalingOrder{Scaling::Sharp, Scaling::Nearest, Scaling::Integer};
constexpr int kStepsWhenUnknown = 2;
constexpr int kLargestStep = 16;  // as --scale

bool Inside(PixelSize size, PixelSize area) {
  return size.width <= area.width && size.height <= area.height;
}

}  // namespace

Scaling NextScaling(Scaling scaling) {
  for (std::size_t index = 0; index < kScalingOrder.size(); ++index) {
    if (kScalingOrder[index] == scaling) return kScalingOrder[(index + 1) % kScalingOrder.size()];
  }
  return kScalingOrder.front();
}

std::vector<PixelSize> WindowSteps(std::optional<PixelSize> usable) {
  std::vector<PixelSize> steps;
  for (int scale = 1; scale <= kLargestStep; ++scale) {
    const PixelSize size = WindowForScale(scale);
    // Scales 1 and 2 are listed even when the usable area is unknown or too small, so the list is
    // never empty. From 3 on, the first that does not fit ends it.
    if (scale > kStepsWhenUnknown && !(usable && Inside(size, *usable))) break;
    steps.push_back(size);
  }
  return steps;
}

PixelSize NextWindowSize(PixelSize current, std::optional<PixelSize> usable) {
  const std::vector<PixelSize> steps = WindowSteps(usable);
  for (const PixelSize step : steps) {
    // A step counts as larger when it exceeds the window in either direction.
    if (!Inside(step, current)) return step;
  }
  return steps.front();
}

std::string ScalingNotice(Scaling scaling) {
  return "scaling: " + std::string(NameOf(scaling));
}

std::string WindowSizeNotice(PixelSize size) {
  return "window " + std::to_string(size.width) + "x" + std::to_string(size.height);
}

}  // namespace host
