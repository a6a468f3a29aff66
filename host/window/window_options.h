// The window's own options: how the screen is scaled, the window's size or full screen, and
// where F12 puts its screenshots. Refused together with --headless.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "host/picture/scaling.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace host {

struct WindowOptions {
  Scaling scaling = Scaling::Sharp;
  bool fullscreen = false;
  std::optional<PixelSize> size;              // --window or --scale; none: DefaultWindow
  std::filesystem::path screenshotDirectory;  // empty: the current directory
};

// "WIDTHxHEIGHT", each side a count (digits only) from the smallest window (320 x 240) to 8192.
std::optional<PixelSize> ParseWindowSize(std::string_view text);

// Adds --scaling, --fullscreen, --window, --scale and --screenshot-dir, which fill `options`.
void AddWindowOptions(CLI::App& app, WindowOptions& options, CLI::Option& headless);

}  // namespace host
