#include "host/cli/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "host/about/build_info.h"
#include "host/cli/private/help_text.h"
#include "host/cli/private/settings_commands.h"
#include "host/cli/private/settings_file.h"
#include "host/common/count.h"
#include "host/common/exit_status.h"
#include "host/common/failure.h"
#include "host/common/plain_text.h"
#include "host/outputs/capture.h"
#include "host/run/pacer.h"

namespace host {
namespace {

constexpr std::string_view kAllProcessors = "auto";
constexpr unsigned kMostThreads = 256;
constexpr unsigned kMostBenchmarkRuns = 1000;
// The last pass a run can count to (a key script's passes end there too).
constexpr std::uint64_t kLastPass = kLargestCount - 1;
#if defined(__EMSCRIPTEN__)
constexpr bool kWorkerThreadsBuilt = false;
#else
constexpr bool kWorkerThreadsBuilt = true;
#endif

// "auto" or a number of threads from 1 to kMostThreads.
std::optional<unsigned> ParseThreads(const std::string& text) {
  if (text == kAllProcessors) return ProcessorsAvailable();
  const std::optional<std::uint64_t> count = ParseCount(text, 1, kMostThreads);
  if (!count) return std::nullopt;
  return static_cast<unsigned>(*count);
}

// Whether a command line reads the settings file: the program's does; the one that checks a
// line of that file does not.
enum class Settings { Read, None };

Result<void> CheckSetting(const std::string& name, const std::string& value);

struct CommandLine {
  CLI::App app{"mazewalk: a first-person walk through a small ray-cast maze.", "mazewalk"};
  Options options;
  std::string paceText;
  std::string threadsText{kAllProcessors};
  bool reference = false;
  CLI::Option* pace = nullptr;
  std::string statsText;
  CLI::Option* stats = nullptr;
  CLI::Option* config = nullptr;
  CLI::Option* noConfig = nullptr;
  bool printConfig = false;
  CLI::Option* writeConfig = nullptr;
  std::string screenshotAtText;
  CLI::Option* screenshotAt = nullptr;
  std::string fromText;
  CLI::Option* from = nullptr;
  std::string captureEveryText;
  CLI::Option* captureEvery = nullptr;
  std::string captureScaleText;
  CLI::Option* captureScale = nullptr;
  std::string repeatText;
  CLI::Option* repeat = nullptr;
  std::shared_ptr<SettingsFile> settingsFile;  // none on a command line that reads no settings

