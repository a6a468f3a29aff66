// Prints, from one run, what the fast renderer gains over the reference: microseconds per
// composition and per cast on one core, passes per second of the program's own pass over a
// long walk for 1, 2, 4, 8 and all threads, and passes per second of whole hosted runs of that
// walk (untraced, traced, captured as a GIF), each with its ratio to the reference. Every
// figure is the median of several rounds, each round measuring the reference and the fast
// path in turn, since the machine may be busy with other work.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_program.h"
#include "host/common/failure.h"
#include "host/common/processors.h"
#include "host/outputs/run_outputs.h"
#include "host/run/hosted_run.h"
#include "host/run/scripted_key_source.h"
#include "render/private/frame_composer.h"
#include "render/private/ray_caster.h"
#include "render/renderer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kUp = 0x48;
constexpr std::uint8_t kDown = 0x50;
constexpr std::uint8_t kLeft = 0x4B;
constexpr std::uint8_t kRight = 0x4D;
constexpr std::uint8_t kBreak = 0x80;

constexpr int kWalkPasses = 6000;
constexpr int kSnapshotEvery = 97;
constexpr int kRounds = 7;
constexpr int kRepeatsPerSnapshot = 4;

// The byte sent before each pass of the walk (0: none): Up held for a while, turns left and
// right, a step back now and then, and quiet stretches that only compose.
std::vector<std::uint8_t> WalkKeys() {
  std::mt19937 generator(2024);
  std::vector<std::uint8_t> keys;
  static constexpr std::uint8_t kHeld[] = {kUp, kUp, kUp, kLeft, kRight, kDown};
  while (keys.size() < kWalkPasses) {
    const std::uint8_t key = kHeld[generator() % std::size(kHeld)];
    const std::size_t held = 5 + generator() % 60;
    keys.push_back(key);
    keys.resize(std::min<std::size_t>(keys.size() + held, kWalkPasses), 0);
    if (keys.size() < kWalkPasses) keys.push_back(static_cast<std::uint8_t>(key | kBreak));
    if (generator() % 4 == 0) keys.resize(std::min<std::size_t>(keys.size() + 10, kWalkPasses), 0);
  }
  return keys;
}

