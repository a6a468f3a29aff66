#include "host/picture/sharp_picture.h"

#include <utility>

namespace host {
namespace {

std::uint8_t Blend(std::uint8_t first, std::uint8_t second, const LinearSample& sample) {
  const long mixed = first * (sample.denominator - sample.weight) + second * sample.weight;
  return static_cast<std::uint8_t>((mixed + sample.denominator / 2) / sample.denominator);
}

TrueColour Blend(const TrueColour& first, const TrueColour& second, const LinearSample& sample) {
  return {Blend(first.red, second.red, sample), Blend(first.green, second.green, sample),
          Blend(first.blue, second.blue, sample)};
}

}  // namespace

SharpPicture::SharpPicture(PixelSize size)
    : size_(size),
      upper_(static_cast<std::size_t>(size.width)),
      lower_(static_cast<std::size_t>(size.width)),
      blended_(static_cast<std::size_t>(size.width)) {
  for (int x = 0; x < size.width; ++x) across_.push_back(SharpSample(x, pc::kScreenWidth, size.width));
  for (int y = 0; y < size.height; ++y)
    down_.push_back(SharpSample(y, pc::kScreenHeight, size.height));
}

void SharpPicture::Across(const std::uint8_t* pixels,
                          const std::array<TrueColour, pc::kDacEntries>& colours, int row,
                          std::vector<TrueColour>& out) const {
  const std::uint8_t* line = pixels + static_cast<std::ptrdiff_t>(row) * pc::kScreenWidth;
  for (std::size_t x = 0; x < across_.size(); ++x) {
    const LinearSample& sample = across_[x];
    const TrueColour& first = colours[line[sample.first]];
    // Most samples take one pixel alone, which a blend leaves as it is.
    out[x] = sample.weight == 0 ? first : Blend(first, colours[line[sample.second]], sample);
  }
}

const TrueColour* SharpPicture::Row(const std::uint8_t* pixels,
                                    const std::array<TrueColour, pc::kDacEntries>& colours,
                                    int y) {
  const LinearSample& sample = down_[static_cast<std::size_t>(y)];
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
  if (sample.weight == 0) return upper_.data();
  if (haveLower_ != sample.second) {
    Across(pixels, colours, sample.second, lower_);
    haveLower_ = sample.second;
  }
  for (std::size_t x = 0; x < blended_.size(); ++x) blended_[x] = Blend(upper_[x], lower_[x], sample);
  return blended_.data();
}

}  // namespace host