  explicit CommandLine(Settings settings, const std::filesystem::path& settingsPath = {}) {
    app.set_help_flag();  // added again at the end, for the help group to come last
    pace = app.add_option("--pace", paceText,
                          "passes per second, 0.01 to 1000000, or max for no pacing (default: "
                          "35 in the window, max headless)")
               ->type_name("N|max")
               ->group(kWalkingGroup);
    CLI::Option* headless =
        app.add_flag("--headless", options.headless, "no window: the keys come from --script")
            ->group(kWalkingGroup);
    CLI::Option* script =
        app.add_option("--script", options.scriptPath,
                       "the key script or recording to play (lines of PASS BYTE, ending with "
                       "Escape): headless, or in the window at the pace")
            ->type_name("FILE")
            ->group(kWalkingGroup);
    app.add_option("SCRIPT", options.scriptPath, "a key script or recording to play in the window")
        ->type_name("FILE")
        ->excludes(script)
        ->group(kWalkingGroup);
    from = app.add_option("--from", fromText,
                          "in the window: the recording played starts paused at pass PASS, to "
                          "be watched")
               ->type_name("PASS")
               ->excludes(headless)
               ->group(kWalkingGroup);
    app.add_option("--trace", options.outputs.tracePath,
                   "write a line per composed frame: the pass, its key, the position and angle, "
                   "the picture's hash")
        ->type_name("FILE")
        ->group(kOutputsGroup);
    CLI::Option* screenshot =
        app.add_option("--screenshot", options.outputs.screenshotPath,
                       "write the last picture, with the rate, as an indexed PNG")
            ->type_name("FILE.png")
            ->group(kOutputsGroup);
    screenshotAt =
        app.add_option("--screenshot-at", screenshotAtText,
                       "with --screenshot: the picture after pass PASS instead, without the rate")
            ->type_name("PASS")
            ->group(kOutputsGroup);
    app.add_option("--record", options.outputs.recordPath,
                   "write the walk as a key script, to replay with --script FILE")
        ->type_name("FILE")
        ->group(kOutputsGroup);
    stats = app.add_option("--stats", statsText,
                           "print the run's figures (passes per second, the time of a pass) to "
                           "standard error, or to FILE")
                ->type_name("[FILE]")
                ->expected(0, 1)
                ->group(kOutputsGroup);
    app.add_option("--stats-json", options.outputs.statsJsonPath,
                   "write the run's figures as one JSON object")
        ->type_name("FILE")
        ->group(kOutputsGroup);
    CLI::Option* capture = app.add_option("--capture", options.outputs.capturePath,
                                          "write the composed frames, timed at the pace: an "
                                          "exact animated GIF, or H.264 (.mp4) or VP9 (.webm)")
                               ->type_name("FILE.gif|.mp4|.webm")
                               ->group(kOutputsGroup);
    captureEvery = app.add_option("--capture-every", captureEveryText,
                                  "with --capture: keep every Nth frame (default 1)")
                       ->type_name("N")
                       ->needs(capture)
                       ->group(kOutputsGroup);
    captureScale = app.add_option("--capture-scale", captureScaleText,
                                  "with --capture: frames of N times 320x240, 1 to " +
                                      std::to_string(kLargestCaptureScale) +
                                      " (default: 1 for a GIF, 4 for a video)")
                       ->type_name("N")
                       ->needs(capture)
                       ->group(kOutputsGroup);
    AddWindowOptions(app, options.window, *headless, kWindowGroup);
    app.add_option("--threads", threadsText,
                   "threads that draw each pass, 1 to 256, or auto (the default) for every "
                   "processor this process may run on")
        ->type_name("N|auto")
        ->group(kSpeedGroup);
    app.add_flag("--reference", reference,
                 "draw by the straightforward exact path, a ray and a pixel at a time: slower, "
                 "the same pictures")
        ->group(kSpeedGroup);
    CLI::Option* benchmark =
        app.add_flag("--benchmark", options.benchmark,
                     "play the walk installed for it unpaced, and print its passes per second: "
                     "median, min and max (with --stats-json, their conditions too)")
            ->group(kSpeedGroup);
    repeat = app.add_option("--repeat", repeatText,
                            "with --benchmark: play it N times, 1 to 1000 (default " +
                                std::to_string(kBenchmarkDefaultRuns) + ")")
                 ->type_name("N")
                 ->needs(benchmark)
                 ->group(kSpeedGroup);
    // The benchmark's walk and pace are its own, and its figures its only output: of the
    // options so far, only the drawing's (the speed group) and --stats-json go with it.
    for (CLI::Option* option : app.get_options()) {
      if (option->get_group() != kSpeedGroup && option->get_name() != "--stats-json") {
        benchmark->excludes(option);
      }
    }
    headless->needs(script);
    screenshotAt->needs(screenshot);
    app.set_help_flag("-h,--help", "print this help and exit")->group(kHelpGroup);
    app.set_version_flag(
           "-V,--version",
           [] {
             std::string text = VersionText();
             text.pop_back();  // CLI11 ends the line itself
             return text;
           },
           "print the version, the commit, the number format and the vector units, and exit")
        ->group(kHelpGroup);
    FormatHelpForPeople(app);
    if (settings == Settings::Read) ReadSettings(settingsPath);
    app.failure_message([](const CLI::App*, const CLI::Error& error) {
      return ProgramLine(std::string(error.what()) + " (see --help)");
    });
  }