struct Snapshot {
  motion::Viewer viewer;
  render::ColumnBuffers columns;
  world::RowDistanceTable rows;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Seconds(Clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

render::RenderSettings Settings(render::RenderPath path, unsigned threads) {
  return {.path = path, .threads = threads};
}

void UseRenderer(bench::BenchProgram& program, render::RenderSettings settings) {
  program.state.renderer = render::Renderer(settings);
  program.state.renderer.Prepare(program.state.textureAtlas);
}

// The states of the walk at every kSnapshotEvery-th pass.
std::vector<Snapshot> WalkSnapshots(const std::vector<std::uint8_t>& keys) {
  bench::BenchProgram program;
  std::vector<Snapshot> snapshots;
  for (std::size_t pass = 0; pass < keys.size(); ++pass) {
    if (keys[pass] != 0) program.HoldKey(keys[pass]);
    driver::RunPass(program.rt, program.state, program.loop);
    if (pass % kSnapshotEvery == 0) {
      snapshots.push_back(
          {program.viewer, program.state.columnBuffers, program.state.rowDistanceTable});
    }
  }
  return snapshots;
}

// Microseconds of one call of `work`, over every snapshot.
template <typename Work>
double MicrosecondsPerCall(const std::vector<Snapshot>& snapshots, Work work) {
  const Clock::time_point start = Clock::now();
  for (const Snapshot& snapshot : snapshots) {
    for (int repeat = 0; repeat < kRepeatsPerSnapshot; ++repeat) work(snapshot);
  }
  return Seconds(Clock::now() - start) * 1e6 / double(snapshots.size() * kRepeatsPerSnapshot);
}

// One renderer on a started program, timed on the snapshots' compositions and casts.
class OneCore {
 public:
  explicit OneCore(render::RenderPath path) { UseRenderer(program_, Settings(path, 1)); }

  double Compose(const std::vector<Snapshot>& snapshots) {
    return MicrosecondsPerCall(snapshots, [this](const Snapshot& snapshot) {
      program_.state.renderer.Compose(program_.rt, snapshot.viewer, snapshot.columns, snapshot.rows,
                                      program_.state.textureAtlas);
    });
  }
  double Cast(const std::vector<Snapshot>& snapshots) {
    return MicrosecondsPerCall(snapshots, [this](const Snapshot& snapshot) {
      program_.state.renderer.Cast(snapshot.viewer, program_.state.worldMap, columns_);
    });
  }

 private:
  bench::BenchProgram program_;
  render::ColumnBuffers columns_;
};

// Passes per second of the whole walk, the program's own RunPass on every pass.
double PassesPerSecond(const std::vector<std::uint8_t>& keys, render::RenderSettings settings) {
  bench::BenchProgram program;
  UseRenderer(program, settings);
  const Clock::time_point start = Clock::now();
  for (const std::uint8_t key : keys) {
    if (key != 0) program.HoldKey(key);
    driver::RunPass(program.rt, program.state, program.loop);
  }
  return double(keys.size()) / Seconds(Clock::now() - start);
}

// A figure measured once a round, beside the reference's figure of the same round: the load
// of a shared machine drifts, so the ratio is taken within each round and its median shown.
struct Figure {
  std::vector<double> values;
  std::vector<double> ratios;

  void Add(double value, double ratio) {
    values.push_back(value);
    ratios.push_back(ratio);
  }
};

// What a whole run leaves behind besides the rate.
enum class Outputs { None, Trace, Capture };
constexpr const char* kOutputsNames[] = {"untraced", "traced", "captured"};
constexpr int kOutputsKinds = static_cast<int>(std::size(kOutputsNames));
constexpr int kWholeRunRounds = 3;

// The walk as a key script: each key typed before its pass, and Escape after the last.
host::KeyScript WalkScript(const std::vector<std::uint8_t>& keys) {
  host::KeyScript script;
  for (std::size_t pass = 0; pass < keys.size(); ++pass) {
    if (keys[pass] != 0) script.lines.push_back({pass + 1, keys[pass]});
  }
  script.lines.push_back({keys.size() + 1, 0x01});
  return script;
}

// Passes per second of a whole hosted run, as the headless host makes it, its files written to
// /dev/null (and its rate line, which the program prints, too); a capture, whose format its
// name says, to `capturePath`.
double WholeRunPassesPerSecond(const host::KeyScript& script, render::RenderSettings settings,
                               Outputs outputs, const std::string& capturePath) {
  host::OutputOptions options;
  if (outputs == Outputs::Trace) options.tracePath = "/dev/null";
  if (outputs == Outputs::Capture) options.capturePath = capturePath;
  std::fflush(stdout);
  const int savedOutput = dup(STDOUT_FILENO);
  const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  dup2(quiet, STDOUT_FILENO);
  close(quiet);
  host::ScriptedKeySource keys(script);
  const Clock::time_point start = Clock::now();
  double seconds = 0;
  {
    host::HostedRun run(keys,
                        {.pace = host::Pace{},
                         .console = host::ConsoleAt::Screen,
                         .displayReaders = host::DisplayReaders::Observers},
                        settings);
    host::Result<std::unique_ptr<host::RunOutputs>> files =
        host::CreateRunOutputs(options, host::Pace{});
    if (!files) std::exit(host::Report(files.failure()));
    (*files)->AttachTo(run);
    if (const host::Result<void> started = run.Start(); !started) {
      std::exit(host::Report(started.failure()));
    }
    static_cast<void>((*files)->Finish(run.Join(), run.Display()));
    seconds = Seconds(Clock::now() - start);
  }
  dup2(savedOutput, STDOUT_FILENO);
  close(savedOutput);
  return double(script.lines.back().pass) / seconds;
}

}  // namespace

int main() {
  const std::vector<std::uint8_t> keys = WalkKeys();
  const std::vector<Snapshot> snapshots = WalkSnapshots(keys);
  const unsigned processors = host::ProcessorsAvailable();
  std::vector<unsigned> threadCounts = {1, 2, 4, 8};
  if (std::find(threadCounts.begin(), threadCounts.end(), processors) == threadCounts.end()) {
    threadCounts.push_back(processors);
  }
  std::printf(
      "mazewalk speed: medians of %d rounds, reference and fast in turn in each round; %zu "
      "states of a %d-pass walk; %u processors\n",
      kRounds, snapshots.size(), kWalkPasses, processors);

  OneCore referenceCore(render::RenderPath::Reference);
  OneCore fastCore(render::RenderPath::Fast);
  Figure composeReference, composeFast, castReference, castFast, walkReference;
  std::vector<Figure> walkFast(threadCounts.size());
  for (int round = 0; round < kRounds; ++round) {
    const double composeSlow = referenceCore.Compose(snapshots);
    const double composeQuick = fastCore.Compose(snapshots);
    composeReference.Add(composeSlow, 1.0);
    composeFast.Add(composeQuick, composeSlow / composeQuick);
    const double castSlow = referenceCore.Cast(snapshots);
    const double castQuick = fastCore.Cast(snapshots);
    castReference.Add(castSlow, 1.0);
    castFast.Add(castQuick, castSlow / castQuick);
    const double rate = PassesPerSecond(keys, Settings(render::RenderPath::Reference, 1));
    walkReference.Add(rate, 1.0);
    for (std::size_t i = 0; i < threadCounts.size(); ++i) {
      const double fastRate =
          PassesPerSecond(keys, Settings(render::RenderPath::Fast, threadCounts[i]));
      walkFast[i].Add(fastRate, fastRate / rate);
    }
  }

  const host::KeyScript script = WalkScript(keys);
  char folder[] = "/tmp/mazewalk-speed-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    std::perror("mazewalk_speed: a folder for the captures");
    return 1;
  }
  const std::string capturePath = std::string(folder) + "/capture.gif";
  std::vector<double> wholeReference[kOutputsKinds];
  std::vector<std::vector<Figure>> wholeFast(kOutputsKinds,
                                             std::vector<Figure>(threadCounts.size()));
  for (int round = 0; round < kWholeRunRounds; ++round) {
    for (int mode = 0; mode < kOutputsKinds; ++mode) {
      const auto outputs = static_cast<Outputs>(mode);
      const double rate = WholeRunPassesPerSecond(
          script, Settings(render::RenderPath::Reference, 1), outputs, capturePath);
      wholeReference[mode].push_back(rate);
      for (std::size_t i = 0; i < threadCounts.size(); ++i) {
        const double fastRate = WholeRunPassesPerSecond(
            script, Settings(render::RenderPath::Fast, threadCounts[i]), outputs, capturePath);
        wholeFast[mode][i].Add(fastRate, fastRate / rate);
      }
    }
  }

