#include "host/options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>

#include "host/exit_status.h"

namespace host {
namespace {

constexpr std::string_view kUnpaced = "max";

// "max" or a positive number of passes per second.
std::optional<Pace> ParsePace(const std::string& text) {
  if (text == kUnpaced) return Pace{};
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
      value <= 0.0) {
    return std::nullopt;
  }
  return Pace{value};
}

struct CommandLine {
  CLI::App app{"A first-person walk through a small ray-cast maze.", "mazewalk"};
  Options options;
  std::string paceText;
  CLI::Option* pace = nullptr;

  CommandLine() {
    app.set_version_flag("--version", "mazewalk " MAZEWALK_VERSION);
    pace = app.add_option("--pace", paceText,
                          "passes per second, or \"max\" for unpaced (window: 35; headless: max)")
               ->type_name("N|max");
    CLI::Option* headless =
        app.add_flag("--headless", options.headless, "run without a window, keys from --script");
    CLI::Option* script =
        app.add_option("--script", options.scriptPath, "key script: lines of \"PASS BYTE\"")
            ->type_name("FILE");
    CLI::Option* trace =
        app.add_option("--trace", options.tracePath, "write one line per composed frame to FILE")
            ->type_name("FILE");
    CLI::Option* screenshot = app.add_option("--screenshot", options.screenshotPath,
                                             "write the last picture to FILE as an indexed PNG")
                                  ->type_name("FILE.png");
    headless->needs(script);
    script->needs(headless);
    trace->needs(headless);
    screenshot->needs(headless);
    app.failure_message([](const CLI::App*, const CLI::Error& error) {
      return "mazewalk: " + std::string(error.what()) + " (see --help)\n";
    });
  }
};

}  // namespace

std::variant<Options, int> ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                                            std::ostream& error) {
  CommandLine line;
  try {
    line.app.parse(argc, argv);
  } catch (const CLI::ParseError& failure) {
    const int status = line.app.exit(failure, out, error);
    return status == 0 ? exit_status::kNormal : exit_status::kBadInput;
  }
  Options options = line.options;
  if (line.pace->count() == 0) {
    options.pace = options.headless ? Pace{} : Pace{kWindowPace};
    return options;
  }
  const std::optional<Pace> pace = ParsePace(line.paceText);
  if (!pace) {
    error
        << "mazewalk: --pace: expected a positive number of passes per second or \"max\", found \""
        << line.paceText << "\"\n";
    return exit_status::kBadInput;
  }
  options.pace = *pace;
  return options;
}

}  // namespace host
