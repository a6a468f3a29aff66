/*
 * Plays one scripted run from opening its files to its exit status: a failure to open the files or
 * to start the run returns early and is turned into a status by Report.
 */
#include "host/headless/headless_host.h"

#include <cstdio>

#include "host/common/failure.h"
#include "host/outputs/run_files.h"
#include "host/run/hosted_run.h"
#include "host/run/scripted_key_source.h"
#include "host/run/signal_watch.h"

namespace host {
namespace {

Result<int> PlayHeadless(const HeadlessOptions& options) {
  RunFiles files = MAZEWALK_TRY(OpenRunFiles(options.scriptPath, options.outputs, options.pace));
  ScriptedKeySource keys(std::move(files.script));
  HostedRun run(keys,
                {.pace = options.pace,
                 .console = ConsoleAt::Screen,
                 .displayReaders = DisplayReaders::Observers},
                options.render);
  // The files are declared before the run and so destroyed after it: the outputs attached here
  // outlive it.
  files.outputs->AttachTo(run);

  const SignalWatch signals;
  MAZEWALK_TRY(run.Start());
  const RunEnd end = AwaitEnd(run, signals);
  // What stdio still buffers goes out before the outputs are finished.
  std::fflush(stdout);
  return files.outputs->Finish(end.status, run.Display());
}

}  // namespace

int RunHeadless(const HeadlessOptions& options) {
  const Result<int> status = PlayHeadless(options);
  return status ? *status : Report(status.failure());
}

}  // namespace host
