#include "host/outputs/private/trace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "host/common/exit_status.h"
#include "host/outputs/output_file.h"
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
  const runtime::PassReport pass{7, 0x0d, -1, 2, 1.5f, -0.0f, 0.1f, 15};
  EXPECT_EQ(FormatTraceLine(pass, 0x00000000000000abu),
            "7 0d -1 2 3fc00000 80000000 3dcccccd 15 00000000000000ab\n");
}

TEST(TraceTest, ExtremesKeepTheirFullWidth) {
  const runtime::PassReport pass{
      std::numeric_limits<std::uint64_t>::max(), 0xff,
      std::numeric_limits<std::int16_t>::min(),  std::numeric_limits<std::int16_t>::max(),
      std::numeric_limits<float>::quiet_NaN(),   std::numeric_limits<float>::denorm_min(),
      -std::numeric_limits<float>::max(),        -1};
  EXPECT_EQ(
      FormatTraceLine(pass, 0xffffffffffffffffu),
      "18446744073709551615 ff -32768 32767 7fc00000 00000001 ff7fffff -1 ffffffffffffffff\n");
}

TEST(TraceTest, WriterRecordsThePassAndTheHashOfDisplayMemory) {
  pc::Machine machine;
  std::uint8_t* display = machine.SegmentBase(pc::kDisplaySegment);
  for (int offset = 0; offset < pc::kDisplayBytes; ++offset) {
    display[offset] = static_cast<std::uint8_t>(offset * 7);
  }
  display[pc::kDisplayBytes] = 0x55;  // just past the screen: not part of the frame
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
    TraceWriter writer(*CreateOutputFile(path));
    writer.PassComposed(pass, machine.Display());
    ASSERT_TRUE(writer.Close());
  }
  std::ifstream file(path);
  const std::string written((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
  const std::uint64_t frame = Fnv1a64({display, pc::kDisplayBytes});
  EXPECT_EQ(written, FormatTraceLine(pass, frame));
  std::filesystem::remove(path);
}

// Through a symbolic link to a file not yet there, the file is made where the link leads.
TEST(TraceTest, ALinkToAMissingFileGetsItsTargetMade) {
  const std::filesystem::path link =
      ::testing::TempDir() + "mazewalk-link-" + std::to_string(getpid()) + ".trace";
  const std::filesystem::path target = link.string() + ".target";
  std::filesystem::remove(target);
  std::filesystem::create_symlink(target.filename(), link);
  {
    pc::Machine machine;
    TraceWriter writer(*CreateOutputFile(link));
    writer.PassComposed(runtime::PassReport{}, machine.Display());
    EXPECT_TRUE(writer.Close());
  }
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_GT(std::filesystem::file_size(target), 0u);
  std::filesystem::remove(link);
  std::filesystem::remove(target);
}

TEST(TraceTest, AFileThatCannotBeCreatedIsRefusedWithItsName) {
  const Result<int> created = CreateOutputFile("/nonexistent/dir/run.trace");
  ASSERT_FALSE(created);
  EXPECT_EQ(created.failure().message,
            "/nonexistent/dir/run.trace: cannot create: No such file or directory");
  EXPECT_EQ(created.failure().status, exit_status::kOutputFailed);
}

TEST(TraceTest, AFailedWriteSaysWhy) {
  pc::Machine machine;
  TraceWriter writer(*CreateOutputFile("/dev/full"));
  runtime::PassReport pass;
  pass.pass = 1;
  writer.PassComposed(pass, machine.Display());
  EXPECT_FALSE(writer.Close());
  EXPECT_EQ(writer.FailureReason(), "No space left on device");
  EXPECT_EQ(writer.LinesWritten(), 0u);
}

// Writes `passes` lines under a file-size limit and tells on standard error how it went.
void WriteUnderLimit(const std::filesystem::path& path, rlim_t bytes, std::uint64_t passes) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
  pc::Machine machine;
  TraceWriter writer(*CreateOutputFile(path));
  runtime::PassReport pass;
  for (pass.pass = 1; pass.pass <= passes; ++pass.pass)
    writer.PassComposed(pass, machine.Display());
  const bool closed = writer.Close();
  std::fprintf(stderr, "%s, %s, %llu lines\n", closed ? "closed" : "failed",
               writer.FailureReason().c_str(),
               static_cast<unsigned long long>(writer.LinesWritten()));
  std::exit(0);
}

