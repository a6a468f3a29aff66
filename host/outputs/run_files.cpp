#include "host/outputs/run_files.h"

#include <utility>

namespace host {

Result<RunFiles> OpenRunFiles(const std::filesystem::path& scriptPath, const OutputOptions& options,
                              Pace pace) {
  RunFiles files;
  if (!scriptPath.empty()) files.script = MAZEWALK_TRY(OpenKeyScript(scriptPath));
  files.outputs = MAZEWALK_TRY(CreateRunOutputs(options, pace));
  return files;
}

}  // namespace host