  std::remove(capturePath.c_str());
  rmdir(folder);

  std::printf("one core        reference     fast    ratio\n");
  std::printf("composition  %9.1f us %6.1f us %7.2fx\n", Median(composeReference.values),
              Median(composeFast.values), Median(composeFast.ratios));
  std::printf("cast         %9.1f us %6.1f us %7.2fx\n", Median(castReference.values),
              Median(castFast.values), Median(castFast.ratios));
  std::printf("walk, passes per second (ratio to the reference)\n");
  std::printf("  reference       %7.0f  (1.00x)\n", Median(walkReference.values));
  for (std::size_t i = 0; i < threadCounts.size(); ++i) {
    const unsigned threads = threadCounts[i];
    std::printf("  fast, %2u thread%s %7.0f  (%.2fx)%s\n", threads, threads == 1 ? " " : "s",
                Median(walkFast[i].values), Median(walkFast[i].ratios),
                threads == processors ? "  all" : "");
  }
  std::printf(
      "whole runs, passes per second (ratio to the reference on one thread), medians of %d\n",
      kWholeRunRounds);
  std::printf("                    %-18s %-18s %-18s\n", kOutputsNames[0], kOutputsNames[1],
              kOutputsNames[2]);
  std::printf("  reference        ");
  for (int mode = 0; mode < kOutputsKinds; ++mode) {
    std::printf(" %7.0f  (1.00x)   ", Median(wholeReference[mode]));
  }
  std::printf("\n");
  for (std::size_t i = 0; i < threadCounts.size(); ++i) {
    const unsigned threads = threadCounts[i];
    std::printf("  fast, %2u thread%s", threads, threads == 1 ? " " : "s");
    for (int mode = 0; mode < kOutputsKinds; ++mode) {
      std::printf(" %7.0f  (%5.2fx)  ", Median(wholeFast[mode][i].values),
                  Median(wholeFast[mode][i].ratios));
    }
    std::printf("%s\n", threads == processors ? "all" : "");
  }
  return 0;
}
