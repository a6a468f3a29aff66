// The window host: the program runs on its own thread while this thread shows display memory
// in an SDL window through the colour table and turns host key events (the keyboard's and game
// controllers') into PC keyboard bytes; or, given a key script, plays it in the window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/outputs/output_options.h"
#include "host/run/pacer.h"
#include "host/window/window_options.h"
#include "render/render_settings.h"

namespace host {

struct WindowRunOptions {
  std::string scriptPath;  // a key script to play, its keys instead of the window's; or empty
  Pace pace;
  render::RenderSettings render;
  OutputOptions outputs;
  WindowOptions window;
  // The pass a recording played from a file starts at, paused, to be watched; none: it plays.
  std::optional<std::uint64_t> from;
};

// The whole windowed run; returns the process's exit status.
int RunWindow(const WindowRunOptions& options);

}  // namespace host
