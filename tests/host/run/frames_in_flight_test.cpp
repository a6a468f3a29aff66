// Frames in flight (an unpaced run on several threads composes whole frames on other threads)
// show every pass as the straightforward path does: the same trace for any number of threads,
// and a fault in the middle of a walk ends it at its pass with every earlier pass shown.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

#include "host/common/processors.h"
#include "host/outputs/output_file.h"
#include "host/outputs/private/trace.h"
#include "host/run/hosted_run.h"
#include "host/run/key_script_reader.h"
#include "host/run/scripted_key_source.h"
#include "runtime/run_time_error.h"

namespace host {
namespace {

constexpr std::uint8_t kGrey = 0xE0;
constexpr std::uint8_t kBreak = 0x80;
constexpr std::uint8_t kEscape = 0x01;

// Arrows held for a while and let go (grey keys, behind 0xE0), sometimes two at once.
KeyScript RandomWalk(unsigned seed, int presses) {
  static constexpr std::uint8_t kArrows[] = {0x48, 0x50, 0x4B, 0x4D};
  std::mt19937 random(seed);
  KeyScript script;
  std::uint64_t pass = 1;
  for (int press = 0; press < presses; ++press) {
    const std::uint8_t key = kArrows[random() % 4];
    pass += 1 + random() % 8;
    script.lines.push_back({pass, kGrey});
    script.lines.push_back({pass, key});
    pass += 1 + random() % 40;
    script.lines.push_back({pass, kGrey});
    script.lines.push_back({pass, static_cast<std::uint8_t>(key | kBreak)});
  }
  script.lines.push_back({pass + 1, kEscape});
  return script;
}

// The script's keys, and a run-time error raised at the start of pass `faultAt` (0: none), as
// a fault of that pass's own steps would be.
class FaultingKeys final : public KeySource {
 public:
  FaultingKeys(KeyScript script, std::uint64_t faultAt) : keys_(std::move(script)), at_(faultAt) {}
  void BeforeKeyboardRead(std::uint64_t read, pc::KeyboardSink& keyboard) override {
    if (read == at_) throw runtime::RunTimeError(6, 0);
    keys_.BeforeKeyboardRead(read, keyboard);
  }
  void WaitForKeystroke(pc::KeyboardSink& keyboard) override { keys_.WaitForKeystroke(keyboard); }

 private:
  ScriptedKeySource keys_;
  std::uint64_t at_;
};

struct Traced {
  int status = 0;
  std::string trace;
  std::array<std::uint8_t, pc::kDisplayBytes> screen{};  // display memory at the end
};

// As the headless host runs by default (frames put into display memory by a plain copy, only
// when something reads it), or as a window does (every frame there as it is shown); the trace
// with its default hashers or `hashers` (none: the program's thread hashes its frames).
Traced TraceOf(const KeyScript& script, render::RenderSettings render, std::uint64_t faultAt = 0,
               DisplayReaders readers = DisplayReaders::Observers,
               unsigned hashers = TraceWriter::DefaultHashers()) {
  const std::filesystem::path path =
      ::testing::TempDir() + "mazewalk-flight-" + std::to_string(getpid()) + ".trace";
  Traced traced;
  {
    FaultingKeys keys(script, faultAt);
    TraceWriter trace(*CreateOutputFile(path), hashers);
    HostedRun run(keys, {.pace = Pace{}, .console = ConsoleAt::Screen, .displayReaders = readers},
                  render);
    run.Observe(trace);
    EXPECT_TRUE(run.Start());
    traced.status = run.Join();
    run.Display().CopyPixels(traced.screen);
    EXPECT_TRUE(trace.Close());
  }
  std::ifstream file(path);
  traced.trace.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return traced;
}

std::string FirstLines(const std::string& text, std::uint64_t lines) {
  std::istringstream in(text);
  std::string kept;
  std::string line;
  for (std::uint64_t i = 0; i < lines && std::getline(in, line); ++i) kept += line + "\n";
  return kept;
}

constexpr render::RenderSettings kReference{.path = render::RenderPath::Reference, .threads = 1};

TEST(FramesInFlightTest, EveryThreadCountGivesTheReferenceTrace) {
  for (const unsigned seed : {1u, 2u}) {
    const KeyScript walk = RandomWalk(seed, 60);
    const Traced reference = TraceOf(walk, kReference);
    ASSERT_EQ(reference.status, 0);
    for (const unsigned threads : {1u, 2u, 3u, 4u, 7u, 8u, ProcessorsAvailable()}) {
      const Traced fast = TraceOf(walk, {.path = render::RenderPath::Fast, .threads = threads});
      EXPECT_EQ(fast.status, 0) << threads << " threads";
      EXPECT_TRUE(fast.trace == reference.trace) << threads << " threads, seed " << seed;
    }
    // Frames in flight put into display memory as they are shown, as for a window.
    const Traced shown = TraceOf(walk, {.path = render::RenderPath::Fast, .threads = 4}, 0,
                                 DisplayReaders::AnyThread);
    EXPECT_TRUE(shown.trace == reference.trace) << "4 threads shown, seed " << seed;
    // The trace's own hashing, of frames that come without their hashes: on the program's
    // thread, or on one hasher, with the reference or the fast path on one thread.
    for (const unsigned hashers : {0u, 1u}) {
      for (const render::RenderSettings& render :
           {kReference, render::RenderSettings{.path = render::RenderPath::Fast, .threads = 1}}) {
        const Traced own = TraceOf(walk, render, 0, DisplayReaders::Observers, hashers);
        EXPECT_TRUE(own.trace == reference.trace) << hashers << " hashers, seed " << seed;
      }
    }
  }
}

// Also the screen the run leaves: the last frame before the fault, under the report, whose
// pixels had not all gone into display memory before the fault.
TEST(FramesInFlightTest, AFaultEndsTheRunAtItsPassWithEveryEarlierPassShown) {
  const KeyScript walk = RandomWalk(3, 30);
  const Traced reference = TraceOf(walk, kReference);
  for (const std::uint64_t faultAt : {2u, 57u, 333u}) {
    const Traced referenceFaulted = TraceOf(walk, kReference, faultAt);
    for (const unsigned threads : {1u, 8u}) {
      const Traced faulted =
          TraceOf(walk, {.path = render::RenderPath::Fast, .threads = threads}, faultAt);
      EXPECT_EQ(faulted.status, runtime::kRunTimeErrorExitStatus);
      EXPECT_EQ(faulted.trace, FirstLines(reference.trace, faultAt - 1))
          << "fault at pass " << faultAt << ", " << threads << " threads";
      EXPECT_TRUE(faulted.screen == referenceFaulted.screen)
          << "fault at pass " << faultAt << ", " << threads << " threads";
    }
    // The frames the trace still held in a job on the program's thread are written too.
    const Traced own = TraceOf(walk, kReference, faultAt, DisplayReaders::Observers, 0);
    EXPECT_EQ(own.status, runtime::kRunTimeErrorExitStatus);
    EXPECT_EQ(own.trace, FirstLines(reference.trace, faultAt - 1))
        << "fault at pass " << faultAt << ", no hashers";
  }
}

}  // namespace
}  // namespace host