// Under a file-size limit the write that crosses it gets only part of its bytes out: the file
// is cut back to whole lines, the first ones of the run.
TEST(TraceTest, AFailedWriteLeavesWholeLinesOnly) {
  const std::filesystem::path path =
      ::testing::TempDir() + "mazewalk-limited-" + std::to_string(getpid()) + ".trace";
  constexpr rlim_t kLimit = 10000;
  EXPECT_EXIT(WriteUnderLimit(path, kLimit, 1000), ::testing::ExitedWithCode(0),
              "^failed, File too large, [0-9]+ lines\n$");
  pc::Machine machine;
  const std::uint8_t* display = machine.SegmentBase(pc::kDisplaySegment);
  const std::uint64_t frame = Fnv1a64({display, pc::kDisplayBytes});
  std::string expected;
  for (std::uint64_t pass = 1; expected.size() <= kLimit; ++pass) {
    runtime::PassReport report;
    report.pass = pass;
    const std::string line = FormatTraceLine(report, frame);
    if (expected.size() + line.size() > kLimit) break;
    expected += line;
  }
  std::ifstream file(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), expected);
  std::filesystem::remove(path);
}

// With standard output on `path` holding `printed` (as `> path` after the program printed
// it), writes `passes` lines of a trace on /dev/stdout under a file-size limit of `bytes`.
void WriteOnStandardOutput(const std::filesystem::path& path, const std::string& printed,
                           rlim_t bytes, std::uint64_t passes) {
  std::signal(SIGXFSZ, SIG_IGN);
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(file, STDOUT_FILENO);
  close(file);
  if (write(STDOUT_FILENO, printed.data(), printed.size()) != static_cast<ssize_t>(printed.size()))
    std::exit(1);
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
  pc::Machine machine;
  TraceWriter writer(*CreateOutputFile("/dev/stdout"));
  runtime::PassReport pass;
  for (pass.pass = 1; pass.pass <= passes; ++pass.pass)
    writer.PassComposed(pass, machine.Display());
  std::fprintf(stderr, "%s\n", writer.Close() ? "closed" : writer.FailureReason().c_str());
  std::exit(0);
}

