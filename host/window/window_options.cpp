#include "host/window/window_options.h"

#include <CLI/CLI.hpp>
#include <string>

#include "host/common/count.h"
#include "host/common/quoted_excerpt.h"

namespace host {
namespace {

constexpr int kSmallestWidth = 320;
constexpr int kSmallestHeight = 240;
// Beyond the largest displays made (7680 x 4320, either way up): a larger window only costs
// memory and time to fill.
constexpr int kLargestSide = 8192;
constexpr int kLargestScale = 16;

std::string ExpectedWindow(std::string_view text) {
  return "expected WIDTHxHEIGHT from " + std::to_string(kSmallestWidth) + "x" +
         std::to_string(kSmallestHeight) + " to " + std::to_string(kLargestSide) + "x" +
         std::to_string(kLargestSide) + ", found " + QuotedExcerpt(text);
}

}  // namespace

std::optional<PixelSize> ParseWindowSize(std::string_view text) {
  const std::size_t by = text.find('x');
  if (by == std::string_view::npos) return std::nullopt;
  const auto width = ParseCount(text.substr(0, by), kSmallestWidth, kLargestSide);
  const auto height = ParseCount(text.substr(by + 1), kSmallestHeight, kLargestSide);
  if (!width || !height) return std::nullopt;
  return PixelSize{static_cast<int>(*width), static_cast<int>(*height)};
}

void AddWindowOptions(CLI::App& app, WindowOptions& options, CLI::Option& headless,
                      const std::string& group) {
  CLI::Option* scaling =
      app.add_option_function<std::string>(
             "--scaling",
             [&options](const std::string& name) { options.scaling = *ScalingNamed(name); },
             "how the screen's pixels are enlarged: sharp (the default), nearest or integer")
          ->check(CLI::IsMember({"sharp", "nearest", "integer"}))
          ->type_name("MODE");
  CLI::Option* fullscreen = app.add_flag("--fullscreen", options.fullscreen,
                                         "start in full screen (Alt+Enter leaves it)");
  CLI::Option* window =
      app.add_option_function<std::string>(
             "--window",
             [&options](const std::string& text) {
               options.size = ParseWindowSize(text);
               if (!options.size) throw CLI::ValidationError("--window", ExpectedWindow(text));
             },
             "the window's size in pixels, at least 320x240 (default: the largest of 5, 4, 3 or 2 "
             "times 320x240 that fits)")
          ->type_name("WxH");
  CLI::Option* scale =
      app.add_option_function<std::string>(
             "--scale",
             [&options](const std::string& text) {
               const auto factor = ParseCount(text, 1, kLargestScale);
               if (!factor) {
                 throw CLI::ValidationError("--scale",
                                            CountExpected("a factor", 1, kLargestScale, text));
               }
               options.size = WindowForScale(static_cast<int>(*factor));
             },
             "a window of N times 320x240 pixels, N from 1 to 16 (not with --window)")
          ->type_name("N");
  CLI::Option* directory =
      app.add_option("--screenshot-dir", options.screenshotDirectory,
                     "where F12 saves its screenshots (default: the current directory)")
          ->check(CLI::ExistingDirectory.description(""))
          ->type_name("DIR");
  CLI::Option* hints = app.add_flag("--hints,!--no-hints", options.hints,
                                    "the keys' hints over the picture (default: shown)");
  CLI::Option* wasd = app.add_flag("--wasd,!--no-wasd", options.wasd,
                                   "W, A, S and D as the Up, Left, Down and Right arrows "
                                   "(default: on)");
  window->excludes(scale);
  for (CLI::Option* option : {scaling, fullscreen, window, scale, directory, hints, wasd}) {
    option->excludes(&headless)->group(group);
  }
}

}  // namespace host
