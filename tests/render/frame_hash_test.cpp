#include "render/private/frame_hash.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <vector>

#include "base/fnv1a.h"

namespace {

// Each lane against the scalar hash of its own frame: frames of random bytes, a frame of
// zeros and one of 0xFF bytes among them, whole frames and short ones.
TEST(FrameHashTest, EachLaneIsTheHashOfItsOwnFrame) {
  if (!render::HashesFramesInLanes()) GTEST_SKIP() << "this processor hashes one frame at a time";
  std::mt19937 random(11);
  for (const std::size_t size : {std::size_t{8}, std::size_t{64}, std::size_t{64000}}) {
    std::vector<std::vector<std::uint8_t>> frames(render::kFramesHashedInLanes,
                                                  std::vector<std::uint8_t>(size));
    for (std::size_t lane = 2; lane < frames.size(); ++lane) {
      for (std::uint8_t& byte : frames[lane]) byte = static_cast<std::uint8_t>(random());
    }
    std::fill(frames[1].begin(), frames[1].end(), std::uint8_t{0xFF});
    std::array<const std::uint8_t*, render::kFramesHashedInLanes> pointers{};
    for (std::size_t lane = 0; lane < frames.size(); ++lane) pointers[lane] = frames[lane].data();
    const auto hashes = render::HashFramesInLanes(pointers, size);
    for (std::size_t lane = 0; lane < frames.size(); ++lane) {
      EXPECT_EQ(hashes[lane], base::Fnv1a64(frames[lane])) << "lane " << lane << ", " << size;
    }
  }
}

}  // namespace

// The widest group while one fills, then narrower ones: every count of frames up to two groups
// of four and a remainder gives each frame its own hash, in place.
TEST(FrameHashTest, EachOfSeveralFramesGetsItsOwnHash) {
  std::mt19937 random(5);
  std::vector<std::vector<std::uint8_t>> frames(9, std::vector<std::uint8_t>(64));
  for (auto& frame : frames) {
    for (std::uint8_t& byte : frame) byte = static_cast<std::uint8_t>(random());
  }
  std::vector<const std::uint8_t*> pointers;
  for (const auto& frame : frames) pointers.push_back(frame.data());
  for (std::size_t count = 0; count <= frames.size(); ++count) {
    std::vector<std::uint64_t> hashes(count);
    base::Fnv1a64Each(std::span(pointers).first(count), 64, hashes);
    for (std::size_t i = 0; i < count; ++i) {
      EXPECT_EQ(hashes[i], base::Fnv1a64(frames[i])) << "frame " << i << " of " << count;
    }
  }
}
