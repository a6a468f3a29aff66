// The window's own options: how the screen is scaled, the window's size or full screen, where
// F12 puts its screenshots, the hints and the keys. Refused together with --headless.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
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
  std::filesystem::path screenshotDirectory;  // empty: the pictures folder (pictures_folder.h)
  bool hints = true;  // and notices, drawn over the picture, in the window only
  bool wasd = true;   // W, A, S and D send the arrows' codes
};

// "WIDTHxHEIGHT", each side a count (digits only) from the smallest window (320 x 240) to 8192.
std::optional<PixelSize> ParseWindowSize(std::string_view text);

// Adds --scaling, --fullscreen, --window, --scale, --screenshot-dir, --[no-]hints and
// --[no-]wasd, which fill `options`, to help's `group`.
void AddWindowOptions(CLI::App& app, WindowOptions& options, CLI::Option& headless,
                      const std::string& group);

}  // namespace host
