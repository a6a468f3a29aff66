#include "host/picture/sharp_picture.h"

#include <cassert>
#include <utility>

namespace host {
namespace {

// (first (d - w) + second w + d / 2) / d, rounded down, with the division by d made a
// multiplication by M = ceil(2^40 / d) and a shift: for a dividend n below 2^24, n M / 2^40
// exceeds n / d by less than n / 2^40 < 2^-16, which is below 1 / d for every d below 2^16
// (d is twice an output length, at most 2 x kLongestSide), so the floor is the same.
constexpr int kShift = 40;

std::uint8_t Blend(std::uint8_t first, std::uint8_t second, const SharpPicture::Mix& mix) {
  const std::uint64_t mixed =
      std::uint64_t{first} * mix.firstWeight + std::uint64_t{second} * mix.secondWeight + mix.half;
  return static_cast<std::uint8_t>((mixed * mix.reciprocal) >> kShift);
}

TrueColour Blend(const TrueColour& first, const TrueColour& second, const SharpPicture::Mix& mix) {
  return {Blend(first.red, second.red, mix), Blend(first.green, second.green, mix),
          Blend(first.blue, second.blue, mix)};
}

SharpPicture::Mix MixOf(const LinearSample& sample) {
  const auto denominator = static_cast<std::uint64_t>(sample.denominator);
  return {sample.first,
          sample.second,
          sample.weight == 0,
          static_cast<std::uint32_t>(sample.denominator - sample.weight),
          static_cast<std::uint32_t>(sample.weight),
          static_cast<std::uint32_t>(sample.denominator / 2),
          ((std::uint64_t{1} << kShift) + denominator - 1) / denominator};
}

}  // namespace

SharpPicture::SharpPicture(PixelSize size)
    : size_(size),
      upper_(static_cast<std::size_t>(size.width)),
      lower_(static_cast<std::size_t>(size.width)),
      blended_(static_cast<std::size_t>(size.width)) {
  assert(size.width <= kLongestSide && size.height <= kLongestSide);
  for (int x = 0; x < size.width; ++x)
    across_.push_back(MixOf(SharpSample(x, pc::kScreenWidth, size.width)));
  for (int y = 0; y < size.height; ++y)
    down_.push_back(MixOf(SharpSample(y, pc::kScreenHeight, size.height)));
}

void SharpPicture::Across(const std::uint8_t* pixels,
                          const std::array<TrueColour, pc::kDacEntries>& colours, int row,
                          std::vector<TrueColour>& out) const {
  const std::uint8_t* line = pixels + static_cast<std::ptrdiff_t>(row) * pc::kScreenWidth;
  for (std::size_t x = 0; x < across_.size(); ++x) {
    const Mix& mix = across_[x];
    const TrueColour& first = colours[line[mix.first]];
    // Most samples take one pixel alone, which a blend leaves as it is.
    out[x] = mix.alone ? first : Blend(first, colours[line[mix.second]], mix);
  }
}

const TrueColour* SharpPicture::Row(const std::uint8_t* pixels,
                                    const std::array<TrueColour, pc::kDacEntries>& colours, int y) {
  const Mix& sample = down_[static_cast<std::size_t>(y)];
  // The rows go down the screen: the row wanted next is mostly one of the last two.
  if (haveUpper_ != sample.first) {
    if (haveLower_ == sample.first) {
      std::swap(upper_, lower_);
      std::swap(haveUpper_, haveLower_);
    } else {
      Across(pixels, colours, sample.first, upper_);
      haveUpper_ = sample.first;
    }
  }
  if (sample.alone) return upper_.data();
  if (haveLower_ != sample.second) {
    Across(pixels, colours, sample.second, lower_);
    haveLower_ = sample.second;
  }
  for (std::size_t x = 0; x < blended_.size(); ++x)
    blended_[x] = Blend(upper_[x], lower_[x], sample);
  return blended_.data();
}

}  // namespace host
