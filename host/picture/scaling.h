// How the 320 x 200 screen is fitted to a number of device pixels. The screen was shown 4:3,
// so each of its pixels is 5 units wide and 6 units tall, and no whole-pixel enlargement below
// 1600 x 1200 keeps that shape exactly. The three ways of scaling trade shape against evenness:
//   Sharp:   4:3, every source pixel enlarged by whole factors and then brought to the 4:3 size
//            by one linear step, which blends at most the one device pixel on each boundary;
//   Nearest: 4:3, every device pixel takes the nearest source pixel, so pixels are of two sizes;
//   Integer: whole factors across and down, the pixel shape nearest 5:6 that fits, black border.
#pragma once

#include <optional>
#include <string_view>

namespace host {

enum class Scaling { Sharp, Nearest, Integer };

std::optional<Scaling> ScalingNamed(std::string_view name);
std::string_view NameOf(Scaling scaling);

struct PixelSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

struct PixelRectangle {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelRectangle&, const PixelRectangle&) = default;
};

struct ScreenLayout {
  // Where the screen goes in the output, centred; the rest is black.
  PixelRectangle picture;
  // Sharp: the whole-factor enlargement of the screen that the linear step starts from. Nearest
  // and Integer draw the screen itself: 320 x 200.
  PixelSize enlarged;
  friend bool operator==(const ScreenLayout&, const ScreenLayout&) = default;
};

// `largestTexture` bounds the sharp enlargement (a graphics driver's largest texture side).
ScreenLayout LayOutScreen(Scaling scaling, PixelSize output, int largestTexture);

// The largest 4:3 rectangle of whole pixels inside `output`, centred.
PixelRectangle FourByThreeInside(PixelSize output);

// A window of n times 320 x 240: n device pixels to a source column.
PixelSize WindowForScale(int scale);
// The window when none is asked for: the largest of 5, 4, 3 and 2 times 320 x 240 inside the
// display's usable area (2 times when it is unknown or smaller). Columns are then whole device
// pixels and the sharp step blends one device row on each boundary of rows (none at 5 times).
PixelSize DefaultWindow(std::optional<PixelSize> usable);

// One axis of the sharp step: output pixel `index` of `outputLength` takes source pixels
// `first` and `second` in the proportion (denominator - weight) : weight.
struct LinearSample {
  int first = 0;
  int second = 0;
  long weight = 0;
  long denominator = 1;
  friend bool operator==(const LinearSample&, const LinearSample&) = default;
};
LinearSample SharpSample(int index, int sourceLength, int outputLength);

}  // namespace host
