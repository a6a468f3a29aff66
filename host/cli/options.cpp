#include "host/cli/options.h"

#include <sched.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

#include "host/run/count.h"
#include "host/run/exit_status.h"
#include "host/run/failure.h"
#include "host/run/pacer.h"

namespace host {
namespace {

constexpr std::string_view kAllProcessors = "auto";
constexpr unsigned kMostThreads = 256;
// The last pass a run can count to (a key script's passes end there too).
constexpr std::uint64_t kLastPass = kLargestCount - 1;
#if defined(__EMSCRIPTEN__)
constexpr bool kWorkerThreadsBuilt = false;
#else
constexpr bool kWorkerThreadsBuilt = true;
#endif

bool IsGifName(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  for (char& character : extension) {
    character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
  }
  return extension == ".gif";
}

// "auto" or a number of threads from 1 to kMostThreads.
std::optional<unsigned> ParseThreads(const std::string& text) {
  if (text == kAllProcessors) return ProcessorsAvailable();
  const std::optional<std::uint64_t> count = ParseCount(text, 1, kMostThreads);
  if (!count) return std::nullopt;
  return static_cast<unsigned>(*count);
}

struct CommandLine {
  CLI::App app{"A first-person walk through a small ray-cast maze.", "mazewalk"};
  Options options;
  std::string paceText;
  std::string threadsText{kAllProcessors};
  bool reference = false;
  CLI::Option* pace = nullptr;
  std::string statsText;
  CLI::Option* stats = nullptr;
  std::string screenshotAtText;
  CLI::Option* screenshotAt = nullptr;
  std::string captureEveryText;
  CLI::Option* captureEvery = nullptr;

