#include "host/benchmark/benchmark.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <sstream>
#include <system_error>

#include "base/fnv1a.h"
#include "host/about/build_info.h"
#include "host/benchmark/private/benchmark_figures.h"
#include "host/benchmark/private/bundled_walk.h"
#include "host/common/error_text.h"
#include "host/common/exit_status.h"
#include "host/common/failure.h"
#include "host/common/file_kind.h"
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
// Far above the walk installed (under 5 KB), far below what a mistake in its place could hold.
constexpr std::size_t kLargestWalk = std::size_t{1} << 20;

Failure NotInstalled(std::string message) {
  return {"--benchmark: " + std::move(message), exit_status::kInternalFailure};
}

// The walk's bytes at `place`: none where it cannot be opened (not installed there); a failure
// for what is no regular file of a walk's size, which is looked at unread: opened without
// waiting (a FIFO would wait for a writer), and refused by its kind (a device such as /dev/zero
// would be read without end, a directory fails to read) or its size.
Result<std::optional<std::string>> ReadWalkFile(const std::filesystem::path& place) {
  const int descriptor = open(place.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return std::optional<std::string>{};
  const auto refused = [&](const std::string& why) {
    close(descriptor);
    return Failure{place.string() + ": " + why};
  };
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return refused("cannot read: " + ErrorText(errno));
  if (!S_ISREG(status.st_mode)) {
    return refused(std::string("is ") + KindOfFile(status.st_mode) + ", not a regular file");
  }
  std::string bytes;
  std::array<char, 65536> buffer{};
  while (true) {
    const ssize_t count = read(descriptor, buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return refused("cannot read: " + ErrorText(errno));
    if (count == 0) break;
    bytes.append(buffer.data(), static_cast<std::size_t>(count));
    // Checked as it is read too: a file that grows is cut off here.
    if (bytes.size() > kLargestWalk) {
      return refused("is larger than " + std::to_string(kLargestWalk) +
                     " bytes, more than a walk holds");
    }
  }
  close(descriptor);
  return std::optional<std::string>(std::move(bytes));
}

Result<BundledWalk> LoadInstalledWalk() {
#if defined(__EMSCRIPTEN__)
  return NotInstalled("the WebAssembly build has no walk installed; measure the native program");
#endif
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return NotInstalled("cannot find the program's own file to find its walk");
  return LoadBundledWalk(BundledWalkPlaces(executable));
}

// The pass count is the pass number of the script's last line, not the number of lines: lines at
// passes 1, 40 and 900 give 900.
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

// The figures written into the file opened at the start, emptied only now: a benchmark cut
// short (a signal, a standard output that failed or whose pipe closed) leaves it as it was, or
// not there when it was made for this run, never emptied or half written.
Result<void> WriteFigures(OutputFile file, const std::string& path,
                          const BenchmarkFigures& figures) {
  MAZEWALK_TRY(file.Empty());
  std::FILE* json = MAZEWALK_TRY(OpenStream(file.Release(), path + ": cannot create"));
  const std::string text = FormatBenchmarkAsJson(figures);
  const bool written = std::fputs(text.c_str(), json) != EOF && std::fflush(json) == 0;
  if (std::fclose(json) != 0 || !written) {
    return Failure{path + ": cannot write the figures", exit_status::kOutputFailed};
  }
  return {};
}

// Written and flushed at once, so that each play's figure shows as it is made.
bool Print(const std::string& text) {
  WriteStandardOutput(text);
  return !StandardOutputFailure();
}

}  // namespace

Result<BundledWalk> LoadBundledWalk(const std::vector<std::filesystem::path>& places) {
  std::string looked;
  for (const std::filesystem::path& place : places) {
    const Result<std::optional<std::string>> read = ReadWalkFile(place);
    if (!read) return NotInstalled(read.failure().message);
    if (!*read) {
      looked += (looked.empty() ? "" : ", ") + place.string();
      continue;
    }
    const std::string& bytes = **read;
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(base::Fnv1a64(
                      {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()})));
    std::istringstream text(bytes);
    Result<KeyScript> script = ParseKeyScript(text, place.string());
    if (!script) return NotInstalled(script.failure().message);
    return BundledWalk{std::move(script).Take(), hash};
  }
  return NotInstalled("the walk it plays is not installed (looked for " + looked + ")");
}

std::vector<std::filesystem::path> BundledWalkPlaces(const std::filesystem::path& executable) {
  // The install folder is joined relative to the binary's folder and then normalised as text: from
  // /usr/bin, a value of ../share would give /usr/share/benchmark.keys.
  const std::filesystem::path folder = executable.parent_path();
  return {(folder / MAZEWALK_DATA_FROM_BINDIR / kWalkName).lexically_normal(),
          folder / "data" / kWalkName};
}

int RunBenchmark(const BenchmarkOptions& options) {
  const Result<BundledWalk> walk = LoadInstalledWalk();
  if (!walk) return Report(walk.failure());
  // Opened (and locked, so that another run cannot write it meanwhile) as every output is, but
  // emptied and written only once every run is made: see WriteFigures.
  std::optional<OutputFile> json;
  if (!options.statsJsonPath.empty()) {
    Result<OutputFile> opened = OutputFile::Open(options.statsJsonPath);
    if (!opened) return Report(opened.failure());
    json.emplace(std::move(opened).Take());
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
    if (json) {
      const Result<void> written = WriteFigures(std::move(*json), options.statsJsonPath, figures);
      if (!written) status = Report(written.failure());
    }
  }
  return status;
}

}  // namespace host
