// The headless host: the keyboard plays a key script, the console is drawn on the emulated
// screen and copied to standard output, and the run can leave a trace and a screenshot behind.
#pragma once

#include <string>

#include "host/outputs/output_options.h"
#include "host/run/pacer.h"
#include "render/render_settings.h"

namespace host {

struct HeadlessOptions {
  std::string scriptPath;
  Pace pace;
  render::RenderSettings render;
  OutputOptions outputs;
};

// The whole headless run; returns the process's exit status.
int RunHeadless(const HeadlessOptions& options);

}  // namespace host
