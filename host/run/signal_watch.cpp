#include "host/run/signal_watch.h"

#include <atomic>

#if defined(__EMSCRIPTEN__)
#include <emscripten/em_asm.h>
#endif

namespace host {
namespace {

// The handler can only set a flag; the host's thread looks at it between its other work.
std::atomic<int> caughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

#if !defined(__EMSCRIPTEN__)
extern "C" void CatchSignal(int signal) {
  caughtSignal.store(signal, std::memory_order_relaxed);
}
#endif

}  // namespace

#if defined(__EMSCRIPTEN__)
// Under node the process's signals reach JavaScript's event loop on the main thread, which the
// command line leaves free (it runs on a thread of its own): the listeners of web/node_pre.js
// set the same flag in the shared memory. Listening replaces node's own ending of the process;
// the listeners go again with the watch.
SignalWatch::SignalWatch() {
  caughtSignal = 0;
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"  // $0: the first argument
  MAIN_THREAD_EM_ASM({ Module['mazewalkWatchSignals']($0); }, &caughtSignal);
#pragma clang diagnostic pop
}

SignalWatch::~SignalWatch() {
  MAIN_THREAD_EM_ASM({ Module['mazewalkUnwatchSignals'](); });
}
#else
SignalWatch::SignalWatch() {
  caughtSignal = 0;
  struct sigaction action {};
  action.sa_handler = CatchSignal;
  action.sa_flags = SA_RESTART;  // the program's own reads and writes go on
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], &action, &previous_[i]);
    // A hangup ignored from the start is nohup's: the run is to outlive its terminal.
    if (kSignals[i] == SIGHUP && previous_[i].sa_handler == SIG_IGN) {
      sigaction(SIGHUP, &previous_[i], nullptr);
    }
  }
}

SignalWatch::~SignalWatch() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], &previous_[i], nullptr);
  }
}
#endif

int SignalWatch::Caught() const {
  return caughtSignal.load(std::memory_order_relaxed);
}

}  // namespace host
