// What the window's display keys step through while it runs: F11 the ways of scaling, in the
// order --scaling names them, and F10 the window's size through the whole multiples of
// 320 x 240 that fit the display, back to the smallest after the largest.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/picture/scaling.h"

namespace host {

Scaling NextScaling(Scaling scaling);

// 1, 2 ... times 320 x 240 while it fits `usable`; at least 1 and 2 times, as the default
// window is, when the display's usable area is unknown or smaller.
std::vector<PixelSize> WindowSteps(std::optional<PixelSize> usable);

// The first step that does not fit inside `current`, or the smallest when none is left: from
// any size the next is larger, until the largest.
PixelSize NextWindowSize(PixelSize current, std::optional<PixelSize> usable);

// The notices of the two keys: "scaling: nearest", "window 960x720".
std::string ScalingNotice(Scaling scaling);
std::string WindowSizeNotice(PixelSize size);

}  // namespace host
