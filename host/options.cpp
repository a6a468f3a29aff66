/*
 * Turns the command line into an Options value or an exit status to end with. CLI11 writes most
 * values straight into the fields of a CommandLine while it parses; the pace, the threads and the
 * statistics path arrive as text and are settled afterwards. ParseCommandLine then refuses empty
 * paths, an unknown capture format and a bad thread count, in that order, and resolves the pace
 * last, because its default depends on --headless. The first refusal prints its message and gives
 * kBadInput.
 */
#include "host/options.h"

#include <sched.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "host/exit_status.h"
#include "host/pacer.h"

namespace host {
namespace {

constexpr std::string_view kUnpaced = "max";
constexpr std::string_view kAllProcessors = "auto";
constexpr unsigned kMostThreads = 256;

// "max" or a number of passes per second from kSlowestPace to kFastestPace.
std::optional<Pace> ParsePace(const std::string& text) {
  // This is a present Pace without a number, meaning unpaced; std::nullopt below means that the
  // text was refused. Callers must keep the two apart.
  if (text == kUnpaced) return Pace{};
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so "35fps" gives 35 but leaves `end`
  // short of the text's end and is refused. It also reads "nan", for which both range comparisons
  // are false, so isfinite has to catch it.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
      value < kSlowestPace || value > kFastestPace) {
    return std::nullopt;
  }
  return Pace{value};
}

bool IsGifName(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  for (char& character : extension) {
    // tolower is undefined for negative values other than EOF, and a plain char may be negative
    // for a byte above 127, hence the cast.
    character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
  }
  // "walk.GIF" passes; a file named just ".gif" does not, as the standard library takes that for a
  // name without an extension.
  return extension == ".gif";
}

// "auto" or a number of threads from 1 to kMostThreads.
std::optional<unsigned> ParseThreads(const std::string& text) {
  if (text == kAllProcessors) return ProcessorsAvailable();
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // For an unsigned value from_chars takes no minus sign, so "-1" is an error, and a number too
  // large for the type is an error too instead of wrapping round. "0" does parse and needs its own
  // test.
  if (error != std::errc() || end != text.data() + text.size() || value == 0 ||
      value > kMostThreads) {
    return std::nullopt;
  }
  return value;
}

// The app keeps references to the fields bound in the constructor, so the object must stay in
// place until the parse is over. The Option pointers belong to the app and serve later to ask
// whether an option was given.
struct CommandLine {
  CLI::App app{"A first-person walk through a small ray-cast maze.", "mazewalk"};
  Options options;
  std::string paceText;
  // Starting from "auto" sends an absent --threads through the same ParseThreads call as a given
  // one.
  std::string threadsText{kAllProcessors};
  bool reference = false;
  CLI::Option* pace = nullptr;
  std::string statsText;
  CLI::Option* stats = nullptr;

