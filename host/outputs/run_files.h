// The files a run reads and writes, opened before it starts, the same on every host: its key
// script, if it plays one, and its outputs. A script that cannot be read is refused before any
// output is created, and no run starts that could not leave its files.
#pragma once

#include <filesystem>
#include <memory>

#include "host/common/failure.h"
#include "host/outputs/output_options.h"
#include "host/outputs/run_outputs.h"
#include "host/run/key_script_reader.h"
#include "host/run/pacer.h"

namespace host {

struct RunFiles {
  std::unique_ptr<KeyScriptLines> script;  // none where no script was named
  std::unique_ptr<RunOutputs> outputs;
};

// The script at `scriptPath` (none when it is empty) and the outputs `options` ask for, timed
// at `pace` but for the first `unpacedPasses` (a walk taken over makes them at once); or the
// failure of the first that could not be had.
Result<RunFiles> OpenRunFiles(const std::filesystem::path& scriptPath, const OutputOptions& options,
                              Pace pace, std::uint64_t unpacedPasses = 0);

}  // namespace host
