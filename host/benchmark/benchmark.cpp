#include "host/benchmark/benchmark.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "base/fnv1a.h"
#include "host/about/build_info.h"
#include "host/benchmark/private/benchmark_figures.h"
#include "host/common/exit_status.h"
#include "host/common/failure.h"
#include "host/common/standard_output.h"
#include "host/outputs/output_file.h"
#include "host/outputs/run_statistics.h"
#include "host/run/hosted_run.h"
#include "host/run/key_script_reader.h"
#include "host/run/scripted_key_source.h"
#include "host/run/signal_watch.h"

namespace host {
namespace {

constexpr const char* kWalkName = "benchmark.keys";

Failure NotInstalled(std::string message) {
  return {"--benchmark: " + std::move(message), exit_status::kInternalFailure};
}

struct BundledWalk {
  KeyScript script;
  std::string hash;  // FNV-1a 64 of the file's bytes
};

Result<BundledWalk> LoadBundledWalk() {
#if defined(__EMSCRIPTEN__)
  return NotInstalled("the WebAssembly build has no walk installed; measure the native program");
#endif
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return NotInstalled("cannot find the program's own file to find its walk");
  std::string looked;
  for (const std::filesystem::path& place : BundledWalkPlaces(executable)) {
    std::ifstream file(place, std::ios::binary);
    if (!file) {
      looked += (looked.empty() ? "" : ", ") + place.string();
      continue;
    }
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(base::Fnv1a64(
                      {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()})));
    std::istringstream text(bytes);
    Result<KeyScript> script = ParseKeyScript(text, place.string());
    if (!script) return NotInstalled(script.failure().message);
    return BundledWalk{std::move(script).Release(), hash};
  }
  return NotInstalled("the walk it plays is not installed (looked for " + looked + ")");
}

BenchmarkConditions ConditionsOf(const BenchmarkOptions& options, const BundledWalk& walk) {
  return {.version = std::string(ProgramVersion()),
          .commit = std::string(BuildCommit()),
          .modified = BuiltFromModifiedTree(),
          .numberFormat = std::string(NumberFormatName()),
          .vectorUnit = std::string(VectorUnitName()),
          .drawingPath = options.render.path == render::RenderPath::Fast ? "fast" : "reference",
          .threads = options.render.threads,
          .processorsAvailable = options.processorsAvailable,
          .script = kWalkName,
          .scriptHash = walk.hash,
          .passes = walk.script.lines.empty() ? 0 : walk.script.lines.back().pass};
}

// One unpaced play of the walk: its passes per second, or the status it ended with.
Result<double> PlayOnce(const BundledWalk& walk, const render::RenderSettings& render,
                        const SignalWatch& signals) {
  ScriptedKeySource keys(walk.script);
  RunStatistics statistics;
  // The rate the program prints at the end stays on its screen: the benchmark's own figures are
  // its output.
  HostedRun run(keys,
                {.pace = Pace{},
                 .console = ConsoleAt::ScreenAlone,
                 .displayReaders = DisplayReaders::Observers},
                render);
  run.Observe(statistics);
  MAZEWALK_TRY(run.Start());
  if (const RunEnd end = AwaitEnd(run, signals); end.bySignal) {
    return Failure{"", end.status};
  } else if (end.status != exit_status::kNormal) {
    return Failure{"--benchmark: the walk ended with status " + std::to_string(end.status),
                   end.status};
  }
  return statistics.Figures().passesPerSecond;
}

// Opened as every output is: refused while another run writes it.
Result<std::FILE*> OpenFiguresFile(const std::string& path) {
  const int descriptor = MAZEWALK_TRY(CreateOutputFile(path));
  return OpenStream(descriptor, path + ": cannot create");
}

// Written and flushed at once, so that each play's figure shows as it is made.
bool Print(const std::string& text) {
  WriteStandardOutput(text);
  return !StandardOutputFailure();
}

}  // namespace

std::vector<std::filesystem::path> BundledWalkPlaces(const std::filesystem::path& executable) {
  const std::filesystem::path folder = executable.parent_path();
  return {(folder / MAZEWALK_DATA_FROM_BINDIR / kWalkName).lexically_normal(),
          folder / "data" / kWalkName};
}

int RunBenchmark(const BenchmarkOptions& options) {
  const Result<BundledWalk> walk = LoadBundledWalk();
  if (!walk) return Report(walk.failure());
  std::FILE* json = nullptr;
  if (!options.statsJsonPath.empty()) {
    const Result<std::FILE*> opened = OpenFiguresFile(options.statsJsonPath);
    if (!opened) return Report(opened.failure());
    json = *opened;
  }
  BenchmarkFigures figures{ConditionsOf(options, *walk), {}};
  const SignalWatch signals;
  bool printed = Print(FormatBenchmarkHeading(figures.conditions, options.runs));
  int status = exit_status::kNormal;
  for (unsigned run = 1; run <= options.runs && printed; ++run) {
    const Result<double> played = PlayOnce(*walk, options.render, signals);
    if (!played) {
      status =
          played.failure().message.empty() ? played.failure().status : Report(played.failure());
      break;
    }
    figures.passesPerSecond.push_back(*played);
    char line[64];
    std::snprintf(line, sizeof line, "run %u of %u: %.1f passes per second\n", run, options.runs,
                  *played);
    printed = Print(line);
  }
  if (status == exit_status::kNormal && printed) {
    Print(FormatBenchmarkSummary(SummariseBenchmark(figures.passesPerSecond)));
    if (json != nullptr) {
      const std::string text = FormatBenchmarkAsJson(figures);
      if (std::fputs(text.c_str(), json) == EOF || std::fflush(json) != 0) {
        status = Report(Failure{options.statsJsonPath + ": cannot write the figures",
                                exit_status::kOutputFailed});
      }
    }
  }
  if (json != nullptr) std::fclose(json);
  return status;
}

}  // namespace host
