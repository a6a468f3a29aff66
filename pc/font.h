// The 8 x 8 character font that the console draws with.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

inline constexpr int kGlyphSize = 8;

// One byte per pixel row, top row first; bit 7 is the leftmost pixel.
using Glyph = std::array<std::uint8_t, kGlyphSize>;

// The glyph of a character; characters outside printable ASCII (0x20 ... 0x7E) show as a box.
const Glyph& GlyphOf(unsigned char character);

}  // namespace pc