// A trace on standard output's file (--trace /dev/stdout > file) follows what was printed there,
// as through a pipe, instead of writing over it from the start of the file; one that fails
// there is cut back to whole lines after it.
TEST(TraceTest, OnStandardOutputsFileTheTraceFollowsWhatWasPrinted) {
  const std::filesystem::path path =
      ::testing::TempDir() + "mazewalk-stdout-" + std::to_string(getpid()) + ".txt";
  const std::string printed = " 123.4 \n";
  pc::Machine machine;
  const std::uint8_t* display = machine.SegmentBase(pc::kDisplaySegment);
  const std::uint64_t frame = Fnv1a64({display, pc::kDisplayBytes});
  const auto lines = [&](std::uint64_t passes) {
    std::string text;
    for (runtime::PassReport report; report.pass < passes;) {
      ++report.pass;
      text += FormatTraceLine(report, frame);
    }
    return text;
  };
  const auto held = [&path] {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  constexpr rlim_t kNoLimit = RLIM_INFINITY;
  EXPECT_EXIT(WriteOnStandardOutput(path, printed, kNoLimit, 3), ::testing::ExitedWithCode(0),
              "^closed\n$");
  EXPECT_EQ(held(), printed + lines(3));

  constexpr rlim_t kLimit = 10000;
  EXPECT_EXIT(WriteOnStandardOutput(path, printed, kLimit, 1000), ::testing::ExitedWithCode(0),
              "^File too large\n$");
  const std::string trace = held().substr(std::min(printed.size(), held().size()));
  EXPECT_EQ(held().substr(0, printed.size()), printed);
  const auto whole = static_cast<std::uint64_t>(std::count(trace.begin(), trace.end(), '\n'));
  EXPECT_GT(whole, 0u);
  EXPECT_EQ(trace, lines(whole));
  EXPECT_GT(printed.size() + lines(whole + 1).size(), kLimit);
  std::filesystem::remove(path);
}

// However many threads hash the frames, and however the ring wraps (many more frames than its
// slots), the lines come out in pass order with the hash of each pass's own frame. Some runs of
// passes come with their hashes (a renderer's, here made up: the pass's number), which the
// lines take as they are, in their places among the others.
TEST(TraceTest, FramesHashedOnOtherThreadsGiveTheLinesInOrder) {
  pc::Machine machine;
  std::uint8_t* display = machine.SegmentBase(pc::kDisplaySegment);
  constexpr int kPasses = 203;  // not a whole number of the frames hashed together
  const auto comesHashed = [](int pass) { return pass % 50 >= 20 && pass % 50 < 31; };
  std::string expected;
  for (int pass = 1; pass <= kPasses; ++pass) {
    display[pass * 97 % pc::kDisplayBytes] ^= static_cast<std::uint8_t>(pass);
    runtime::PassReport report;
    report.pass = static_cast<std::uint64_t>(pass);
    const std::uint64_t hash =
        comesHashed(pass) ? report.pass : Fnv1a64({display, pc::kDisplayBytes});
    expected += FormatTraceLine(report, hash);
  }
  for (const unsigned hashers : {0u, 1u, 3u, TraceWriter::kMostHashers}) {
    std::fill_n(display, pc::kDisplayBytes, std::uint8_t{0});
    const std::filesystem::path path = ::testing::TempDir() + "mazewalk-hashers-" +
                                       std::to_string(getpid()) + "-" + std::to_string(hashers) +
                                       ".trace";
    {
      TraceWriter writer(*CreateOutputFile(path), hashers);
      for (int pass = 1; pass <= kPasses; ++pass) {
        display[pass * 97 % pc::kDisplayBytes] ^= static_cast<std::uint8_t>(pass);
        runtime::PassReport report;
        report.pass = static_cast<std::uint64_t>(pass);
        report.hasDigest = comesHashed(pass);
        report.digest = report.hasDigest ? report.pass : 0;
        writer.PassComposed(report, machine.Display());
      }
      ASSERT_TRUE(writer.Close());
      EXPECT_EQ(writer.LinesWritten(), static_cast<std::uint64_t>(kPasses));
    }
    std::ifstream file(path);
    const std::string written((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
    EXPECT_EQ(written, expected) << hashers << " hashers";
    std::filesystem::remove(path);
  }
}

// A run may end with a job of frames part filled, by any number of frames: every count of
// passes up to a job of 32 and one more, hashed on the program's thread and by hashers, gives
// each pass its line, none lost and none twice.
TEST(TraceTest, APartJobAtTheEndOfARunIsWrittenWhole) {
  pc::Machine machine;
  std::uint8_t* display = machine.SegmentBase(pc::kDisplaySegment);
  constexpr int kMostPasses = 33;
  std::vector<std::string> expected;  // the lines of passes 1 ... kMostPasses
  for (int pass = 1; pass <= kMostPasses; ++pass) {
    display[pass * 1013 % pc::kDisplayBytes] ^= static_cast<std::uint8_t>(pass * 7 + 1);
    runtime::PassReport report;
    report.pass = static_cast<std::uint64_t>(pass);
    expected.push_back(FormatTraceLine(report, Fnv1a64({display, pc::kDisplayBytes})));
  }
  const std::filesystem::path path =
      ::testing::TempDir() + "mazewalk-part-job-" + std::to_string(getpid()) + ".trace";
  for (const unsigned hashers : {0u, 1u, TraceWriter::kMostHashers}) {
    for (int passes = 1; passes <= kMostPasses; ++passes) {
      std::fill_n(display, pc::kDisplayBytes, std::uint8_t{0});
      {
        TraceWriter writer(*CreateOutputFile(path), hashers);
        for (int pass = 1; pass <= passes; ++pass) {
          display[pass * 1013 % pc::kDisplayBytes] ^= static_cast<std::uint8_t>(pass * 7 + 1);
          runtime::PassReport report;
          report.pass = static_cast<std::uint64_t>(pass);
          writer.PassComposed(report, machine.Display());
        }
        ASSERT_TRUE(writer.Close());
        EXPECT_EQ(writer.LinesWritten(), static_cast<std::uint64_t>(passes));
      }
      std::ifstream file(path);
      const std::string written((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
      std::string lines;
      for (int pass = 1; pass <= passes; ++pass)
        lines += expected[static_cast<std::size_t>(pass - 1)];
      EXPECT_EQ(written, lines) << passes << " passes, " << hashers << " hashers";
    }
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace host
