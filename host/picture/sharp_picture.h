// The sharp enlargement of the screen drawn by the processor: every output pixel the blend that
// SharpSample gives on both axes, rounded to nearest, first across and then down. The window
// shows it and the enlarged PNG holds it, the same bytes; made once a present, for a software
// renderer draws a linear step across a large window far more slowly.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/picture/scaling.h"
#include "host/picture/true_colour.h"
#include "pc/facts.h"

namespace host {

class SharpPicture {
 public:
  // The longest side the blend's arithmetic is exact for; the callers keep to it (the window
  // shows a larger picture by nearest, the shared screenshot has one size).
  static constexpr int kLongestSide = 32767;
  explicit SharpPicture(PixelSize size);
  PixelSize Size() const { return size_; }

  // A LinearSample made ready for blending many pixels.
  struct Mix {
    int first = 0;
    int second = 0;
    bool alone = true;  // the first pixel alone: weight 0
    std::uint32_t firstWeight = 1;
    std::uint32_t secondWeight = 0;
    std::uint32_t half = 0;
    std::uint64_t reciprocal = 0;
  };

  // Calls put(y, row) for every output row y, in order; `row` holds Size().width colours and is
  // valid until the next call. `pixels` are the screen's 64,000 colour indices.
  template <typename Put>
  void Draw(const std::uint8_t* pixels, const std::array<TrueColour, pc::kDacEntries>& colours,
            Put&& put) {
    haveUpper_ = haveLower_ = -1;
    for (int y = 0; y < size_.height; ++y) put(y, Row(pixels, colours, y));
  }

 private:
  const TrueColour* Row(const std::uint8_t* pixels,
                        const std::array<TrueColour, pc::kDacEntries>& colours, int y);
  // Screen row `row` blended across into `out`.
  void Across(const std::uint8_t* pixels, const std::array<TrueColour, pc::kDacEntries>& colours,
              int row, std::vector<TrueColour>& out) const;

  PixelSize size_;
  std::vector<Mix> across_;
  std::vector<Mix> down_;
  // The screen rows blended across last: `upper_` holds row haveUpper_, `lower_` haveLower_.
  std::vector<TrueColour> upper_;
  std::vector<TrueColour> lower_;
  std::vector<TrueColour> blended_;
  int haveUpper_ = -1;
  int haveLower_ = -1;
};

}  // namespace host
