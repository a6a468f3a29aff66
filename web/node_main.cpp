// The headless walk under node: a key script in, the trace and the figures out, exactly as
// the native headless run writes them.
//
//   node --no-experimental-fetch mazewalk_node.js --headless --script FILE [--trace FILE]
//        [--record FILE] [--pace N|max] [--stats] [--reference]
//
// The program draws on one thread, by the fast path or (--reference) the straightforward one.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "host/exit_status.h"
#include "host/pacer.h"
#include "web/web_run.h"

namespace web {
namespace {

constexpr char kUsage[] =
    "usage: mazewalk_node.js --headless --script FILE [--trace FILE] [--record FILE] "
    "[--pace N|max] [--stats] [--reference]\n"
    "  --pace: passes per second, 0.01 to 1000000, or max (the default) for unpaced\n";

std::optional<host::Pace> ParsePace(std::string_view text) {
  if (text == "max") return host::Pace();
  // strtod, for this library has no from_chars for floating point.
  const std::string digits(text);
  char* end = nullptr;
  const double pace = std::strtod(digits.c_str(), &end);
  if (digits.empty() || *end != '\0' ||
      !(pace >= host::kSlowestPace && pace <= host::kFastestPace)) {
    return std::nullopt;
  }
  return host::Pace(pace);
}

struct NodeOptions {
  std::string scriptPath;
  WebRunSettings run;
};

// No value (and the usage printed) for a command line that is not understood.
std::optional<NodeOptions> ParseCommandLine(int argc, char** argv) {
  NodeOptions options;
  bool headless = false;
  for (int at = 1; at < argc; ++at) {
    const std::string_view option = argv[at];
    const bool hasValue = at + 1 < argc;
    if (option == "--headless") {
      headless = true;
    } else if (option == "--stats") {
      options.run.measure = true;
    } else if (option == "--reference") {
      options.run.render.path = render::RenderPath::Reference;
    } else if (option == "--script" && hasValue) {
      options.scriptPath = argv[++at];
    } else if (option == "--trace" && hasValue) {
      options.run.tracePath = argv[++at];
    } else if (option == "--record" && hasValue) {
      options.run.recordPath = argv[++at];
    } else if (option == "--pace" && hasValue && ParsePace(argv[at + 1])) {
      options.run.pace = *ParsePace(argv[++at]);
    } else {
      std::cerr << kUsage;
      return std::nullopt;
    }
  }
  if (!headless || options.scriptPath.empty()) {
    std::cerr << kUsage;
    return std::nullopt;
  }
  return options;
}

int RunHeadless(NodeOptions options) {
  try {
    options.run.script = host::LoadKeyScript(options.scriptPath);
  } catch (const host::KeyScriptError& error) {
    std::cerr << error.what() << '\n';
    return host::exit_status::kBadInput;
  }
  std::optional<WebRun> run;
  try {
    run.emplace(std::move(options.run));
  } catch (const std::system_error& error) {
    std::cerr << "mazewalk: " << error.what() << '\n';
    return host::exit_status::kOutputFailed;
  }
  run->Start();
  const int status = run->Finish();
  std::fflush(stdout);
  if (const host::RunFigures* figures = run->Figures()) {
    std::cerr << host::FormatFigures(*figures);
  }
  return status;
}

}  // namespace
}  // namespace web

int main(int argc, char** argv) {
  std::optional<web::NodeOptions> options = web::ParseCommandLine(argc, argv);
  if (!options) return host::exit_status::kBadInput;
  return web::RunHeadless(std::move(*options));
}