  CommandLine() {
    // The two literals are joined at compile time, so MAZEWALK_VERSION must be defined as a quoted
    // string.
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
    app.add_option("--trace", options.tracePath, "write one line per composed frame to FILE")
        ->type_name("FILE");
    CLI::Option* screenshot = app.add_option("--screenshot", options.screenshotPath,
                                             "write the last picture to FILE as an indexed PNG")
                                  ->type_name("FILE.png");
    CLI::Option* screenshotAt =
        app.add_option("--screenshot-at", options.screenshotAt,
                       "keep the picture after pass PASS (no rate on it) for --screenshot")
            ->type_name("PASS")
            ->check(CLI::PositiveNumber);
    app.add_option("--record", options.recordPath,
                   "write the walk as a key script to FILE, to replay with --script")
        ->type_name("FILE");
    // The file name may be left out, so --stats alone leaves statsText empty. Only the option's
    // count tells that from no --stats at all.
    stats = app.add_option("--stats", statsText,
                           "print the run's figures to standard error, or to FILE")
                ->type_name("[FILE]")
                ->expected(0, 1);
    app.add_option("--stats-json", options.statsJsonPath,
                   "write the run's figures to FILE as one JSON object")
        ->type_name("FILE");
    CLI::Option* capture =
        app.add_option("--capture", options.capturePath,
                       "write the composed frames to FILE.gif, an animation at the pace")
            ->type_name("FILE.gif");
    app.add_option("--capture-every", options.captureEvery, "keep every Nth frame (default 1)")
        ->type_name("N")
        ->check(CLI::PositiveNumber)
        ->needs(capture);
    app.add_option("--threads", threadsText,
                   "threads that draw each pass, or \"auto\" for every processor this process "
                   "may run on (default: auto; 1: no worker threads)")
        ->type_name("N|auto");
    app.add_flag("--reference", reference,
                 "draw with the straightforward exact path, one pixel and one ray at a time");
    // Each of the two needs the other, so the parse refuses either one given alone.
    headless->needs(script);
    script->needs(headless);
    screenshotAt->needs(screenshot);
    AddWindowOptions(app, options.window, *headless);
    app.failure_message([](const CLI::App*, const CLI::Error& error) {
      return "mazewalk: " + std::string(error.what()) + " (see --help)\n";
    });
  }
};

// An empty FILE would otherwise read as "none" (or as a file that is not there).
bool RefusedEmptyPath(const CLI::App& app, std::ostream& error) {
  // --stats is not in this list, since its empty text means standard error. The lookup that does
  // not throw gives null for a name the app lacks, and such a name is passed over.
  for (const char* name : {"--script", "--trace", "--screenshot", "--record", "--stats-json",
                           "--capture", "--screenshot-dir"}) {
    const CLI::Option* option = app.get_option_no_throw(name);
    if (option != nullptr && option->count() > 0 && option->as<std::string>().empty()) {
      error << "mazewalk: " << name << ": the path is empty\n";
      return true;
    }
  }
  return false;
}

}  // namespace

unsigned ProcessorsAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // If the mask cannot be read, one processor is assumed, so "auto" still gives a usable thread
  // count.
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

std::variant<Options, int> ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                                            std::ostream& error) {
  CommandLine line;
  try {
    line.app.parse(argc, argv);
  } catch (const CLI::ParseError& failure) {
    // Help and version also arrive as exceptions, for which exit prints the text and returns 0.
    // CLI11's various other codes all become kBadInput.
    const int status = line.app.exit(failure, out, error);
    return status == 0 ? exit_status::kNormal : exit_status::kBadInput;
  }
  if (RefusedEmptyPath(line.app, error)) return exit_status::kBadInput;
  Options options = line.options;
  if (line.stats->count() > 0) options.statsPath = line.statsText;
  if (!options.capturePath.empty() && !IsGifName(options.capturePath)) {
    error << "mazewalk: --capture: cannot tell the format of \"" << options.capturePath
          << "\"; the supported one is .gif (an animated GIF)\n";
    return exit_status::kBadInput;
  }
  const std::optional<unsigned> threads = ParseThreads(line.threadsText);
  if (!threads) {
    error << "mazewalk: --threads: expected \"auto\" or a number of threads from 1 to "
          << kMostThreads << ", found \"" << line.threadsText << "\"\n";
    return exit_status::kBadInput;
  }
  options.render.threads = *threads;
  if (line.reference) options.render.path = render::RenderPath::Reference;
  if (line.pace->count() == 0) {
    // No --pace: a headless run is unpaced, a window runs at 35 passes per second.
    options.pace = options.headless ? Pace{} : Pace{kWindowPace};
    return options;
  }
  const std::optional<Pace> pace = ParsePace(line.paceText);
  if (!pace) {
    error << "mazewalk: --pace: expected passes per second from 0.01 to 1000000, or \"max\", "
             "found \""
          << line.paceText << "\"\n";
    return exit_status::kBadInput;
  }
  options.pace = *pace;
  return options;
}

}  // namespace host
