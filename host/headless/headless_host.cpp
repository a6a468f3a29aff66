#include "host/headless/headless_host.h"

#include <chrono>
#include <cstdio>
#include <system_error>

#include "host/common/exit_status.h"
#include "host/outputs/run_outputs.h"
#include "host/run/hosted_run.h"
#include "host/run/key_script.h"
#include "host/run/script_keys.h"
#include "host/run/signal_watch.h"

namespace host {
namespace {

constexpr std::chrono::milliseconds kSignalPollInterval{20};

}  // namespace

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
  while (!run.Ended(kSignalPollInterval) && signals.Caught() == 0) {
  }
  int status = 0;
  if (const int caught = signals.Caught(); caught != 0) {
    // The pass in hand is finished first, so the trace keeps every line of the passes made.
    run.SwitchOffAndJoin();
    status = exit_status::kSignalBase + caught;
  } else {
    status = run.Join();
  }
  std::fflush(stdout);
  return outputs.Finish(status, run.Display());
}

}  // namespace host
