/*
 * Gathers a run's script and outputs into one RunFiles, stopping at the first failure.
 */
#include "host/outputs/run_files.h"

#include <utility>

namespace host {

Result<RunFiles> OpenRunFiles(const std::filesystem::path& scriptPath, const OutputOptions& options,
                              Pace pace, std::uint64_t unpacedPasses) {
  RunFiles files;
  // Goes first because CreateRunOutputs empties existing files, which an unreadable script must
  // leave untouched.
  if (!scriptPath.empty()) files.script = MAZEWALK_TRY(OpenKeyScript(scriptPath));
  files.outputs = MAZEWALK_TRY(CreateRunOutputs(options, pace, unpacedPasses));
  return files;
}

}  // namespace host
