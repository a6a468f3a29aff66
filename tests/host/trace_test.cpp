#include "host/trace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string_view>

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

TEST(TraceTest, WriterRecordsThePortByteAndTheHashOfDisplayMemory) {
  runtime::Machine machine;
  std::uint8_t* display = machine.SegmentBase(runtime::kDisplaySegment);
  for (int offset = 0; offset < runtime::kDisplayBytes; ++offset) {
    display[offset] = static_cast<std::uint8_t>(offset * 7);
  }
  display[runtime::kDisplayBytes] = 0x55;  // just past the screen: not part of the frame
  machine.KeyboardSend(0x4D);
  machine.In(static_cast<std::uint16_t>(runtime::Port::KeyboardData));
  const std::filesystem::path path =
      ::testing::TempDir() + "mazewalk-trace-" + std::to_string(getpid()) + ".trace";
  input::Viewer viewer;
  viewer.x = 2.25f;
  viewer.y = 3.5f;
  viewer.angle = -0.5f;
  viewer.bobPhase = 3;
  {
    TraceWriter writer(path, machine);
    writer.PassComposed({41, 1, -1, viewer});
    ASSERT_TRUE(writer.Close());
  }
  std::ifstream file(path);
  const std::string written((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
  const std::uint64_t frame = Fnv1a64({display, runtime::kDisplayBytes});
  EXPECT_EQ(written, FormatTraceLine({41, 0x4D, 1, -1, 2.25f, 3.5f, -0.5f, 3, frame}));
  std::filesystem::remove(path);
}

TEST(TraceTest, WriterRefusesAFileItCannotCreate) {
  runtime::Machine machine;
  EXPECT_THROW(TraceWriter("/nonexistent/dir/run.trace", machine), std::system_error);
}

}  // namespace
}  // namespace host
