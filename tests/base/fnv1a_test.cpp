#include "base/fnv1a.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <string_view>
#include <vector>

namespace {

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The published FNV-1a 64 vectors, each checked again by hand: h = 0xcbf29ce484222325, then
// for each byte h = (h ^ byte) * 0x100000001b3 modulo 2^64; for "a", (h ^ 0x61) =
// 0xcbf29ce484222344, times the prime = 0xaf63dc4c8601ec8c.
TEST(Fnv1aTest, KnownVectors) {
  struct Case {
    std::string_view text;
    std::uint64_t hash;
  };
  for (const Case& c : {Case{"", 0xcbf29ce484222325}, Case{"a", 0xaf63dc4c8601ec8c},
                        Case{"foobar", 0x85944171f73967e8}}) {
    EXPECT_EQ(base::Fnv1a64(Bytes(c.text)), c.hash) << '"' << c.text << '"';
  }
}

// Every count from none to two groups of four and a remainder, for frames of no bytes, one,
// a few and many: each frame gets its own single hash, in its own place, and nothing past the
// last is written. Frames 0 and 5 are the same bytes, 1 and 2 differ in their last byte only.
TEST(Fnv1aTest, SeveralAtOnceEqualOneByOne) {
  constexpr std::size_t kFrames = 9;
  constexpr std::uint64_t kUntouched = 0x5a5a5a5a5a5a5a5a;
  std::mt19937 random(3);
  for (const std::size_t size : {0u, 1u, 3u, 64u, 1001u}) {
    std::vector<std::vector<std::uint8_t>> frames(kFrames, std::vector<std::uint8_t>(size));
    for (auto& frame : frames) {
      for (std::uint8_t& byte : frame) byte = static_cast<std::uint8_t>(random());
    }
    frames[5] = frames[0];
    frames[2] = frames[1];
    if (size > 0) frames[2].back() ^= 1;
    std::vector<const std::uint8_t*> pointers;
    for (const auto& frame : frames) pointers.push_back(frame.data());
    for (std::size_t count = 0; count <= kFrames; ++count) {
      std::vector<std::uint64_t> hashes(count + 1, kUntouched);
      base::Fnv1a64Each(std::span(pointers).first(count), size, hashes);
      for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(hashes[i], base::Fnv1a64(frames[i]))
            << "frame " << i << " of " << count << ", " << size << " bytes";
      }
      EXPECT_EQ(hashes[count], kUntouched) << count << " frames, " << size << " bytes";
    }
  }
}

}  // namespace
