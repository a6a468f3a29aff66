#include "host/headless/headless_host.h"

#include <cstdio>
#include <system_error>

#include "host/common/exit_status.h"
#include "host/outputs/run_outputs.h"
#include "host/run/hosted_run.h"
#include "host/run/key_script.h"
#include "host/run/script_keys.h"
#include "host/run/signal_watch.h"

namespace host {

int RunHeadless(const HeadlessOptions& options) {
  std::unique_ptr<KeyScriptLines> script;
  try {
    script = OpenKeyScript(options.scriptPath);
  } catch (const KeyScriptError& error) {
    return Report(Failure{error.what(), exit_status::kBadInput});
  }
  const Result<std::unique_ptr<RunOutputs>> created =
      CreateRunOutputs(options.outputs, options.pace);
  if (!created) return Report(created.failure());
  RunOutputs& outputs = **created;
  ScriptKeys keys(std::move(script));
  HostedRun run(keys,
                {.pace = options.pace,
                 .console = ConsoleAt::Screen,
                 .displayReaders = DisplayReaders::Observers},
                options.render);
  outputs.AttachTo(run);

  const SignalWatch signals;
  run.Start();
  const RunEnd end = AwaitEnd(run, signals);
  std::fflush(stdout);
  return outputs.Finish(end.status, run.Display());
}

}  // namespace host
