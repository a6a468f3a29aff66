#include "host/cli/options.h"

#include <sched.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "host/outputs/capture.h"
#include "host/run/exit_status.h"
#include "host/run/failure.h"
#include "host/run/pacer.h"

namespace host {
namespace {

constexpr std::string_view kAllProcessors = "auto";
constexpr unsigned kMostThreads = 256;
#if defined(__EMSCRIPTEN__)
constexpr bool kWorkerThreadsBuilt = false;
#else
constexpr bool kWorkerThreadsBuilt = true;
#endif

// "auto" or a number of threads from 1 to kMostThreads.
std::optional<unsigned> ParseThreads(const std::string& text) {
  if (text == kAllProcessors) return ProcessorsAvailable();
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0 ||
      value > kMostThreads) {
    return std::nullopt;
  }
  return value;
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
    CLI::Option* screenshotAt =
        app.add_option("--screenshot-at", options.outputs.screenshotAt,
                       "keep the picture after pass PASS (no rate on it) for --screenshot")
            ->type_name("PASS")
            ->check(CLI::PositiveNumber);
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
    CLI::Option* capture = app.add_option("--capture", options.outputs.capturePath,
                                          "write the composed frames at the pace to FILE: an "
                                          "exact animated GIF, or H.264 (.mp4) or VP9 (.webm)")
                               ->type_name("FILE.gif|.mp4|.webm");
    app.add_option("--capture-every", options.outputs.captureEvery,
                   "keep every Nth frame (default 1)")
        ->type_name("N")
        ->check(CLI::PositiveNumber)
        ->needs(capture);
    app.add_option("--capture-scale", options.outputs.captureScale,
                   "frames of N times 320x240, 1 to " + std::to_string(kLargestCaptureScale) +
                       " (default: 1 for a GIF, 4 for a video)")
        ->type_name("N")
        ->check(CLI::Range(1, kLargestCaptureScale))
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

// The capture's format from its name, and one this build writes at the pace of `pace`.
Result<void> CheckCapture(const OutputOptions& outputs, Pace pace) {
  if (outputs.capturePath.empty()) return {};
  const std::optional<CaptureFormat> format = CaptureFormatOf(outputs.capturePath);
  if (!format) {
    return BadInput("--capture: cannot tell the format of \"" + outputs.capturePath +
                    "\"; the supported ones are .gif (an animated GIF), .mp4 (H.264) and .webm "
                    "(VP9)");
  }
  if (*format == CaptureFormat::Gif) return {};
  if (!kWritesVideoFiles) {
    return BadInput(
        "--capture: this build writes no video files (it has no FFmpeg); .gif is "
        "supported");
  }
  // WebM times frames in whole milliseconds.
  constexpr double kMostWebMFramesPerSecond = 1000;
  const double framesPerSecond =
      pace.value_or(kWindowPace) / static_cast<double>(outputs.captureEvery);
  if (*format == CaptureFormat::WebM && framesPerSecond > kMostWebMFramesPerSecond) {
    return BadInput(
        "--capture: a WebM file holds at most 1000 frames a second, and this pace "
        "keeps more; keep fewer with --capture-every, or capture to .mp4");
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
  const std::optional<unsigned> threads = ParseThreads(line.threadsText);
  if (!threads) {
    return BadInput("--threads: expected \"auto\" or a number of threads from 1 to " +
                    std::to_string(kMostThreads) + ", found \"" + line.threadsText + "\"");
  }
  // WebAssembly draws on the program's own thread: a worker thread each would need a web worker
  // of its own, started before the run.
  options.render.threads = kWorkerThreadsBuilt ? *threads : 1;
  if (line.reference) options.render.path = render::RenderPath::Reference;
  if (line.pace->count() == 0) {
    options.pace = options.headless ? Pace{} : Pace{kWindowPace};
  } else {
    const std::optional<Pace> pace = ParsePace(line.paceText);
    if (!pace) {
      return BadInput(
          "--pace: expected passes per second from 0.01 to 1000000, or \"max\", found \"" +
          line.paceText + "\"");
    }
    options.pace = *pace;
  }
  if (auto checked = CheckCapture(options.outputs, options.pace); !checked) {
    return checked.failure();
  }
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
