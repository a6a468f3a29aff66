// The window host of a build without the window (MAZEWALK_WINDOW=OFF): a windowed run is refused.
#include "host/common/exit_status.h"
#include "host/common/failure.h"
#include "host/window/window_host.h"

namespace host {

int RunWindow(const WindowRunOptions&) {
#if defined(__EMSCRIPTEN__)
  constexpr char kWhy[] = "this build has no window (WebAssembly); run it with --headless";
#else
  constexpr char kWhy[] =
      "this build has no window (built with MAZEWALK_WINDOW=OFF); run it "
      "with --headless";
#endif
  return Report(Failure{kWhy, exit_status::kNoDisplay});
}

}  // namespace host
