// The window host of a build without the window (MAZEWALK_WINDOW=OFF): a windowed run is refused.
#include <iostream>

#include "host/run/exit_status.h"
#include "host/window/window_host.h"

namespace host {

int RunWindow(const Options&) {
  std::cerr << "mazewalk: this build has no window (built with MAZEWALK_WINDOW=OFF); run it with "
               "--headless\n";
  return exit_status::kNoDisplay;
}

}  // namespace host
