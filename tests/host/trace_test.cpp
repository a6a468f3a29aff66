/*
 * Pins the text format of the run trace, one line per pass, down to the last digit. Fnv1a64 hashes
 * the frame, FormatTraceLine turns the fields into text, and TraceWriter joins the two and writes
 * the file. The writer's test relies on the hash and the format, which the tests before it check
 * against fixed values.
 */
#include "host/trace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string_view>

#include "pc/machine.h"

namespace host {
namespace {

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(TraceTest, FrameHashIsFnv1a64) {
  // Published FNV-1a 64 test vectors.
  EXPECT_EQ(Fnv1a64({}), 0xcbf29ce484222325u);
  EXPECT_EQ(Fnv1a64(Bytes("a")), 0xaf63dc4c8601ec8cu);
  EXPECT_EQ(Fnv1a64(Bytes("foobar")), 0x85944171f73967e8u);
}

TEST(TraceTest, LineHasFixedWidthHexAndSignedDecimals) {
  // Floats are written as their bit patterns, so no rounding can hide a difference: 1.5f gives
  // 3fc00000, and -0.0f keeps its sign as 80000000.
  const TraceFields fields{7, 0x0d, -1, 2, 1.5f, -0.0f, 0.1f, 15, 0x00000000000000abu};
  EXPECT_EQ(FormatTraceLine(fields), "7 0d -1 2 3fc00000 80000000 3dcccccd 15 00000000000000ab\n");
}

TEST(TraceTest, ExtremesKeepTheirFullWidth) {
  const TraceFields fields{std::numeric_limits<std::uint64_t>::max(),
                           0xff,
                           std::numeric_limits<std::int16_t>::min(),
                           std::numeric_limits<std::int16_t>::max(),
                           std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::denorm_min(),
                           -std::numeric_limits<float>::max(),
                           -1,
                           0xffffffffffffffffu};
  EXPECT_EQ(
      FormatTraceLine(fields),
      "18446744073709551615 ff -32768 32767 7fc00000 00000001 ff7fffff -1 ffffffffffffffff\n");
}

TEST(TraceTest, WriterRecordsThePassAndTheHashOfDisplayMemory) {
  pc::Machine machine;
  std::uint8_t* display = machine.SegmentBase(pc::kDisplaySegment);
  for (int offset = 0; offset < pc::kDisplayBytes; ++offset) {
    // The cast keeps the low byte, so offset 37 stores 259 - 256 = 3.
    display[offset] = static_cast<std::uint8_t>(offset * 7);
  }
  display[pc::kDisplayBytes] = 0x55;  // just past the screen: not part of the frame
  // The process id keeps test processes that run at the same time out of each other's file.
  const std::filesystem::path path =
      ::testing::TempDir() + "mazewalk-trace-" + std::to_string(getpid()) + ".trace";
  runtime::PassReport pass;
  pass.pass = 41;
  pass.port = 0x4D;
  pass.turn = 1;
  pass.move = -1;
  pass.x = 2.25f;
  pass.y = 3.5f;
  pass.angle = -0.5f;
  pass.bobPhase = 3;
  {
    // Closed and destroyed before the file is read back, so that the whole line is on disk by
    // then.
    TraceWriter writer(path);
    writer.PassComposed(pass, machine.Display());
    ASSERT_TRUE(writer.Close());
  }
  std::ifstream file(path);
  const std::string written((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
  // Display memory has not changed since PassComposed, so hashing it now gives the frame hash the
  // writer should have recorded.
  const std::uint64_t frame = Fnv1a64({display, pc::kDisplayBytes});
  EXPECT_EQ(written, FormatTraceLine({41, 0x4D, 1, -1, 2.25f, 3.5f, -0.5f, 3, frame}));
  std::filesystem::remove(path);
}

TEST(TraceTest, WriterRefusesAFileItCannotCreate) {
  EXPECT_THROW(TraceWriter("/nonexistent/dir/run.trace"), std::system_error);
}

}  // namespace
}  // namespace host
