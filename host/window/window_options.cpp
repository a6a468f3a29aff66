#include "host/window/window_options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <string>

namespace host {
namespace {

constexpr int kSmallestWidth = 320;
constexpr int kSmallestHeight = 240;
constexpr int kLargestSide = 16384;
constexpr int kLargestScale = 16;

std::optional<int> WholeNumber(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<PixelSize> ParseWindowSize(std::string_view text) {
  const std::size_t by = text.find('x');
  if (by == std::string_view::npos) return std::nullopt;
  const std::optional<int> width = WholeNumber(text.substr(0, by));
  const std::optional<int> height = WholeNumber(text.substr(by + 1));
  if (!width || !height || *width < kSmallestWidth || *height < kSmallestHeight ||
      *width > kLargestSide || *height > kLargestSide) {
    return std::nullopt;
  }
  return PixelSize{*width, *height};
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
               if (!options.size)
                 throw CLI::ValidationError("--window", "expected WIDTHxHEIGHT, at least 320x240");
             },
             "the window's size in pixels, at least 320x240 (default: the largest of 5, 4, 3 or 2 "
             "times 320x240 that fits)")
          ->type_name("WxH");
  CLI::Option* scale =
      app.add_option_function<int>(
             "--scale", [&options](int factor) { options.size = WindowForScale(factor); },
             "a window of N times 320x240 pixels, N from 1 to 16 (not with --window)")
          ->check(CLI::Range(1, kLargestScale))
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