  CommandLine() {
    app.set_version_flag("--version", "mazewalk " MAZEWALK_VERSION);
    pace = app.add_option("--pace", paceText,
                          "passes per second, 0.01 to 1000000, or \"max\" for unpaced (window: 35; "
                          "headless: max)")
               ->type_name("N|max");
    CLI::Option* headless =
        app.add_flag("--headless", options.headless, "run without a window, keys from --script");
    CLI::Option* script =
        app.add_option("--script", options.scriptPath, "key script: lines of \"PASS BYTE\"")
            ->type_name("FILE");
    app.add_option("--trace", options.outputs.tracePath,
                   "write one line per composed frame to FILE")
        ->type_name("FILE");
    CLI::Option* screenshot = app.add_option("--screenshot", options.outputs.screenshotPath,
                                             "write the last picture to FILE as an indexed PNG")
                                  ->type_name("FILE.png");
    screenshotAt =
        app.add_option("--screenshot-at", screenshotAtText,
                       "keep the picture after pass PASS (no rate on it) for --screenshot")
            ->type_name("PASS");
    app.add_option("--record", options.outputs.recordPath,
                   "write the walk as a key script to FILE, to replay with --script")
        ->type_name("FILE");
    stats = app.add_option("--stats", statsText,
                           "print the run's figures to standard error, or to FILE")
                ->type_name("[FILE]")
                ->expected(0, 1);
    app.add_option("--stats-json", options.outputs.statsJsonPath,
                   "write the run's figures to FILE as one JSON object")
        ->type_name("FILE");
    CLI::Option* capture =
        app.add_option("--capture", options.outputs.capturePath,
                       "write the composed frames to FILE.gif, an animation at the pace")
            ->type_name("FILE.gif");
    captureEvery =
        app.add_option("--capture-every", captureEveryText, "keep every Nth frame (default 1)")
            ->type_name("N")
            ->needs(capture);
    app.add_option("--threads", threadsText,
                   "threads that draw each pass, or \"auto\" for every processor this process "
                   "may run on (default: auto; 1: no worker threads)")
        ->type_name("N|auto");
    app.add_flag("--reference", reference,
                 "draw with the straightforward exact path, one pixel and one ray at a time");
    headless->needs(script);
    script->needs(headless);
    screenshotAt->needs(screenshot);
    AddWindowOptions(app, options.window, *headless);
    app.failure_message([](const CLI::App*, const CLI::Error& error) {
      return ProgramLine(std::string(error.what()) + " (see --help)");
    });
  }
};

Failure BadInput(std::string message) {
  return {std::move(message), exit_status::kBadInput};
}

// An empty FILE would otherwise read as "none" (or as a file that is not there).
Result<void> CheckPathsNotEmpty(const CLI::App& app) {
  for (const char* name : {"--script", "--trace", "--screenshot", "--record", "--stats-json",
                           "--capture", "--screenshot-dir"}) {
    const CLI::Option* option = app.get_option_no_throw(name);
    if (option != nullptr && option->count() > 0 && option->as<std::string>().empty()) {
      return BadInput(std::string(name) + ": the path is empty");
    }
  }
  return {};
}

// The options as parsed, with what CLI11 leaves as text resolved and checked.
Result<Options> Resolve(const CommandLine& line) {
  if (auto checked = CheckPathsNotEmpty(line.app); !checked) return checked.failure();
  Options options = line.options;
  if (line.stats->count() > 0) options.outputs.statsPath = line.statsText;
  if (!kWritesImageFiles) {
    for (const auto& [name, path] : {std::pair{"--screenshot", options.outputs.screenshotPath},
                                     std::pair{"--capture", options.outputs.capturePath}}) {
      if (!path.empty()) return BadInput(std::string(name) + ": this build writes no image files");
    }
  }
  if (!options.outputs.capturePath.empty() && !IsGifName(options.outputs.capturePath)) {
    return BadInput("--capture: cannot tell the format of \"" + options.outputs.capturePath +
                    "\"; the supported one is .gif (an animated GIF)");
  }
  if (line.screenshotAt->count() > 0) {
    options.outputs.screenshotAt = ParseCount(line.screenshotAtText, 1, kLastPass);
    if (!options.outputs.screenshotAt) {
      return BadInput("--screenshot-at: " +
                      CountExpected("a pass number", 1, kLastPass, line.screenshotAtText));
    }
  }
  if (line.captureEvery->count() > 0) {
    const std::optional<std::uint64_t> every = ParseCount(line.captureEveryText, 1, kLargestCount);
    if (!every) {
      return BadInput("--capture-every: " +
                      CountExpected("a number of frames", 1, kLargestCount, line.captureEveryText));
    }
    options.outputs.captureEvery = *every;
  }
  const std::optional<unsigned> threads = ParseThreads(line.threadsText);
  if (!threads) {
    return BadInput("--threads: " + CountExpected("\"auto\" or a number of threads", 1,
                                                  kMostThreads, line.threadsText));
  }
  // WebAssembly draws on the program's own thread: a worker thread each would need a web worker
  // of its own, started before the run.
  options.render.threads = kWorkerThreadsBuilt ? *threads : 1;
  // "auto" takes what the system gives; a number asked for is the number drawn with.
  if (line.threadsText == kAllProcessors) options.render.threadCount = render::ThreadCount::AtMost;
  if (line.reference) options.render.path = render::RenderPath::Reference;
  if (line.pace->count() == 0) {
    options.pace = options.headless ? Pace{} : Pace{kWindowPace};
    return options;
  }
  const std::optional<Pace> pace = ParsePace(line.paceText);
  if (!pace) {
    return BadInput(
        "--pace: expected passes per second from 0.01 to 1000000, or \"max\", found \"" +
        line.paceText + "\"");
  }
  options.pace = *pace;
  return options;
}

}  // namespace

unsigned ProcessorsAvailable() {
#if defined(__EMSCRIPTEN__)
  return 1;  // the program's own thread is all there is
#else
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
#endif
}

std::variant<Options, int> ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                                            std::ostream& error) {
  CommandLine line;
  try {
    line.app.parse(argc, argv);
  } catch (const CLI::ParseError& failure) {
    const int status = line.app.exit(failure, out, error);
    return status == 0 ? exit_status::kNormal : exit_status::kBadInput;
  }
  Result<Options> options = Resolve(line);
  if (!options) return Report(error, options.failure());
  return *options;
}

}  // namespace host