  // The file named by --config, or `file` (none with --no-config), read by CLI11 after the
  // command line, whose options win.
  void ReadSettings(const std::filesystem::path& file) {
    config = app.set_config("--config", file.string(),
                            "read the settings from FILE (default: "
                            "$XDG_CONFIG_HOME/mazewalk/mazewalk.conf, or "
                            "~/.config/mazewalk/mazewalk.conf)")
                 ->option_text("FILE")
                 ->group(kWindowGroup);
    // Only a file named on the command line must exist (CLI11 checks the default too); either
    // must be one that can be read through (checked before CLI11 opens it).
    config->check(CLI::Validator(
        [this](std::string& path) {
          const std::string missing = config->count() > 0 ? CLI::ExistingFile(path) : "";
          return missing.empty() ? settingsFile->Admit(path) : missing;
        },
        ""));
    // Seen as the command line is read, before CLI11 turns to the file.
    noConfig = app.add_flag_callback(
                      "--no-config", [this] { config->default_str(""); }, "read no settings file")
                   ->trigger_on_parse()
                   ->excludes(config)
                   ->group(kWindowGroup);
    app.add_flag("--print-config", printConfig,
                 "print the settings file read and every setting in effect, with where it came "
                 "from (default, FILE:LINE or the command line), and exit")
        ->group(kHelpGroup);
    // The file there is not read: it is not to be replaced, whatever it holds.
    writeConfig = app.add_flag_callback(
                         "--write-config", [this] { config->default_str(""); },
                         "write a settings file with every setting at its default, each with "
                         "a comment, where the settings are read from (not over one), and exit")
                      ->trigger_on_parse()
                      ->group(kHelpGroup);
    for (CLI::Option* option : app.get_options()) {
      const std::string& name = option->get_name();
      if (option != writeConfig && name != "--help" && name != "--version") {
        writeConfig->excludes(option);
      }
    }
    settingsFile = std::make_shared<SettingsFile>(
        app,
        [this] {
          return config->count() > 0 ? config->results().front() : config->get_default_str();
        },
        CheckSetting);
    app.config_formatter(settingsFile);
  }

