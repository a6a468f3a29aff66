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

// Every count from none to a group of 32 and a remainder (through every width the processor
// hashes at: 32, 16 and 8 in lanes, four interleaved, one alone, and part groups of each), for
// frames of no bytes, one, a few, a block of 64 and one byte either side, and a whole frame:
// each frame gets its own single hash, in its own place, and nothing past the last is written.
// Frames 0 and 5 are the same bytes, 1 and 2 differ in their last byte only.
TEST(Fnv1aTest, SeveralAtOnceEqualOneByOne) {
  constexpr std::size_t kFrames = 35;
  constexpr std::uint64_t kUntouched = 0x5a5a5a5a5a5a5a5a;
  std::mt19937 random(3);
  for (const std::size_t size : {0u, 1u, 3u, 63u, 64u, 65u, 1001u, 64000u}) {
    std::vector<std::vector<std::uint8_t>> frames(kFrames, std::vector<std::uint8_t>(size));
    for (auto& frame : frames) {
      for (std::uint8_t& byte : frame) byte = static_cast<std::uint8_t>(random());
    }
    frames[5] = frames[0];
    frames[2] = frames[1];
    if (size > 0) frames[2].back() ^= 1;
    std::vector<const std::uint8_t*> pointers;
    std::vector<std::uint64_t> expected;
    for (const auto& frame : frames) {
      pointers.push_back(frame.data());
      expected.push_back(base::Fnv1a64(frame));
    }
    for (std::size_t count = 0; count <= kFrames; ++count) {
      std::vector<std::uint64_t> hashes(count + 1, kUntouched);
      base::Fnv1a64Each(std::span(pointers).first(count), size, hashes);
      for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(hashes[i], expected[i])
            << "frame " << i << " of " << count << ", " << size << " bytes";
      }
      EXPECT_EQ(hashes[count], kUntouched) << count << " frames, " << size << " bytes";
    }
  }
}

// Frames whose faults a lane kernel would show: a byte taken from the wrong place in its word
// (each frame one 0xFF byte a block, at a place of its own), frames given to the wrong lanes
// (each frame the same bytes, turned by its place), the highest bytes everywhere, and random
// bytes; whole groups and part ones, of sizes with and without a part block at the end.
struct Contents {
  const char* name;
  std::uint8_t (*byte)(std::size_t frame, std::size_t at, std::uint32_t random);
};
constexpr Contents kAdversarial[] = {
    {"one 0xFF byte a block",
     [](std::size_t frame, std::size_t at, std::uint32_t) -> std::uint8_t {
       return at % 64 == (frame * 9 + 7) % 64 ? 0xFF : 0x00;
     }},
    {"the same bytes turned by the frame's place",
     [](std::size_t frame, std::size_t at, std::uint32_t) {
       return static_cast<std::uint8_t>((at + frame) * 37 + ((at + frame) >> 8));
     }},
    {"all 0xFF", [](std::size_t, std::size_t, std::uint32_t) -> std::uint8_t { return 0xFF; }},
    {"random", [](std::size_t, std::size_t,
                  std::uint32_t random) { return static_cast<std::uint8_t>(random >> 24); }},
};

using HashGroup = void (*)(const std::uint8_t* const*, std::size_t, std::size_t, std::uint64_t*);
struct Width {
  std::size_t frames;
  HashGroup hash;
  bool inLanes;
};

TEST(Fnv1aTest, EachWidthGivesEveryFrameItsOwnHash) {
  constexpr Width kWidths[] = {
      {4, &base::together::Interleaved, false},
      {8, &base::together::InLanes<1>, true},
      {16, &base::together::InLanes<2>, true},
      {32, &base::together::InLanes<4>, true},
  };
  std::mt19937 random(17);
  for (const Width& width : kWidths) {
    if (width.inLanes && !base::Fnv1a64InLanes()) continue;  // not on this processor
    for (const Contents& contents : kAdversarial) {
      for (const std::size_t size : {0u, 1u, 7u, 8u, 63u, 64u, 65u, 200u, 64000u}) {
        std::vector<std::vector<std::uint8_t>> frames(width.frames,
                                                      std::vector<std::uint8_t>(size));
        std::vector<const std::uint8_t*> pointers;
        for (std::size_t frame = 0; frame < frames.size(); ++frame) {
          for (std::size_t at = 0; at < size; ++at) {
            frames[frame][at] = contents.byte(frame, at, static_cast<std::uint32_t>(random()));
          }
          pointers.push_back(frames[frame].data());
        }
        for (const std::size_t count : {std::size_t{1}, width.frames / 2 + 1, width.frames}) {
          std::vector<std::uint64_t> hashes(count);
          width.hash(pointers.data(), count, size, hashes.data());
          for (std::size_t frame = 0; frame < count; ++frame) {
            EXPECT_EQ(hashes[frame], base::Fnv1a64(frames[frame]))
                << width.frames << " at once, " << count << " given, frame " << frame << ", "
                << contents.name << ", " << size << " bytes";
          }
        }
      }
    }
  }
}

}  // namespace
