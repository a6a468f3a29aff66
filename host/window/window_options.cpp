/*
 * Registers the window's command-line options with CLI11 and turns their text into the fields of
 * the caller's WindowOptions. A size or scale is parsed twice: first by a check, which words the
 * refusal, then by a callback, which stores the result and relies on the check having passed.
 * --window and --scale both write `options.size`, so they exclude each other. The callbacks hold
 * references, so `options` must outlive the parsing of `app`.
 */
#include "host/window/window_options.h"

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <utility>

#include "host/common/count.h"
#include "host/common/quoted_excerpt.h"

namespace host {
namespace {

// Each limit belongs to its own side: 320x240 passes, but 240x320 is refused for its width. The
// help texts below repeat these numbers as literals and must change with them.
constexpr int kSmallestWidth = 320;
constexpr int kSmallestHeight = 240;
// Beyond the largest displays made (7680 x 4320, either way up): a larger window only costs
// memory and time to fill.
constexpr int kLargestSide = 8192;
// At 16 the window is 5120x3840, still within kLargestSide on both sides.
constexpr int kLargestScale = 16;

std::string ExpectedWindow(std::string_view text) {
  return "expected WIDTHxHEIGHT from " + std::to_string(kSmallestWidth) + "x" +
         std::to_string(kSmallestHeight) + " to " + std::to_string(kLargestSide) + "x" +
         std::to_string(kLargestSide) + ", found " + QuotedExcerpt(text);
}

std::string ExpectedScale(std::string_view text) {
  return CountExpected("a factor", 1, kLargestScale, text);
}

// CLI11's check of `option`'s value, which refuses it with the words `refusal` gives (none for
// a good value). CLI11 refuses a second value by itself, but only after its checks: the values
// of an option given twice are left to it, so that it says that whatever they are.
CLI::Validator ValueCheck(const CLI::Option& option,
                          std::function<std::optional<std::string>(const std::string&)> refusal) {
  // To CLI11 an empty string means the value is good. `option` is held by reference, which works
  // because the app owns its options and keeps them in place.
  return CLI::Validator(
      [&option, refusal = std::move(refusal)](const std::string& text) {
        if (option.count() > 1) return std::string();
        return refusal(text).value_or(std::string());
      },
      "");
}

}  // namespace

std::optional<PixelSize> ParseWindowSize(std::string_view text) {
  // The split is at the first 'x', so "640x480x2" leaves "480x2" as the height, which is refused
  // because a count has digits only.
  const std::size_t by = text.find('x');
  if (by == std::string_view::npos) return std::nullopt;
  const auto width = ParseCount(text.substr(0, by), kSmallestWidth, kLargestSide);
  const auto height = ParseCount(text.substr(by + 1), kSmallestHeight, kLargestSide);
  if (!width || !height) return std::nullopt;
  // Both counts are at most 8192 here, so the narrowing to int loses nothing.
  return PixelSize{static_cast<int>(*width), static_cast<int>(*height)};
}

void AddWindowOptions(CLI::App& app, WindowOptions& options, CLI::Option& headless,
                      const std::string& group) {
  // The callback dereferences ScalingNamed's result unchecked, so every name in the IsMember list
  // must be one that ScalingNamed knows.
  CLI::Option* scaling =
      app.add_option_function<std::string>(
             "--scaling",
             [&options](const std::string& name) { options.scaling = *ScalingNamed(name); },
             "how the screen's pixels are enlarged: sharp (the default), nearest or integer")
          ->check(CLI::IsMember({"sharp", "nearest", "integer"}))
          ->type_name("MODE");
  CLI::Option* fullscreen = app.add_flag("--fullscreen", options.fullscreen,
                                         "start in full screen (Alt+Enter leaves it)");
  // The sizes are checked before the callbacks, which take only values that passed.
  CLI::Option* window =
      app.add_option_function<std::string>(
             "--window",
             [&options](const std::string& text) { options.size = ParseWindowSize(text); },
             "the window's size in pixels, at least 320x240 (default: the largest of 5, 4, 3 or 2 "
             "times 320x240 that fits)")
          ->type_name("WxH");
  // Attached in a statement of its own because the check needs the option that add_option_function
  // has just returned.
  window->check(ValueCheck(*window, [](const std::string& text) -> std::optional<std::string> {
    if (ParseWindowSize(text)) return std::nullopt;
    return ExpectedWindow(text);
  }));
  CLI::Option* scale =
      app.add_option_function<std::string>(
             "--scale",
             [&options](const std::string& text) {
               // "3" gives 960x720. The bounds must stay those of the check below, or the
               // dereference could meet an empty result.
               options.size = WindowForScale(static_cast<int>(*ParseCount(text, 1, kLargestScale)));
             },
             "a window of N times 320x240 pixels, N from 1 to 16 (not with --window)")
          ->type_name("N");
  scale->check(ValueCheck(*scale, [](const std::string& text) -> std::optional<std::string> {
    if (ParseCount(text, 1, kLargestScale)) return std::nullopt;
    return ExpectedScale(text);
  }));
  // A directory given here must already exist; without the option the path stays empty, which
  // selects the default folder.
  CLI::Option* directory =
      app.add_option("--screenshot-dir", options.screenshotDirectory,
                     "where F12 saves its screenshots (default: mazewalk/ in the pictures folder, "
                     "made on first use)")
          ->check(CLI::ExistingDirectory.description(""))
          ->type_name("DIR");
  // The "!" makes --no-hints store false in the same field; with neither form given, the field
  // keeps its default.
  CLI::Option* hints =
      app.add_flag("--hints,!--no-hints", options.hints,
                   "the keys' hints and the notices of F12, Alt+Enter, F10 and F11 over "
                   "the picture (default: shown)");
  CLI::Option* wasd = app.add_flag("--wasd,!--no-wasd", options.wasd,
                                   "W, A, S and D as the Up, Left, Down and Right arrows "
                                   "(default: on)");
  // CLI11 records an exclusion on both options, so one call covers either order on the command
  // line.
  window->excludes(scale);
  // A new window option must join this list, or it would be accepted with --headless and listed
  // outside `group`.
  for (CLI::Option* option : {scaling, fullscreen, window, scale, directory, hints, wasd}) {
    option->excludes(&headless)->group(group);
  }
}

}  // namespace host