  // Why the settings file was refused, if it was read and refused.
  std::optional<Failure> SettingsRefused() const {
    if (!settingsFile) return std::nullopt;
    return settingsFile->Refused();
  }
};

Failure BadInput(std::string message) {
  return {std::move(message), exit_status::kBadInput};
}

// An empty FILE would otherwise read as "none" (or as a file that is not there).
Result<void> CheckPathsNotEmpty(const CLI::App& app) {
  for (const char* name : {"--script", "SCRIPT", "--trace", "--screenshot", "--record",
                           "--stats-json", "--capture", "--screenshot-dir"}) {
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

// The count `option` was given as `text`: none when it was not given, a refusal naming the
// option when `text` is not a count from `least` to `most`.
Result<std::optional<std::uint64_t>> CountGiven(const CLI::Option& option, const std::string& text,
                                                std::string_view what, std::uint64_t least,
                                                std::uint64_t most) {
  if (option.count() == 0) return std::optional<std::uint64_t>{};
  const std::optional<std::uint64_t> count = ParseCount(text, least, most);
  if (!count) return BadInput(option.get_name() + ": " + CountExpected(what, least, most, text));
  return count;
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
  // A screenshot is always PNG data, which a name such as shot.jpg would misname.
  if (!options.outputs.screenshotPath.empty() &&
      LowerCaseExtension(options.outputs.screenshotPath) != ".png") {
    return BadInput("--screenshot: cannot tell the format of \"" + options.outputs.screenshotPath +
                    "\"; the supported one is .png (an indexed PNG)");
  }
  const auto screenshotAt =
      CountGiven(*line.screenshotAt, line.screenshotAtText, "a pass number", 1, kLastPass);
  if (!screenshotAt) return screenshotAt.failure();
  if (*screenshotAt) options.outputs.screenshotAt = *screenshotAt;
  const auto from = CountGiven(*line.from, line.fromText, "a pass number", 1, kLastPass);
  if (!from) return from.failure();
  if (*from && options.scriptPath.empty()) {
    return BadInput("--from: only a recording played in the window starts at a pass");
  }
  options.from = *from;
  const auto every =
      CountGiven(*line.captureEvery, line.captureEveryText, "a number of frames", 1, kLargestCount);
  if (!every) return every.failure();
  if (*every) options.outputs.captureEvery = **every;
  const auto scale = CountGiven(*line.captureScale, line.captureScaleText, "a scale", 1,
                                static_cast<std::uint64_t>(kLargestCaptureScale));
  if (!scale) return scale.failure();
  if (*scale) options.outputs.captureScale = static_cast<int>(**scale);
  const auto runs =
      CountGiven(*line.repeat, line.repeatText, "a number of runs", 1, kMostBenchmarkRuns);
  if (!runs) return runs.failure();
  if (*runs) options.benchmarkRuns = static_cast<unsigned>(**runs);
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

// A line of the settings file, as its option alone on a command line.
Result<void> CheckSetting(const std::string& name, const std::string& value) {
  CommandLine line(Settings::None);
  const std::string option = "--" + name + "=" + value;
  const char* const arguments[] = {"mazewalk", option.c_str()};
  try {
    line.app.parse(2, arguments);
  } catch (const CLI::ParseError& failure) {
    return BadInput(failure.what());
  }
  if (auto resolved = Resolve(line); !resolved) return resolved.failure();
  return {};
}

// The value of `setting` that `options` hold, as the settings file would give it; empty for none.
std::string ValueInEffect(const CommandLine& line, const Options& options, const Setting& setting) {
  const std::string_view name = setting.name;
  const auto truth = [](bool value) { return std::string(value ? "true" : "false"); };
  if (name == "pace") {
    if (line.pace->count() > 0) return line.paceText;
    return options.pace && !options.benchmark ? std::string(setting.byDefault) : "max";
  }
  if (name == "threads") return line.threadsText;
  if (name == "scaling") return std::string(NameOf(options.window.scaling));
  if (name == "fullscreen") return truth(options.window.fullscreen);
  if (name == "screenshot-dir") return options.window.screenshotDirectory.string();
  if (name == "hints") return truth(options.window.hints);
  if (name == "wasd") return truth(options.window.wasd);
  // window and scale, which Options keep as the size they give.
  const CLI::Option* option = line.app.get_option("--" + std::string(name));
  return option->count() > 0 ? option->results().front() : "";
}

// --write-config's file, where the settings are read from by default.
int WriteSettings(std::ostream& out, std::ostream& error) {
  const std::filesystem::path path = DefaultSettingsFile();
  if (path.empty()) {
    return Report(error, BadInput("--write-config: no folder to write the settings file in: "
                                  "neither XDG_CONFIG_HOME nor HOME is an absolute path"));
  }
  if (const Result<void> written = WriteDefaultSettings(path); !written) {
    return Report(error, written.failure());
  }
  out << "wrote the default settings to " << path.string() << '\n';
  return exit_status::kNormal;
}

}  // namespace

std::variant<Options, int> ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                                            std::ostream& error) {
  CommandLine line(Settings::Read, DefaultSettingsFile());
  try {
    line.app.parse(argc, argv);
  } catch (const CLI::ParseError& failure) {
    // A refused settings file is said first, as if it had stopped the parse where CLI11 read it.
    if (const auto refused = line.SettingsRefused()) return Report(error, *refused);
    // A mistyped option is named first: CLI11 would otherwise report what its absence left
    // wrong ("--headles --script x" as "--script requires --headless").
    if (failure.get_exit_code() != 0) {
      for (const std::string& argument : line.app.remaining()) {
        if (argument.starts_with("--")) {
          return Report(error, BadInput(UnknownOptionMessage(line.app, argument)));
        }
        // "-v" for "-V": the one letter in the other case.
        if (const std::optional<std::string> message = UnknownShortOption(line.app, argument)) {
          return Report(error, BadInput(*message));
        }
      }
    }
    const int status = line.app.exit(failure, out, error);
    return status == 0 ? exit_status::kNormal : exit_status::kBadInput;
  }
  if (line.writeConfig->count() > 0) return WriteSettings(out, error);
  if (const auto refused = line.SettingsRefused()) return Report(error, *refused);
  Result<Options> options = Resolve(line);
  if (!options) return Report(error, options.failure());
  if (line.printConfig) {
    out << SettingsInEffect(
        *line.settingsFile, line.noConfig->count() > 0 ? NoFile::NoneAsked : NoFile::Looked,
        [&](const Setting& setting) { return ValueInEffect(line, *options, setting); });
    return exit_status::kNormal;
  }
  return *options;
}

}  // namespace host
